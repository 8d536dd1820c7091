#include "platform/WindowMessage.h"

#include <QThread>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>

#include "base/LogThread.h"

namespace Platform {

namespace {

// One cross-thread send: the sender waits until it is handled or released.
struct PendingSend {
    std::mutex mutex;
    std::condition_variable done;
    bool running = false;   // the receiver has started handling it
    bool finished = false;  // handled, released by the gate, or dropped with its receiver
    LRESULT result = 0;
};

struct SendGate {
    std::mutex mutex;
    bool open = true;
    std::set<std::shared_ptr<PendingSend>> pending;
};

SendGate& Gate() {
    static SendGate gate;
    return gate;
}

void Finish(PendingSend& send, LRESULT result) {
    std::lock_guard lock(send.mutex);
    if (!send.finished) {
        send.finished = true;
        send.result = result;
    }
    send.done.notify_all();
}

// Held by the queued call; when the call is dropped unrun (its receiver was destroyed) the
// last copy goes away and releases the sender.
struct SendTicket {
    std::shared_ptr<PendingSend> send;
    explicit SendTicket(std::shared_ptr<PendingSend> s) : send(std::move(s)) {}
    ~SendTicket() { Finish(*send, 0); }
};

}  // namespace

namespace Detail {

bool IsReceiver(QObject* target) {
    return target != nullptr && dynamic_cast<IMsgReceiver*>(target) != nullptr;
}

void Deliver(QObject* target, UINT id, WPARAM wParam, LPARAM lParam) {
    if (auto* receiver = dynamic_cast<IMsgReceiver*>(target)) {
        receiver->OnMessage(id, wParam, lParam);
    }
}

}  // namespace Detail

bool PostMsg(QObject* target, UINT id, WPARAM wParam, LPARAM lParam) {
    if (!Detail::IsReceiver(target)) {
        LogFormat(LOG_WARN, "PostMsg 0x%X: no receiver", id);
        return false;
    }
    return QMetaObject::invokeMethod(
        target, [target, id, wParam, lParam]() { Detail::Deliver(target, id, wParam, lParam); },
        Qt::QueuedConnection);
}

LRESULT SendMsg(QObject* target, UINT id, WPARAM wParam, LPARAM lParam) {
    auto* receiver = target != nullptr ? dynamic_cast<IMsgReceiver*>(target) : nullptr;
    if (receiver == nullptr) {
        LogFormat(LOG_WARN, "SendMsg 0x%X: no receiver", id);
        return 0;
    }
    if (QThread::currentThread() == target->thread()) {
        return receiver->OnMessage(id, wParam, lParam);
    }

    auto send = std::make_shared<PendingSend>();
    std::unique_lock gateLock(Gate().mutex);
    if (!Gate().open) return 0;
    Gate().pending.insert(send);
    // Queued under the gate's lock, so that a close never misses a send half made.
    auto ticket = std::make_shared<SendTicket>(send);
    const bool queued = QMetaObject::invokeMethod(
        target,
        [ticket, receiver, id, wParam, lParam]() {
            PendingSend& s = *ticket->send;
            {
                std::lock_guard lock(s.mutex);
                if (s.finished) return;  // released by the gate: the sender's data is gone
                s.running = true;
            }
            Finish(s, receiver->OnMessage(id, wParam, lParam));
        },
        Qt::QueuedConnection);
    gateLock.unlock();
    ticket.reset();
    if (!queued) Finish(*send, 0);

    LRESULT result = 0;
    {
        std::unique_lock lock(send->mutex);
        send->done.wait(lock, [&] { return send->finished; });
        result = send->result;
    }
    std::lock_guard lock(Gate().mutex);
    Gate().pending.erase(send);
    return result;
}

void CloseSendGate() {
    std::set<std::shared_ptr<PendingSend>> pending;
    {
        std::lock_guard lock(Gate().mutex);
        Gate().open = false;
        pending = Gate().pending;
    }
    for (const auto& send : pending) {
        std::lock_guard lock(send->mutex);
        // A send being handled right now finishes normally; the rest are released unhandled.
        if (!send->running && !send->finished) {
            send->finished = true;
            send->result = 0;
            send->done.notify_all();
        }
    }
}

void OpenSendGate() {
    std::lock_guard lock(Gate().mutex);
    Gate().open = true;
}

int PendingSendCount() {
    std::lock_guard lock(Gate().mutex);
    return static_cast<int>(Gate().pending.size());
}

}  // namespace Platform
