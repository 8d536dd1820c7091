/*
 * Forwards each posted message to a stored handler, and packs a pipe payload into a posted message
 * and back out.
 */
#include "ipc/MsgDispatcher.h"

#include <algorithm>

MsgDispatcherWnd::MsgDispatcherWnd(Handler handler) : m_handler(std::move(handler)) {
    setObjectName(QStringLiteral("MsgDispatcherWnd"));
}

LRESULT MsgDispatcherWnd::OnMessage(UINT id, WPARAM wParam, LPARAM lParam) {
    if (m_handler) m_handler(id, wParam, lParam);
    return 0;
}

namespace IpcMessage {

bool Post(QObject* target, std::string payload) {
    // Read before the move below, which may empty the string.
    const WPARAM length = payload.size();
    return Platform::PostMsg(target, WM_IPC_MESSAGE, length, std::move(payload));
}

std::string_view Payload(WPARAM wParam, LPARAM lParam) {
    const auto* copy = reinterpret_cast<const std::string*>(lParam);
    // The smaller length wins, so the view cannot run past the copy.
    return std::string_view(copy->data(), std::min<size_t>(wParam, copy->size()));
}

}  // namespace IpcMessage
