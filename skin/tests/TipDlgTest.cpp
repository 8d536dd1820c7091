// The rich tip: item numbering, hover and cursors, which click acts, the link kinds, the hide
// timer, painting, and the link decoder on its own.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "skin/TipDlg.h"
#include "skin/TipLink.h"
#include "skin/tests/OwnerRecorder.h"
#include "skin/tests/Pixels.h"
#include "skin/tests/SkinFiles.h"
#include "testing/WindowSystem.h"
#include "util/Font.h"

namespace {

constexpr COLORREF kFill = RGB(250, 250, 230);
constexpr COLORREF kBorder = RGB(0, 90, 0);
constexpr Rect kA{10, 10, 60, 30};
constexpr Rect kB{70, 10, 120, 30};
constexpr Rect kC{10, 50, 60, 90};

TipTextItem Text(const Rect& rect, const std::string& link = "", const char* text = "文字") {
    TipTextItem item;
    item.text = text;
    item.rect = rect;
    item.link = link;
    item.font = GetFont("宋体,12,0");
    return item;
}

TipImageItem Image(const QImage* image, const Rect& rect, const std::string& link = "") {
    return TipImageItem{image, rect, link};
}

class TipDlgTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tip = std::make_unique<CTipDlg>(&owner);
        tip->SetColours(kFill, kBorder);
        tip->SetFonts(GetFont("宋体,12,0"), GetFont("宋体,12,0,1"));
        tip->SetLinkOpener([this](const std::string& link) { opened.push_back(link); });
        tip->resize(200, 120);
        tip->move(300, 300);
        tip->show();
    }

    void TearDown() override { Testing::SaveScreenIfFailed(tip.get()); }

    // The pointer comes in from the next pixel: a move to where it already rests (the last
    // place, a tip shown again under it) is no move for the window system.
    void MoveTo(int x, int y) {
        Testing::MoveTo(tip.get(), QPoint(x + 1, y));
        Testing::MoveTo(tip.get(), QPoint(x, y));
    }
    void Click(int x, int y) { Testing::Click(tip.get(), QPoint(x, y)); }
    void Leave() { Testing::LeaveAll(); }

    // Direct: the tip's rule that a click with no move before it acts on nothing (nor on a stale
    // hover number) needs the click alone, which the window system, moving the pointer first,
    // never delivers.
    void ClickWithoutMove(int x, int y) {
        QTest::mouseClick(tip.get(), Qt::LeftButton, {}, QPoint(x, y));
    }

    SkinTest::OwnerRecorder owner;
    std::vector<std::string> opened;
    std::unique_ptr<CTipDlg> tip;
};

TEST_F(TipDlgTest, TextAndImageItemsShareOneCounterThatClearItemsResets) {
    tip->AddTextItems({Text(kA), Text(kB)});
    tip->AddImageItems({Image(nullptr, kC), Image(nullptr, kC)});
    tip->AddTextItems({Text(kC)});
    auto keys = [](const auto& map) {
        std::vector<int> numbers;
        for (const auto& [number, item] : map) numbers.push_back(number);
        return numbers;
    };
    EXPECT_EQ(keys(tip->TextItems()), (std::vector<int>{0, 1, 4}));
    EXPECT_EQ(keys(tip->ImageItems()), (std::vector<int>{2, 3}));
    tip->ClearItems();
    EXPECT_TRUE(tip->TextItems().empty());
    EXPECT_TRUE(tip->ImageItems().empty());
    tip->AddImageItems({Image(nullptr, kA)});
    tip->AddTextItems({Text(kB)});
    EXPECT_EQ(keys(tip->ImageItems()), (std::vector<int>{0}));
    EXPECT_EQ(keys(tip->TextItems()), (std::vector<int>{1}));
}

