#include "skin/SkinWindow.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <cmath>

#include "platform/Process.h"

namespace {

bool g_quitting = false;

// Sees the application's Quit event before the application closes its windows for it. The
// quit is over once the event has been handled: a window outside the toolkit may still have
// refused it, and the next pass of the event loop ends the watch's flag.
class QuitWatcher : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
            g_quitting = true;
            QTimer::singleShot(0, this, [] { g_quitting = false; });
        }
        return false;
    }
};

}  // namespace

namespace SkinDetail {

bool ApplicationQuitting() { return g_quitting; }

void WatchApplicationQuit() {
    // One watcher per application object; it goes with the application.
    static QPointer<QuitWatcher> watcher;
    QCoreApplication* application = QCoreApplication::instance();
    if (watcher || application == nullptr) return;
    watcher = new QuitWatcher(application);
    application->installEventFilter(watcher);
}

void ReturnFreedMemorySoon() {
    static bool pending = false;
    QCoreApplication* application = QCoreApplication::instance();
    if (pending || application == nullptr) return;
    pending = true;
    // A second later: a trim walks the whole heap, and tips hide as often as the pointer moves.
    QTimer::singleShot(1000, application, [] {
        pending = false;
        Platform::ReturnFreeMemory();
    });
}

}  // namespace SkinDetail

void ReleaseHiddenWindow(QWidget* window) {
    if (window->isWindow() && window->backingStore() != nullptr) {
        window->backingStore()->resize(QSize(1, 1));
    }
    SkinDetail::ReturnFreedMemorySoon();
}

QRegion RoundCornerRegion(int w, int h, int ellipse) {
    if (w <= 0 || h <= 0) return QRegion();
    const double r = ellipse / 2.0;
    QRegion region;
    const int band = std::min((ellipse + 1) / 2, (h + 1) / 2);
    // Rows within a corner band are inset by the ellipse; the rows between are full.
    auto inset = [&](int row) {
        const double dy = r - (row + 0.5);
        if (dy <= 0) return 0;
        const double dx = r - std::sqrt(std::max(0.0, r * r - dy * dy));
        return static_cast<int>(std::floor(dx + 0.5));
    };
    for (int row = 0; row < band; ++row) {
        const int in = std::min(inset(row), w / 2);
        region += QRect(in, row, w - 2 * in, 1);
        region += QRect(in, h - 1 - row, w - 2 * in, 1);
    }
    if (h > 2 * band) region += QRect(0, band, w, h - 2 * band);
    return region;
}
