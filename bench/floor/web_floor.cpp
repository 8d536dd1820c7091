// web_floor: the least a program that shows a web page costs, which bench_lobby_road holds the
// lobby against: one small page in one QWebEngineView, drawn the way the lobby draws
// (bench_lobby_road starts it with the environment of the lobby's graphics set-up).
//
//   web_floor <url> <width> <height>
//
// Its window shows first and the view comes into it after its first paint, as the lobby's login
// window shows before its page. It writes "painted <seconds>" on its standard output when the
// window has painted (seconds since the process started, as the lobby's start-up is taken),
// "loaded" once the page has loaded, "failed" when it does not, and ends when its standard input
// closes or gives a line.
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWebEngineView>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "bench/ProcessStart.h"
// The sanitizer tree: the web engine's own faults are passed over, as in the tests.
#include "testing/WebEngineEnv.h"

namespace {

void Say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// Tells the window's first paint once, and then calls its function.
class PaintWatch : public QObject {
  public:
    PaintWatch(QWidget* window, std::function<void()> painted)
        : m_window(window), m_painted(std::move(painted)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (m_painted && event->type() == QEvent::Paint && watched == m_window) {
            Say("painted " + std::to_string(BenchClock::SecondsSinceProcessStart()));
            // Once the paint is over.
            QTimer::singleShot(0, m_window, std::exchange(m_painted, nullptr));
        }
        return false;
    }

  private:
    QWidget* m_window;
    std::function<void()> m_painted;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: web_floor <url> <width> <height>\n");
        return 2;
    }
    // What the lobby's set-up adds that is no environment.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QWidget window;
    window.resize(std::atoi(argv[2]), std::atoi(argv[3]));
    PaintWatch watch(&window, [&] {
        auto* view = new QWebEngineView(&window);
        view->setContextMenuPolicy(Qt::NoContextMenu);
        view->setGeometry(window.rect());
        QObject::connect(view, &QWebEngineView::loadFinished,
                         [](bool ok) { Say(ok ? "loaded" : "failed"); });
        view->load(QUrl(QString::fromUtf8(argv[1])));
        view->show();
    });
    window.installEventFilter(&watch);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] { app.quit(); });
    window.show();
    return app.exec();
}