TEST_F(TipDlgTest, OverlappingItemsGoToTheLowerNumberAndTextBeforeImage) {
    struct Case {
        const char* what;
        std::function<void(CTipDlg&)> fill;
        int hovered;
    };
    const Case cases[] = {
        {"two texts",
         [](CTipDlg& t) {
             t.AddTextItems({Text(kA), Text(kA)});
         },
         0},
        {"two images",
         [](CTipDlg& t) {
             t.AddImageItems({Image(nullptr, kA), Image(nullptr, kA)});
         },
         0},
        {"image then text",
         [](CTipDlg& t) {
             t.AddImageItems({Image(nullptr, kA)});
             t.AddTextItems({Text(kA)});
         },
         1},
        {"text then image",
         [](CTipDlg& t) {
             t.AddTextItems({Text(kA)});
             t.AddImageItems({Image(nullptr, kA)});
         },
         0},
        {"an image without a picture still hovers",
         [](CTipDlg& t) { t.AddImageItems({Image(nullptr, kA, "http://x.cn/")}); }, 0},
    };
    for (const Case& c : cases) {
        tip->ClearItems();
        c.fill(*tip);
        MoveTo(20, 20);
        EXPECT_EQ(tip->HoverItem(), c.hovered) << c.what;
        MoveTo(150, 100);
        EXPECT_EQ(tip->HoverItem(), -1) << c.what;
    }
}

