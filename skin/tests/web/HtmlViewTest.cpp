#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>
#include <QWebEngineView>
#include <optional>

#include "skin/HtmlView.h"
#include "testing/HttpHost.h"

namespace {

constexpr int kLoadMs = 30000;

// The view's engine, which the engine's module makes.
QWebEngineView* EngineOf(const HtmlView& view) {
    return qobject_cast<QWebEngineView*>(view.Engine());
}

// The result of a script run in the page, waited for.
QVariant RunScript(HtmlView& view, const QString& script) {
    std::optional<QVariant> result;
    if (EngineOf(view) == nullptr) {
        ADD_FAILURE() << "no page to run " << script.toStdString();
        return QVariant();
    }
    EngineOf(view)->page()->runJavaScript(script, [&](const QVariant& value) { result = value; });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, kLoadMs)) {
        ADD_FAILURE() << "no answer to " << script.toStdString();
    }
    return result.value_or(QVariant());
}

// A shown view's page loaded; its engine's view exists from the navigation on.
bool Load(HtmlView& view, const std::string& url) {
    if (!view.Navigate(url) || EngineOf(view) == nullptr) return false;
    QSignalSpy finished(EngineOf(view), &QWebEngineView::loadFinished);
    return finished.wait(kLoadMs) && finished.first().first().toBool();
}

bool AnyMenuShown() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMenu*>(w) != nullptr && w->isVisible()) return true;
    }
    return false;
}

class HtmlViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        host = std::make_unique<Testing::CHttpHost>(dir.path().toStdString());
        ASSERT_TRUE(host->Start());
        std::string tall = "<html><head><title>tall</title></head><body style='margin:0'>";
        tall += "<div style='height:3000px;width:100px;background:#0a0'></div></body></html>";
        host->PutFile("/tall.html", tall);
        host->PutFile("/a.html", "<html><head><title>page a</title></head><body>a</body></html>");
    }

    QTemporaryDir dir;
    std::unique_ptr<Testing::CHttpHost> host;
};

// Scroll-bar width: what the window loses to the bars.
const QString kBarWidth = "window.innerWidth - document.documentElement.clientWidth";

TEST_F(HtmlViewTest, LoadsWebPagesOnlyShowsNoMenuAndHasBars) {
    QWidget owner;
    owner.resize(320, 240);
    auto* view = new HtmlView();
    ASSERT_TRUE(view->Create(&owner, 0, 0, 300, 200, 1003));
    owner.show();
    ASSERT_TRUE(Load(*view, host->Url("/a.html")));
    EXPECT_EQ(EngineOf(*view)->title(), "page a");
    const QUrl shown = view->url();

    EXPECT_FALSE(view->Navigate("file:///etc/passwd"));
    EXPECT_FALSE(view->Navigate("javascript:alert(1)"));
    EXPECT_FALSE(view->Navigate("notepad"));
    // Nor through the page: a load that bypasses Navigate is refused by the page itself,
    // and the page's own script cannot leave for another scheme.
    const int refused = view->RefusedCount();
    EngineOf(*view)->load(QUrl("file:///etc/passwd"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->RefusedCount() > refused; }, kLoadMs));
    RunScript(*view, "location.href = 'file:///etc/passwd'; 1");
    RunScript(*view, "setTimeout(function() { location.href = 'foo://bar/'; }, 0); 1");
    QTest::qWait(300);
    EXPECT_EQ(view->url(), shown);
    EXPECT_EQ(RunScript(*view, "window.open('" + QString::fromStdString(host->Url("/tall.html")) +
                                   "') === null")
                  .toBool(),
              true);

    QWidget* target =
        view->Engine()->focusProxy() != nullptr ? view->Engine()->focusProxy() : view->Engine();
    QTest::mouseClick(target, Qt::RightButton, {}, QPoint(50, 50));
    QTest::qWait(200);
    EXPECT_FALSE(AnyMenuShown());
    EXPECT_EQ(view->contextMenuPolicy(), Qt::NoContextMenu);

    // Cleared, the view shows nothing and its engine's view goes; Navigate itself still takes
    // web addresses only.
    const int refusedBeforeClear = view->RefusedCount();
    view->Clear();
    EXPECT_EQ(view->Engine(), nullptr);
    EXPECT_TRUE(view->url().isEmpty());
    EXPECT_EQ(view->RefusedCount(), refusedBeforeClear);
    EXPECT_FALSE(view->Navigate("about:blank"));
    EXPECT_EQ(view->Engine(), nullptr);

    ASSERT_TRUE(Load(*view, host->Url("/tall.html")));
    EXPECT_GT(RunScript(*view, kBarWidth).toInt(), 0);  // a long page has its bar here
    QSignalSpy reloaded(EngineOf(*view), &QWebEngineView::loadFinished);
    view->Refresh();
    EXPECT_TRUE(reloaded.wait(kLoadMs));
    delete view;  // the owner deletes it
}

TEST_F(HtmlViewTest, TheNoScrollViewShowsNoBarsOnALongPage) {
    HtmlViewNoScroll view;
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(Load(view, host->Url("/tall.html")));
    EXPECT_EQ(RunScript(view, kBarWidth).toInt(), 0);
    EXPECT_GT(RunScript(view, "document.documentElement.scrollHeight").toInt(), 200);
}

// A view that is not shown has no engine and asks nothing of the host; shown, it loads the
// address it took; a view that never took one never has an engine.
TEST_F(HtmlViewTest, TheEngineComesWhenAPageIsToBeShown) {
    QWidget owner;
    owner.resize(320, 240);
    auto* view = new HtmlViewNoScroll();
    ASSERT_TRUE(view->Create(&owner, 0, 0, 300, 200, 1005));
    auto* blank = new HtmlViewNoScroll();
    ASSERT_TRUE(blank->Create(&owner, 0, 0, 10, 10, 1007));
    EXPECT_TRUE(view->Navigate(host->Url("/a.html")));
    EXPECT_EQ(view->url().toString().toStdString(), host->Url("/a.html"));
    // A call queued behind what the address left for later: when it has run, so has that.
    bool handled = false;
    QMetaObject::invokeMethod(
        view, [&] { handled = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return handled; }, kLoadMs));
    EXPECT_EQ(view->Engine(), nullptr);
    EXPECT_TRUE(host->Requests().empty());
    owner.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->Engine() != nullptr; }, kLoadMs));
    EXPECT_EQ(view->Engine()->geometry(), QRect(0, 0, 300, 200));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !host->Requests().empty(); }, kLoadMs));
    EXPECT_EQ(host->Requests().front().path, "/a.html");
    EXPECT_EQ(blank->Engine(), nullptr);
    EXPECT_TRUE(blank->url().isEmpty());
    EXPECT_EQ(blank->RefusedCount(), 0);
}

}  // namespace
