#include "ipc/MsgDispatcher.h"

MsgDispatcherWnd::MsgDispatcherWnd(Handler handler) : m_handler(std::move(handler)) {
    setObjectName(QStringLiteral("MsgDispatcherWnd"));
}

LRESULT MsgDispatcherWnd::OnMessage(UINT id, WPARAM wParam, LPARAM lParam) {
    if (m_handler) m_handler(id, wParam, lParam);
    return 0;
}