TEST_F(TipDlgTest, HoverChangesTheLinkFontAndTheCursor) {
    tip->AddTextItems({Text(kA, "http://example.com/"), Text(kB)});
    EXPECT_FALSE(tip->testAttribute(Qt::WA_SetCursor));  // no cursor of its own yet
    MoveTo(150, 100);
    EXPECT_EQ(tip->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(tip->IsTrackingLeave());
    MoveTo(20, 20);
    EXPECT_EQ(tip->HoverItem(), 0);
    EXPECT_EQ(tip->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(tip->TextItems().at(0).font, GetFont("宋体,12,0,1"));
    // An item without a link is hovered but keeps its font and leaves the cursor as it was.
    MoveTo(80, 20);
    EXPECT_EQ(tip->HoverItem(), 1);
    EXPECT_EQ(tip->TextItems().at(0).font, GetFont("宋体,12,0"));
    EXPECT_EQ(tip->TextItems().at(1).font, GetFont("宋体,12,0"));
    EXPECT_EQ(tip->cursor().shape(), Qt::PointingHandCursor);
    MoveTo(150, 100);
    EXPECT_EQ(tip->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(TipDlgTest, OnlyAHoveredItemActsOnAClick) {
    tip->SetLinkKind(3);
    tip->AddTextItems({Text(kA, "42"), Text(kB)});
    ClickWithoutMove(20, 20);  // no move yet
    EXPECT_TRUE(owner.got.empty());
    EXPECT_TRUE(tip->isVisible());
    // A text without a link: hovered, clicked, nothing happens and the tip stays.
    MoveTo(80, 20);
    Click(80, 20);
    EXPECT_TRUE(owner.got.empty());
    EXPECT_TRUE(tip->isVisible());
    MoveTo(20, 20);
    Click(20, 20);
    ASSERT_EQ(owner.got.size(), 1u);
    EXPECT_EQ(owner.got[0].id, WM_TIPLINK_NUMBER);
    EXPECT_EQ(owner.got[0].wParam, 8u);
    EXPECT_EQ(owner.got[0].lParam, 42);
    EXPECT_FALSE(tip->isVisible());
    EXPECT_EQ(tip->HoverItem(), -1);

    // A refill does not let a click act on a new item under a stale hover number.
    tip->show();
    MoveTo(20, 20);
    tip->ClearItems();
    tip->AddTextItems({Text(kB, "7")});
    ClickWithoutMove(80, 20);
    EXPECT_EQ(owner.got.size(), 1u);
    EXPECT_TRUE(tip->isVisible());
}

TEST_F(TipDlgTest, EachLinkKindActsAsItSays) {
    struct Case {
        int kind;
        std::string link;
        UINT message;  // 0: nothing sent
        WPARAM wParam;
        LPARAM lParam;
        bool opened;
    };
    const Case cases[] = {
        {3, "12", WM_TIPLINK_NUMBER, 8, 12, false},
        {3, "abc", WM_TIPLINK_NUMBER, 8, 0, false},
        {4, "0,123,45", WM_TIPLINK_VALUE, 123, 45, false},
        {5, "0,123,45,99", WM_TIPLINK_VALUE, 123, 45, false},
        {4, "1,4294967297", WM_TIPLINK_ID, 1, 0, false},
        {5, "1,-1,8", WM_TIPLINK_ID, 0xFFFFFFFFu, 0, false},
        {4, "x,7,8", WM_TIPLINK_VALUE, 7, 8, false},
        {4, "0,5", 0, 0, 0, false},  // no value field: nothing
        {4, "2,5,6", 0, 0, 0, false},
        {5, "1", 0, 0, 0, false},
        {1, "http://example.com/a", 0, 0, 0, true},
        {2, "https://example.com/b", 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        owner.got.clear();
        opened.clear();
        tip->ClearItems();
        tip->SetLinkKind(c.kind);
        tip->AddTextItems({Text(kA, c.link)});
        tip->show();
        MoveTo(20, 20);
        Click(20, 20);
        if (c.message == 0) {
            EXPECT_TRUE(owner.got.empty()) << c.kind << " " << c.link;
        } else {
            ASSERT_EQ(owner.got.size(), 1u) << c.kind << " " << c.link;
            EXPECT_EQ(owner.got[0].id, c.message) << c.link;
            EXPECT_EQ(owner.got[0].wParam, c.wParam) << c.link;
            EXPECT_EQ(owner.got[0].lParam, c.lParam) << c.link;
        }
        EXPECT_EQ(opened, c.opened ? std::vector<std::string>{c.link} : std::vector<std::string>{})
            << c.link;
        // Any non-empty link hides the tip, whether or not something was sent.
        EXPECT_FALSE(tip->isVisible()) << c.link;
    }
}

TEST_F(TipDlgTest, TheTipHidesAfterThePointerHasLeftIt) {
    // Long enough that the hide never comes inside one delivery of the window system's.
    tip->SetHideDelay(200);
    tip->AddTextItems({Text(kA, "http://example.com/")});
    MoveTo(150, 100);
    Leave();
    EXPECT_TRUE(tip->IsHideTimerRunning());
    EXPECT_FALSE(tip->IsTrackingLeave());
    // Back over the empty panel, or over an item: the hide is called off.
    MoveTo(150, 100);
    EXPECT_FALSE(tip->IsHideTimerRunning());
    Leave();
    MoveTo(20, 20);
    EXPECT_FALSE(tip->IsHideTimerRunning());
    // Past the end the hide called off would have had.
    ASSERT_TRUE(Testing::HandleTimersDueWithin(400));
    EXPECT_TRUE(tip->isVisible());

    MoveTo(150, 100);
    Leave();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tip->isVisible(); }, 5000));
}

TEST_F(TipDlgTest, ThePointerThatFirstLandsOnAnItemHidesTheTipWhenItLeaves) {
    QImage head(20, 20, QImage::Format_ARGB32_Premultiplied);
    head.fill(QColor(0, 0, 200));
    const struct {
        const char* where;
        QPoint at;
    } cases[] = {
        {"a picture", {20, 60}},
        {"a text with a link", {20, 20}},
        {"a text without a link", {80, 20}},
    };
    tip->SetHideDelay(50);
    for (const auto& c : cases) {
        tip->ClearItems();
        tip->AddTextItems({Text(kA, "http://example.com/"), Text(kB)});
        tip->AddImageItems({Image(&head, kC)});
        tip->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tip.get())) << c.where;
        MoveTo(c.at.x(), c.at.y());
        EXPECT_NE(tip->HoverItem(), -1) << c.where;
        Leave();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !tip->isVisible(); }, 5000))
            << "the tip stays after the pointer left it from " << c.where;
    }
}

TEST_F(TipDlgTest, APointerThatLandsOnTheTipInOneStepHidesItWhenItLeaves) {
    // A pointer that jumps onto the tip brings it an enter and, on an X server, no move.
    tip->SetHideDelay(50);
    const QPoint at(20, 60);
    QWindowSystemInterface::handleEnterEvent(tip->windowHandle(), QPointF(at),
                                             QPointF(tip->mapToGlobal(at)));
    QWindowSystemInterface::flushWindowSystemEvents();
    ASSERT_TRUE(tip->underMouse());
    Leave();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tip->isVisible(); }, 5000))
        << "the tip stays after the pointer left it";
}

