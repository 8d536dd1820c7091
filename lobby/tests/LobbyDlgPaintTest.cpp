/*
 * Drives a real lobby main window with simulated mouse events and checks what it paints, where it
 * can be dragged, which links it opens and which tips it shows. The painting fixture reads pixels
 * from a picture of the shown window, with a test skin in place; the tip fixture adds a title
 * button and waits for the shared tip window. Both write their settings files before OnInitDialog
 * and hold the clock at a fixed second, so the membership times the tests set give the same result
 * on each run.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <climits>

#include "lobby/tests/LobbyFixture.h"
#include "skin/BtnGoup.h"
#include "skin/TextTipDlg.h"
#include "testing/WindowSystem.h"

namespace {

using LobbyTest::kBackground;
using LobbyTest::kLogo;
using LobbyTest::LobbyDlgTest;
using LobbyTest::TestLobbyDlg;
using LobbyTest::VipCell;

// Web addresses the window opens land in `opened` instead of reaching a browser, so tests can
// compare the exact list.
class LobbyPaintTest : public LobbyDlgTest {
  protected:
    void SetUp() override {
        LobbyDlgTest::SetUp();
        LobbyTest::WriteTestSkin(home, "paint", true, "[lobby]\r\ngoldcolor=255,255,255\r\n");
        home.Write("set.lock", "[lobby]\r\nrespath=paint\\\r\n");
        home.Write("config.ini",
                   "[main]\r\nviplink=https://vip.example/\r\nlevellink=http://level.example/\r\n");
        // The dialog's clock counts milliseconds while `now` and the member end time count
        // seconds. `now` is 64 bits wide, so the product 1,800,000,000,000 does not overflow.
        dlg.SetClock([this] { return now * 1000; });
        dlg.SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        dlg.OnInitDialog();
        // As the lobby login leaves it: the background's size, shown.
        dlg.setGeometry(0, 0, 1023, 737);
        dlg.show();
    }

    QImage Grab() {
        const QImage image = Testing::ScreenImage(&dlg);
        Testing::SaveScreenIfFailed(&dlg);
        return image;
    }
    // Sets the end time relative to the fixed clock, so a negative secondsLeft means the
    // membership has already expired. The countdown handler is called by hand so that no test
    // waits for a real timer.
    void SetMember(int level, int64_t secondsLeft) {
        dlg.Self().base.memberLevel = level;
        dlg.Self().base.memberEndTime = static_cast<int32_t>(now + secondsLeft);
        dlg.OnCountdownTimer();
    }

    const int64_t now = 1800000000;
    TestLobbyDlg dlg;
    std::vector<std::string> opened;
};

TEST_F(LobbyPaintTest, BackgroundLogoAndBadge) {
    SetMember(2, 3600);
    QImage image = Grab();
    EXPECT_EQ(image.pixelColor(600, 600), kBackground);
    // The logo covers x 15 to 54 and y 35 to 54. Both inner corners are read, then the pixels
    // diagonally just outside them, so a shift by one pixel fails.
    EXPECT_EQ(image.pixelColor(15, 35), kLogo);
    EXPECT_EQ(image.pixelColor(54, 54), kLogo);
    EXPECT_EQ(image.pixelColor(14, 34), kBackground);
    EXPECT_EQ(image.pixelColor(55, 55), kBackground);
    // The badge: one cell of 30 x 20 at (135, 293), column = level, row = expired.
    EXPECT_EQ(dlg.VipRect(), (Rect{135, 293, 165, 313}));
    EXPECT_EQ(image.pixelColor(135, 293), VipCell(2, false));
    // Right and bottom of the rectangle are exclusive: 135 + 30 = 165, so the last badge pixel is
    // (164, 312) and (165, 313) is background again.
    EXPECT_EQ(image.pixelColor(164, 312), VipCell(2, false));
    EXPECT_EQ(image.pixelColor(165, 313), kBackground);

    SetMember(2, -10);
    image = Grab();
    EXPECT_EQ(image.pixelColor(150, 300), VipCell(2, true));
    SetMember(0, 100);
    EXPECT_EQ(Grab().pixelColor(150, 300), VipCell(0, false));
    // A level the picture has no column for draws nothing.
    SetMember(3, 100);
    EXPECT_EQ(Grab().pixelColor(150, 300), kBackground);
}

// The member level comes from the server: one the badge picture has no column for, however
// large or negative, draws no badge (and never reaches the picture's arithmetic overflowed).
TEST_F(LobbyPaintTest, AMemberLevelThePictureCannotHoldDrawsNoBadge) {
    // 3 is the first level past the columns 0 to 2. With cells 30 wide, 71582789 is the smallest
    // level whose offset passes INT_MAX: 71582789 * 30 = 2147483670. INT_MIN * 30 wraps to 0 in 32
    // bits, which would look like the column of level 0.
    const int levels[] = {3, -1, 71582789, 1073741824, INT_MAX, INT_MIN};
    for (const int level : levels) {
        SCOPED_TRACE(level);
        SetMember(level, 100);
        dlg.update();
        const QImage screen = Testing::ScreenImage(&dlg);
        ASSERT_FALSE(screen.isNull());
        EXPECT_EQ(screen.pixelColor(150, 300), kBackground);
        Testing::SaveScreenIfFailed(&dlg);
    }
    // A valid level must draw again, which shows that the blank readings came from the levels and
    // not from a badge that had stopped painting.
    SetMember(1, 100);
    dlg.update();
    EXPECT_EQ(Testing::ScreenImage(&dlg).pixelColor(150, 300), VipCell(1, false));
}

// Scans row by row, right and bottom excluded, and stops at the first different pixel. An empty
// rectangle gives false, the same answer as a plain one.
bool AnyPixelOtherThan(const QImage& image, const Rect& rect, const QColor& colour) {
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
            if (image.pixelColor(x, y) != colour) return true;
        }
    }
    return false;
}

TEST_F(LobbyPaintTest, OnlyTextItemsWithTextAreDrawn) {
    dlg.CheckGoldLimit(123456);
    const QImage image = Grab();
    EXPECT_TRUE(AnyPixelOtherThan(image, dlg.Text(CLobbyDlg::kGoldText).rect, kBackground));
    // This test gives these three items no text, so their rectangles must still be plain
    // background.
    for (int item : {CLobbyDlg::kNicknameText, CLobbyDlg::kBankText, CLobbyDlg::kOnlineTimeText}) {
        EXPECT_FALSE(AnyPixelOtherThan(image, dlg.Text(item).rect, kBackground)) << item;
    }
}

// Rows 0 to 30 drag and row 31 does not, so the count stays at 1 after the second press.
TEST_F(LobbyPaintTest, OnlyTheTopThirtyOnePixelsDrag) {
    Testing::Press(&dlg, QPoint(500, 30));
    Testing::Release(&dlg, QPoint(500, 30));
    EXPECT_EQ(dlg.drags, 1);
    Testing::Press(&dlg, QPoint(500, 31));
    Testing::Release(&dlg, QPoint(500, 31));
    EXPECT_EQ(dlg.drags, 1);
    Testing::Press(&dlg, QPoint(500, 0));
    EXPECT_EQ(dlg.drags, 2);
    Testing::Release(&dlg, QPoint(500, 0));  // no button stays held for the next test
}

TEST_F(LobbyPaintTest, TheBadgeAndTheLevelAreLinks) {
    Testing::MoveTo(&dlg, QPoint(140, 300));
    EXPECT_EQ(dlg.cursor().shape(), Qt::PointingHandCursor);
    Testing::MoveTo(&dlg, QPoint(80, 305));
    EXPECT_EQ(dlg.cursor().shape(), Qt::PointingHandCursor);
    Testing::MoveTo(&dlg, QPoint(600, 600));
    EXPECT_EQ(dlg.cursor().shape(), Qt::ArrowCursor);

    Testing::Click(&dlg, QPoint(140, 300));
    Testing::Click(&dlg, QPoint(80, 305));
    Testing::Click(&dlg, QPoint(600, 600));
    // Comparing the whole list also proves that the third click, on free background, opened
    // nothing.
    EXPECT_EQ(opened, (std::vector<std::string>{"https://vip.example/", "http://level.example/"}));
}

TEST_F(LobbyPaintTest, OnlyWebAddressesAreOpened) {
    for (const char* link :
         {"file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", "ftp://x.example/", ""}) {
        // The file is rewritten after the window has started. If the link were kept from start-up,
        // the click would open the web address written in SetUp and the list would not stay empty.
        home.Write("config.ini", std::string("[main]\r\nviplink=") + link + "\r\n");
        Testing::Click(&dlg, QPoint(140, 300));
    }
    EXPECT_TRUE(opened.empty());
}

// The main window with a title button of its own; the tool buttons' concern adds the real ones.
class TitleButtonDlg : public TestLobbyDlg {
  public:
    void AddTitleButton(int id, const std::string& strip, int x, int y) {
        // Only the first call creates and initialises the group; later calls add to the same one,
        // so earlier buttons survive.
        if (!m_btnGroup) {
            m_btnGroup = std::make_unique<CBtnGoup>();
            m_btnGroup->Init(this, this, RGB(255, 255, 255), false);
        }
        m_btnGroup->AddButton(id, strip, x, y, true, BTN_NORMAL);
    }
};

// A point of the main window itself, left of the notice line, with no button, link or panel.
const QPoint kFree(5, 700);

class LobbyTipTest : public LobbyDlgTest {
  protected:
    void SetUp() override {
        LobbyDlgTest::SetUp();
        home.Write("config.ini", "[main]\r\nlevellink=http://level.example/\r\n");
        dlg.SetClock([this] { return now * 1000; });
        dlg.SetHoverInterval(5);
        dlg.OnInitDialog();
        // Without a fade the tip is gone as soon as it is hidden, which the tests rely on when
        // they check visibility straight after a move.
        g_TextTipDlg->SetFadeMs(0);
        dlg.AddTitleButton(1005, home.File("resource/common/btn_cls.png"), 900, 5);
        dlg.setGeometry(0, 0, 1023, 737);
        dlg.show();
    }
    // Rests the pointer at a point until the hover has run.
    bool HoverAt(QPoint point, int boundMs = 2000) {
        // A tip that is already visible satisfies the wait at once, so move to kFree between two
        // hovers or the old tip is taken for the new one.
        Testing::MoveTo(&dlg, point);
        return QTest::qWaitFor([] { return g_TextTipDlg->isVisible(); }, boundMs);
    }
    std::string TipText() const { return g_TextTipDlg->Item().text; }

    const int64_t now = 1800000000;
    TitleButtonDlg dlg;
};

TEST_F(LobbyTipTest, TipsOfTheTitleButtonsTheBadgeAndTheLevel) {
    Testing::MoveTo(&dlg, kFree);
    QTest::qWait(50);
    ASSERT_TRUE(HoverAt(QPoint(905, 10)));
    EXPECT_EQ(TipText(), "换肤");
    // Off every button and link the tip goes at once.
    Testing::MoveTo(&dlg, kFree);
    EXPECT_FALSE(g_TextTipDlg->isVisible());

    // 90 minutes are 1.5 hours, which the tip gives as 2 hours rather than cutting down to 1. The
    // 12 days appear unchanged.
    dlg.Self().base.memberEndTime = static_cast<int32_t>(now + 90 * 60);
    dlg.Self().base.memberDays = 12;
    ASSERT_TRUE(HoverAt(QPoint(140, 300)));
    EXPECT_EQ(TipText(), "已成为会员12天\n会员还剩下2小时");
    Testing::MoveTo(&dlg, kFree);
    EXPECT_FALSE(g_TextTipDlg->isVisible());

    // Only level 3 is set here, yet the tip also names level 4, so the next level's title comes
    // from elsewhere than this record.
    dlg.Level() = {3, "参领", 150};
    ASSERT_TRUE(HoverAt(QPoint(80, 305)));
    EXPECT_EQ(TipText(), "参领(3级)，离下一级：\n佐领(4级)大约还有3小时");
}

TEST_F(LobbyTipTest, NoTipWhereNothingHasOne) {
    // The hover runs after 5 ms here.
    EXPECT_FALSE(HoverAt(kFree, 200));
    // A leave hides a shown tip.
    ASSERT_TRUE(HoverAt(QPoint(905, 10)));
    // The pointer leaves without moving to another point of the window, so hiding cannot depend on
    // a further move event.
    Testing::LeaveAll();
    EXPECT_FALSE(g_TextTipDlg->isVisible());
}

}  // namespace
