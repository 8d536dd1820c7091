// MsgDispatcher<Owner>: carries the pipe listener's calls from the I/O thread to the
// user-interface thread, where the owner handles them in the order they were made.
//
// The owner derives from MsgDispatcher<Owner>, calls CreateDispatchWindow on the user-interface
// thread before its channel connects, and supplies
//   void OnPipeMessage(const char* data, int length);
//   void OnPipeConnected(int pid);
//   void OnPipeError(int error);
// Each listener call is posted to a hidden receiver object living on that thread as one of the
// WM_IPC_ messages; a payload is copied first, since the channel reuses its buffer. The owner
// closes its channel before it is destroyed, so that no call is posted to a dead receiver.
#pragma once

#include <QObject>
#include <QVariant>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "base/LogThread.h"
#include "ipc/IChannel.h"

constexpr unsigned WM_IPC_MESSAGE = 6365;    // wParam: the copied payload, lParam: its length
constexpr unsigned WM_IPC_CONNECTED = 6366;  // wParam: the peer's process id
constexpr unsigned WM_IPC_ERROR = 6367;      // wParam: the channel's error code

// The hidden receiver ("MsgDispatcherWnd"): runs posted calls on the thread it was made on.
class MsgDispatcherWnd : public QObject {
  public:
    MsgDispatcherWnd();
    // Queues call for this object's thread; queued calls run in the order they were posted.
    // False when the call could not be queued (it is lost). Any thread.
    bool Post(std::function<void()> call);
};

template <class Owner>
class MsgDispatcher : public IPC::IListener {
  public:
    // Makes the hidden receiver on the calling thread, the user-interface thread. Once.
    void CreateDispatchWindow() {
        if (m_wnd) return;
        m_wnd = std::make_unique<MsgDispatcherWnd>();
        m_wnd->setProperty("MsgDispatchPtr", QVariant::fromValue(reinterpret_cast<quintptr>(this)));
        m_post = m_wnd.get();
    }

    // The listener's calls, on the I/O thread: copy and post only.
    void OnMessageReceived(IPC::IChannel*, const char* data, int length) final {
        auto copy = std::make_shared<const std::string>(data, length > 0 ? length : 0);
        PostCall(WM_IPC_MESSAGE, reinterpret_cast<uintptr_t>(copy.get()),
                 static_cast<intptr_t>(copy->size()), copy);
    }
    void OnChannelConnected(IPC::IChannel*, int pid) final {
        PostCall(WM_IPC_CONNECTED, static_cast<uintptr_t>(static_cast<uint32_t>(pid)), 0, {});
    }
    void OnChannelError(IPC::IChannel*, int error) final {
        PostCall(WM_IPC_ERROR, static_cast<uintptr_t>(static_cast<uint32_t>(error)), 0, {});
    }

    // Calls the owner's handler of one posted message; the user-interface thread. For
    // WM_IPC_MESSAGE, wParam points to the std::string copy, which the posted call frees.
    void Dispatch(unsigned message, uintptr_t wParam, intptr_t lParam) {
        Owner& owner = static_cast<Owner&>(*this);
        switch (message) {
            case WM_IPC_MESSAGE:
                owner.OnPipeMessage(reinterpret_cast<const std::string*>(wParam)->data(),
                                    static_cast<int>(lParam));
                break;
            case WM_IPC_CONNECTED:
                owner.OnPipeConnected(static_cast<int>(static_cast<uint32_t>(wParam)));
                break;
            case WM_IPC_ERROR:
                owner.OnPipeError(static_cast<int>(static_cast<uint32_t>(wParam)));
                break;
            default:
                break;
        }
    }

  protected:
    MsgDispatcher() = default;
    ~MsgDispatcher() override = default;

  private:
    void PostCall(unsigned message, uintptr_t wParam, intptr_t lParam,
                  std::shared_ptr<const std::string> payload) {
        MsgDispatcherWnd* wnd = m_post;
        const bool posted =
            wnd && wnd->Post([this, message, wParam, lParam, payload = std::move(payload)] {
                try {
                    Dispatch(message, wParam, lParam);
                } catch (const std::exception& e) {
                    LogFormat(LOG_ERROR, "MsgDispatcher::Dispatch %u catch: %s", message, e.what());
                } catch (...) {
                    LogFormat(LOG_ERROR, "MsgDispatcher::Dispatch %u catch", message);
                }
            });
        if (!posted) LogFormat(LOG_WARN, "MsgDispatcher lost message %u", message);
    }

    std::unique_ptr<MsgDispatcherWnd> m_wnd;         // the user-interface thread's
    std::atomic<MsgDispatcherWnd*> m_post{nullptr};  // read by the I/O thread
};
