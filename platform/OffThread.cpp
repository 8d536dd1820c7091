#include "platform/OffThread.h"

#include <QEventLoop>
#include <QMetaObject>
#include <thread>

namespace Platform {

void RunOffThread(const std::function<void()>& work) {
    QEventLoop loop;
    std::thread worker([&] {
        work();
        // Queued: a quit before the loop runs still ends it.
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
}

}  // namespace Platform
