#include "ipc/MsgDispatcher.h"

#include <QMetaObject>

MsgDispatcherWnd::MsgDispatcherWnd() { setObjectName(QStringLiteral("MsgDispatcherWnd")); }

bool MsgDispatcherWnd::Post(std::function<void()> call) {
    return QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}
