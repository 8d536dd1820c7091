#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>
#include <optional>

#include "skin/HtmlView.h"
#include "testing/HttpHost.h"

namespace {

constexpr int kLoadMs = 30000;

// The result of a script run in the page, waited for.
QVariant RunScript(HtmlView& view, const QString& script) {
    std::optional<QVariant> result;
    view.page()->runJavaScript(script, [&](const QVariant& value) { result = value; });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, kLoadMs)) {
        ADD_FAILURE() << "no answer to " << script.toStdString();
    }
    return result.value_or(QVariant());
}

bool Load(HtmlView& view, const std::string& url) {
    QSignalSpy finished(&view, &QWebEngineView::loadFinished);
    if (!view.Navigate(url)) return false;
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
    EXPECT_EQ(view->title(), "page a");
    const QUrl shown = view->url();

    EXPECT_FALSE(view->Navigate("file:///etc/passwd"));
    EXPECT_FALSE(view->Navigate("javascript:alert(1)"));
    EXPECT_FALSE(view->Navigate("notepad"));
    // Nor through the page: a load that bypasses Navigate is refused by the page itself,
    // and the page's own script cannot leave for another scheme.
    const int refused = view->WebPage()->RefusedCount();
    view->load(QUrl("file:///etc/passwd"));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return view->WebPage()->RefusedCount() > refused; }, kLoadMs));
    RunScript(*view, "location.href = 'file:///etc/passwd'; 1");
    RunScript(*view, "setTimeout(function() { location.href = 'foo://bar/'; }, 0); 1");
    QTest::qWait(300);
    EXPECT_EQ(view->url(), shown);
    EXPECT_EQ(RunScript(*view, "window.open('" + QString::fromStdString(host->Url("/tall.html")) +
                                   "') === null")
                  .toBool(),
              true);

    QWidget* target = view->focusProxy() != nullptr ? view->focusProxy() : view;
    QTest::mouseClick(target, Qt::RightButton, {}, QPoint(50, 50));
    QTest::qWait(200);
    EXPECT_FALSE(AnyMenuShown());
    EXPECT_EQ(view->contextMenuPolicy(), Qt::NoContextMenu);

    // Cleared, the view shows the empty page; Navigate itself still takes web addresses only.
    QSignalSpy cleared(view, &QWebEngineView::loadFinished);
    view->Clear();
    ASSERT_TRUE(cleared.wait(kLoadMs));
    EXPECT_EQ(view->url(), CWebPage::BlankUrl());
    EXPECT_EQ(RunScript(*view, "document.body.innerText").toString(), "");
    EXPECT_FALSE(view->Navigate("about:blank"));

    ASSERT_TRUE(Load(*view, host->Url("/tall.html")));
    EXPECT_GT(RunScript(*view, kBarWidth).toInt(), 0);  // a long page has its bar here
    QSignalSpy reloaded(view, &QWebEngineView::loadFinished);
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

}  // namespace
