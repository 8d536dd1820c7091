// idle_floor: the least a program costs that idles the way the lobby's main window does, which
// bench_lobby_road holds the idle lobby against: one window of the main window's size with web
// views at the places of the lobby's (shown or hidden as the lobby has them), and a notice strip
// whose text moves one pixel every 25 ms, drawn from a picture of the text as the lobby's is.
//
//   idle_floor <width> <height> <strip x,y,w,h|-> [<x,y,w,h,shown,url>...]
//
// It writes "loaded" on its standard output once every view has loaded ("failed" when one does
// not), minimises its window on the line "minimise", shows it again on "show", and ends when its
// standard input closes.
#include <unistd.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QSocketNotifier>
#include <QTimer>
#include <QWebEngineView>
#include <cstdio>
#include <string>
#include <vector>

// The sanitizer tree: the web engine's own faults are passed over, as in the tests.
#include "testing/WebEngineEnv.h"

namespace {

void Say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

bool ParseRect(const QString& text, QRect& rect) {
    const QStringList parts = text.split(',');
    if (parts.size() < 4) return false;
    rect = QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
    return true;
}

// The moving text: one picture of it, drawn where the step has brought it.
class Strip : public QWidget {
  public:
    explicit Strip(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        const QString text = QString::fromUtf8(
            "抵制不良游戏，拒绝盗版游戏，注意自我保护，谨防受骗上当，适度游戏益脑，沉迷游戏伤身，"
            "合理安排时间，享受健康生活。 --《健康游戏忠告》");
        QFont font(QStringLiteral("WenQuanYi Micro Hei"));
        font.setPixelSize(13);
        const QFontMetrics metrics(font);
        m_text = QImage(metrics.horizontalAdvance(text), metrics.height(),
                        QImage::Format_ARGB32_Premultiplied);
        m_text.fill(Qt::black);
        QPainter painter(&m_text);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(m_text.rect(), 0, text);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            if (--m_x < -m_text.width()) m_x = width();
            update();
        });
        m_timer.start(25);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        painter.drawImage(QPoint(m_x, (height() - m_text.height()) / 2), m_text);
    }

  private:
    QImage m_text;
    QTimer m_timer;
    int m_x = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: idle_floor <width> <height> <strip x,y,w,h|-> "
                     "[<x,y,w,h,shown,url>...]\n");
        return 2;
    }
    // What the lobby's set-up adds that is no environment.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QWidget window;
    window.resize(std::atoi(argv[1]), std::atoi(argv[2]));
    QRect place;
    if (ParseRect(QString::fromUtf8(argv[3]), place)) {
        auto* strip = new Strip(&window);
        strip->setGeometry(place);
    }
    int loading = 0;
    for (int i = 4; i < argc; ++i) {
        const QString view = QString::fromUtf8(argv[i]);
        const QStringList parts = view.split(',');
        if (parts.size() < 6 || !ParseRect(view, place)) continue;
        auto* engine = new QWebEngineView(&window);
        engine->setContextMenuPolicy(Qt::NoContextMenu);
        engine->setGeometry(place);
        ++loading;
        QObject::connect(engine, &QWebEngineView::loadFinished, [&loading](bool ok) {
            if (!ok) Say("failed");
            if (--loading == 0) Say("loaded");
        });
        // The address is the rest: it may hold commas.
        engine->load(QUrl(parts.mid(5).join(',')));
        engine->setVisible(parts[4] == "1");
    }
    if (loading == 0) QTimer::singleShot(0, [] { Say("loaded"); });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            app.quit();
            return;
        }
        const std::string line(buffer, static_cast<size_t>(got));
        if (line.rfind("minimise", 0) == 0) window.showMinimized();
        if (line.rfind("show", 0) == 0) window.showNormal();
    });
    window.show();
    return app.exec();
}
