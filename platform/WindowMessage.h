// The window-message layer: the lobby's private window messages by id, and their delivery to a
// window (a QWidget) or a hidden receiver (a QObject) that implements Platform::IMsgReceiver.
//
// Threads: a receiver lives on the user-interface thread and is called there only.
// - PostMsg queues a message and returns at once; any thread. Data passed by value is held by
//   the queued message, and the receiver sees a pointer to it in lParam during its call.
//   A message queued for a receiver that is destroyed before delivery is dropped.
// - SendMsg calls the receiver directly on the user-interface thread; from another thread it
//   queues the message and blocks until the user-interface thread has handled it. Pointers in
//   wParam and lParam must stay valid until SendMsg returns.
// - CloseSendGate, called first at shutdown, makes every blocked SendMsg return 0 at once (its
//   message is then never handled), and every later cross-thread SendMsg return 0 unhandled.
#pragma once

#include <QObject>
#include <utility>

#include "platform/WinTypes.h"

constexpr UINT WM_USER = 0x400;

constexpr UINT WM_LOBBY_NETMSG = WM_USER + 1;             // 0x401, sent
constexpr UINT WM_LOBBY_LINKSTATE = WM_USER + 2;          // 0x402, sent
constexpr UINT WM_LOBBY_QUIT = WM_USER + 4;               // 0x404
constexpr UINT WM_LOBBY_LOGIN = WM_USER + 100;            // 0x464, sent
constexpr UINT WM_ACCOUNTLIST_NOTIFY = WM_USER + 200;     // 0x4C8, sent
constexpr UINT WM_LOBBY_MSGBOXRESULT = WM_USER + 300;     // 0x52C
constexpr UINT WM_LOBBY_SEATPSD = WM_USER + 400;          // 0x590, sent
constexpr UINT WM_LOBBY_CHATINPUT = WM_USER + 500;        // 0x5F4
constexpr UINT WM_TIPLINK_VALUE = WM_USER + 600;          // 0x658
constexpr UINT WM_TIPLINK_ID = WM_USER + 601;             // 0x659
constexpr UINT WM_TIPLINK_NUMBER = WM_USER + 700;         // 0x6BC
constexpr UINT WM_GAMEBTNCMD = WM_USER + 800;             // 0x720, posted
constexpr UINT WM_LOBBY_PLAYERMENU = WM_USER + 900;       // 0x784, posted
constexpr UINT WM_GAMEUSEPROP = WM_USER + 1000;           // 0x7E8, posted
constexpr UINT WM_LOBBY_USEPROP = WM_USER + 1100;         // 0x84C
constexpr UINT WM_SKINSCROLL = WM_USER + 10000;           // 0x2B10, sent
constexpr UINT WM_ENTERROOM = WM_USER + 10001;            // 0x2B11, posted
constexpr UINT WM_HEADSELECT = WM_USER + 10002;           // 0x2B12, sent
constexpr UINT WM_ROOMSEATCLICK = WM_USER + 10003;        // 0x2B13
constexpr UINT WM_ROOMPLAYERTIP = WM_USER + 10004;        // 0x2B14
constexpr UINT WM_LOBBY_FACE = WM_USER + 10005;           // 0x2B15, sent
constexpr UINT WM_LOBBY_LEAVEROOM = WM_USER + 10006;      // 0x2B16, posted
constexpr UINT WM_SHOWROOMLIST = WM_USER + 10007;         // 0x2B17, posted
constexpr UINT WM_SHOWCLASSLIST = WM_USER + 10008;        // 0x2B18, posted
constexpr UINT WM_PLAYERLISTNOTIFY = WM_USER + 10009;     // 0x2B19, sent
constexpr UINT WM_LOBBY_ROOMINFO = WM_USER + 10010;       // 0x2B1A, posted
constexpr UINT WM_LOBBY_DOWNFILEDONE = WM_USER + 10011;   // 0x2B1B, sent
constexpr UINT WM_LOBBY_UPDATEPACKAGE = WM_USER + 10012;  // 0x2B1C
constexpr UINT WM_TASKLISTNOTIFY = WM_USER + 10013;       // 0x2B1D, posted
// The pipe's hop to the user-interface thread (MsgDispatcher), posted.
constexpr UINT WM_IPC_MESSAGE = 6365;    // see IpcMessage in ipc/MsgDispatcher.h
constexpr UINT WM_IPC_CONNECTED = 6366;  // wParam: the peer's process id
constexpr UINT WM_IPC_ERROR = 6367;      // wParam: the channel's error code

namespace Platform {

// What a window or hidden receiver implements beside its QObject base. User-interface thread.
class IMsgReceiver {
  public:
    virtual ~IMsgReceiver() = default;
    virtual LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM lParam) = 0;
};

// Queues a message for target (a QObject that is an IMsgReceiver). False, and nothing queued,
// when target is null or no receiver. Any thread; target must be alive at the call.
bool PostMsg(QObject* target, UINT id, WPARAM wParam, LPARAM lParam);

// Queues a message whose data travels by value: the receiver gets lParam = a pointer to its
// own copy (const T*), valid during its OnMessage call. Any thread.
template <class T>
bool PostMsg(QObject* target, UINT id, WPARAM wParam, T data);

// Delivers a message and returns the receiver's result; 0 when target is null or no receiver,
// or when the gate is closed (or closes while waiting). Any thread.
LRESULT SendMsg(QObject* target, UINT id, WPARAM wParam, LPARAM lParam);

// Closes the gate of cross-thread sends (shutdown) and releases every blocked sender.
void CloseSendGate();
// Opens it again (start-up; the gate starts open).
void OpenSendGate();
// The number of cross-thread sends queued and not yet handled or released.
int PendingSendCount();

}  // namespace Platform

// Implementation of the by-value post.
namespace Platform {
namespace Detail {
template <class T>
struct HeldData {
    T value;
};
bool IsReceiver(QObject* target);
void Deliver(QObject* target, UINT id, WPARAM wParam, LPARAM lParam);
}  // namespace Detail

template <class T>
bool PostMsg(QObject* target, UINT id, WPARAM wParam, T data) {
    if (!Detail::IsReceiver(target)) return false;
    return QMetaObject::invokeMethod(
        target,
        [target, id, wParam, held = Detail::HeldData<T>{std::move(data)}]() {
            Detail::Deliver(target, id, wParam, reinterpret_cast<LPARAM>(&held.value));
        },
        Qt::QueuedConnection);
}
}  // namespace Platform