TEST_F(TipDlgTest, LosingTheFocusHidesTheTip) {
    tip->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(tip.get()));
    owner.show();
    owner.activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tip->isVisible(); }, 5000));
}

TEST_F(TipDlgTest, PaintsThePanelFramedPicturesAndTexts) {
    QImage picture(10, 10, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(200, 0, 0));
    TipTextItem blue = Text(kB);
    blue.colour = RGB(0, 0, 255);
    blue.text = "说明";
    tip->AddImageItems({Image(&picture, kC), Image(nullptr, kA)});
    tip->AddTextItems({blue});
    const QImage shot = Testing::ScreenImage(tip.get());
    EXPECT_EQ(shot.pixelColor(0, 60), ToQColor(kBorder));
    EXPECT_EQ(shot.pixelColor(198, 60), ToQColor(kBorder));
    EXPECT_EQ(shot.pixelColor(5, 5), ToQColor(kFill));
    // The picture is stretched into its rectangle less one pixel, inside a frame.
    EXPECT_EQ(shot.pixelColor(11, 51), QColor(200, 0, 0));
    EXPECT_EQ(shot.pixelColor(58, 88), QColor(200, 0, 0));
    EXPECT_EQ(shot.pixelColor(10, 70), ToQColor(kBorder));
    EXPECT_EQ(shot.pixelColor(35, 50), ToQColor(kBorder));
    // An image item without a picture draws nothing, not even its frame.
    EXPECT_EQ(SkinTest::CountOther(shot, kA.ToQRect(), ToQColor(kFill)), 0);
    EXPECT_GT(SkinTest::CountNear(shot, kB.ToQRect(), QColor(0, 0, 255)), 10);
}

TEST(TipLink, DecodesEveryKindAndFieldCount) {
    using K = TipLinkAction::Kind;
    struct Case {
        int kind;
        const char* link;
        K action;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    const Case cases[] = {
        {3, "", K::None, 0, 0, 0},
        {1, "", K::None, 0, 0, 0},
        {4, "", K::None, 0, 0, 0},
        {3, " -5x", K::Send, WM_TIPLINK_NUMBER, 8, -5},
        {3, "99999999999", K::Send, WM_TIPLINK_NUMBER, 8, 2147483647},
        {4, "1", K::None, 0, 0, 0},
        {4, "1,", K::Send, WM_TIPLINK_ID, 0, 0},
        {4, "1,2", K::Send, WM_TIPLINK_ID, 2, 0},
        {4, "0,2", K::None, 0, 0, 0},
        {4, "0,2,3", K::Send, WM_TIPLINK_VALUE, 2, 3},
        {4, "0,2,3,4", K::Send, WM_TIPLINK_VALUE, 2, 3},
        {5, "0,99999999999,1", K::Send, WM_TIPLINK_VALUE, 99999999999ll & 0xFFFFFFFF, 1},
        {5, "0,99999999999999999999,1", K::Send, WM_TIPLINK_VALUE, 0xFFFFFFFFu, 1},
        {5, ",,", K::Send, WM_TIPLINK_VALUE, 0, 0},  // empty fields read as 0
        {4, "-1,2,3", K::None, 0, 0, 0},
        {0, "x", K::Open, 0, 0, 0},
        {2, "file:///etc/passwd", K::Open, 0, 0, 0},  // the opener refuses it
        {-7, "http://a.cn/", K::Open, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const TipLinkAction a = DecodeTipLink(c.kind, c.link);
        EXPECT_EQ(a.kind, c.action) << c.kind << " '" << c.link << "'";
        EXPECT_EQ(a.message, c.message) << c.link;
        EXPECT_EQ(a.wParam, c.wParam) << c.link;
        EXPECT_EQ(a.lParam, c.lParam) << c.link;
    }
}

}  // namespace
