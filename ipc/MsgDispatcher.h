// MsgDispatcher<Owner>: carries the pipe listener's calls from the I/O thread to the
// user-interface thread, where the owner handles them in the order they were made.
//
// The owner derives from MsgDispatcher<Owner>, calls CreateDispatchWindow on the user-interface
// thread before its channel connects, and supplies
//   void OnPipeMessage(const char* data, int length);
//   void OnPipeConnected(int pid);
//   void OnPipeError(int error);
// Each listener call is posted through the window-message layer to a hidden receiver living on
// that thread as one of the WM_IPC_ messages; a payload travels by value, since the channel
// reuses its buffer. The owner
// closes its channel before it is destroyed, so that no call is posted to a dead receiver.
#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/LogThread.h"
#include "ipc/IChannel.h"
#include "platform/WindowMessage.h"

// WM_IPC_MESSAGE carries the payload's length in wParam and, in lParam, a pointer to the copy
// that the posted message holds: the window-message layer hands data posted by value
// (PostMsg<std::string>) to the receiver in lParam, so the two parameters are the other way round
// from the Windows program's (pointer in wParam, length in lParam). Nothing outside this pair
// posts or reads the message.
namespace IpcMessage {
// Posts a copy of the payload to target; false when it cannot be queued. Any thread.
bool Post(QObject* target, std::string payload);
// The payload of a received WM_IPC_MESSAGE, valid during the receiver's call.
std::string_view Payload(WPARAM wParam, LPARAM lParam);
}  // namespace IpcMessage

// The hidden receiver ("MsgDispatcherWnd"): hands each message posted to it to its handler, on
// the thread it was made on, in the order they were posted. It needs no "MsgDispatchPtr"
// property: the handler it calls is bound to its dispatcher when it is made.
class MsgDispatcherWnd : public QObject, public Platform::IMsgReceiver {
  public:
    using Handler = std::function<void(UINT, WPARAM, LPARAM)>;
    explicit MsgDispatcherWnd(Handler handler);
    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM lParam) override;

  private:
    Handler m_handler;
};

template <class Owner>
class MsgDispatcher : public IPC::IListener {
  public:
    // Makes the hidden receiver on the calling thread, the user-interface thread. Once.
    void CreateDispatchWindow() {
        if (m_wnd) return;
        m_wnd =
            std::make_unique<MsgDispatcherWnd>([this](UINT message, WPARAM wParam, LPARAM lParam) {
                Handle(message, wParam, lParam);
            });
        m_post = m_wnd.get();
    }

    // The listener's calls, on the I/O thread: copy and post only.
    void OnMessageReceived(IPC::IChannel*, const char* data, int length) final {
        Report(IpcMessage::Post(m_post.load(),
                                std::string(data, length > 0 ? static_cast<size_t>(length) : 0)),
               WM_IPC_MESSAGE);
    }
    void OnChannelConnected(IPC::IChannel*, int pid) final {
        Report(Platform::PostMsg(m_post.load(), WM_IPC_CONNECTED,
                                 static_cast<WPARAM>(static_cast<uint32_t>(pid)), LPARAM{0}),
               WM_IPC_CONNECTED);
    }
    void OnChannelError(IPC::IChannel*, int error) final {
        Report(Platform::PostMsg(m_post.load(), WM_IPC_ERROR,
                                 static_cast<WPARAM>(static_cast<uint32_t>(error)), LPARAM{0}),
               WM_IPC_ERROR);
    }

    // Calls the owner's handler of one posted message; the user-interface thread.
    void Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
        Owner& owner = static_cast<Owner&>(*this);
        switch (message) {
            case WM_IPC_MESSAGE: {
                const std::string_view payload = IpcMessage::Payload(wParam, lParam);
                owner.OnPipeMessage(payload.data(), static_cast<int>(payload.size()));
                break;
            }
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
    void Handle(UINT message, WPARAM wParam, LPARAM lParam) {
        try {
            Dispatch(message, wParam, lParam);
        } catch (const std::exception& e) {
            LogFormat(LOG_ERROR, "MsgDispatcher::Dispatch %u catch: %s", message, e.what());
        } catch (...) {
            LogFormat(LOG_ERROR, "MsgDispatcher::Dispatch %u catch", message);
        }
    }
    static void Report(bool posted, UINT message) {
        if (!posted) LogFormat(LOG_WARN, "MsgDispatcher lost message %u", message);
    }

    std::unique_ptr<MsgDispatcherWnd> m_wnd;         // the user-interface thread's
    std::atomic<MsgDispatcherWnd*> m_post{nullptr};  // read by the I/O thread
};
