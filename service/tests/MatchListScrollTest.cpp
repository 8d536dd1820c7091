// The match list page with more matches than it can show, as a person meets it: input through
// the window system and pictures from the screen. The rows scroll by the wheel and by the
// skinned bar beside them, every row can be reached, none is drawn over the details, which
// keep their place, and a list that fits stands as it always did. Then the demo world's long
// match item through the local platform.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <algorithm>
#include <set>

#include "lobby/tests/PlatformLobby.h"
#include "protocol/MsgIds.h"
#include "room/RoomWnd.h"
#include "service/tests/MatchListFixture.h"
#include "skin/ScrollWnd.h"
#include "testing/WindowSystem.h"
#include "util/Color.h"

namespace {

using MatchListTest::kItem;
using MatchListTest::Match;

constexpr int R = CMatchListWnd::kRowHeight;
constexpr int kFirst = 100;
// The default skin's page is 571 x 520: rows from 48 to 516, the details' least height 180.
constexpr int kDetailTop = 516 - kMatchDetailHeight;  // 336
constexpr int kBandWithDetails = kDetailTop - 48;     // 288
constexpr int kWholeBand = 516 - 48;                  // 468

// What the screen shows on the page's rows whose middle is in sight: those outlined in the
// details' frame colour and those lit in the colour of a row under the pointer, by their match.
struct Marks {
    std::vector<int> outlined, lit;
};

bool InSight(const CMatchListWnd& page, const MatchListItem& row) {
    const int middle = (row.row.top + row.row.bottom) / 2;
    return middle >= page.Layout().rowBand.top && middle < page.Layout().rowBand.bottom;
}

Marks MarksOnScreen(const CMatchListWnd& page) {
    const QImage screen = Testing::ScreenImage(&page);
    const QColor frame = ToQColor(page.Skin().borderColor);
    const QColor on = ToQColor(page.Skin().rowColorOn);
    Marks marks;
    for (const MatchListItem& row : page.Rows()) {
        if (!InSight(page, row)) continue;
        const int middle = (row.row.top + row.row.bottom) / 2;
        if (screen.pixelColor(row.row.left, middle) == frame) marks.outlined.push_back(row.roomId);
        if (screen.pixelColor(row.row.left + 5, middle) == on) marks.lit.push_back(row.roomId);
    }
    return marks;
}

// The selected match, when its row is in sight; else none.
std::vector<int> SelectedInSight(const CMatchListWnd& page) {
    for (const MatchListItem& row : page.Rows()) {
        if (row.roomId == page.Selected() && InSight(page, row)) return {row.roomId};
    }
    return {};
}

class MatchListScrollTest : public MatchListTest::MatchListPageTest {
  protected:
    void TearDown() override {
        Testing::SaveScreenIfFailed(page.get());
        page.reset();
        MatchListPageTest::TearDown();
    }
    // count matches with sign-up open, ids from 100, listed, the first selected, on the screen.
    void Show(int count) {
        std::vector<RoomInfo> matches;
        for (int i = 0; i < count; ++i) matches.push_back(Match(kFirst + i, 1, false));
        page = Page(matches, &owner);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        page->SetGame(kItem);
        page->LoadMatches();
        Testing::Settle();
        ASSERT_EQ(page->Rows().size(), static_cast<size_t>(count));
        ASSERT_EQ(page->Selected(), kFirst);
    }
    int Offset() const { return page->Layout().offset; }
    int MaxOffset() const { return page->Layout().contentHeight - page->Layout().rowBand.Height(); }
    // Clicks, as a person would, the button of every row wholly in sight; each must sign up
    // for its own match and nothing else. The matches so reached.
    std::set<int> ClickButtonsInSight() {
        std::set<int> reached;
        const Rect band = page->Layout().rowBand;
        for (size_t i = 0; i < page->Rows().size(); ++i) {
            const MatchListItem& row = page->Rows()[i];
            if (row.button.top < band.top || row.button.bottom > band.bottom) continue;
            const int id = row.roomId;
            owner.leaves.clear();
            Testing::Click(page.get(), row.button.ToQRect().center());
            EXPECT_EQ(owner.leaves, (std::vector<std::pair<int, int>>{{id, 4}})) << id;
            reached.insert(id);
        }
        return reached;
    }
    // The ids of the rows under the mouse (mouse state not 0).
    std::vector<int> Hovered() const {
        std::vector<int> ids;
        for (const MatchListItem& row : page->Rows()) {
            if (row.mouseState != 0) ids.push_back(row.roomId);
        }
        return ids;
    }
    std::set<int> AllIds(int count) const {
        std::set<int> ids;
        for (int i = 0; i < count; ++i) ids.insert(kFirst + i);
        return ids;
    }
    // The page's background where nothing is drawn on it.
    QImage Background() const {
        return QImage(QString::fromStdString(home.File("resource/room/bkg_match.png")))
            .convertToFormat(QImage::Format_ARGB32);
    }
    // True when the screen shows the bare background all over area.
    static bool Bare(const QImage& screen, const QImage& background, QRect area) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (screen.pixel(x, y) != background.pixel(x, y)) {
                    ADD_FAILURE() << "drawn over at (" << x << "," << y << ")";
                    return false;
                }
            }
        }
        return true;
    }

    std::unique_ptr<CMatchListWnd> page;
};

TEST_F(MatchListScrollTest, EveryRowIsReachedByTheWheelAndTheSelectionStays) {
    ASSERT_NO_FATAL_FAILURE(Show(40));
    ASSERT_TRUE(page->Layout().Scrolls());
    ASSERT_EQ(page->Layout().rowBand, (Rect{15, 48, 556, kDetailTop}));
    const QRect signAt = page->Buttons()->GetButtonRect(MATCHBTN_SIGN).ToQRect();
    const QPoint over(100, 60);  // on the rows, away from their buttons
    std::set<int> reached;
    int expected = 0;
    for (int notch = 0;; ++notch) {
        ASSERT_LT(notch, 40) << "the wheel never reached the end";
        const std::set<int> clicked = ClickButtonsInSight();
        reached.insert(clicked.begin(), clicked.end());
        if (expected == MaxOffset()) break;
        Testing::MoveTo(page.get(), over);
        Testing::Wheel(page.get(), over, -1);
        // One row a notch, up to the last row ending at the band's foot.
        expected = std::min(expected + R, MaxOffset());
        ASSERT_EQ(Offset(), expected);
        // The hover follows the pointer to the row that came under it.
        EXPECT_EQ(Hovered(), (std::vector<int>{kFirst + (over.y() - 48 + expected) / R}));
        EXPECT_EQ(page->Selected(), kFirst);
        EXPECT_TRUE(page->Buttons()->IsButtonVisible(MATCHBTN_SIGN));
        EXPECT_EQ(page->Buttons()->GetButtonRect(MATCHBTN_SIGN).ToQRect(), signAt);
    }
    EXPECT_EQ(reached, AllIds(40));
    EXPECT_EQ(page->Rows().back().row.bottom, kDetailTop);
    // And back up to the top, a row a notch.
    while (Offset() > 0) {
        const int before = Offset();
        Testing::Wheel(page.get(), over, 1);
        ASSERT_EQ(Offset(), std::max(0, before - R));
    }
    EXPECT_EQ(page->Rows().front().row.top, 48);
    EXPECT_EQ(page->Selected(), kFirst);
}

TEST_F(MatchListScrollTest, EveryRowIsReachedByTheScrollBar) {
    ASSERT_NO_FATAL_FAILURE(Show(40));
    CScrollWnd* bar = page->ScrollBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    // In the margin right of the rows, as high as their band.
    EXPECT_EQ(bar->geometry(), QRect(556, 48, CMatchListWnd::kScrollStrip, kBandWithDetails));
    // The arrows move a row, a press on the track two.
    const QPoint down(7, bar->height() - 7), up(7, 7);
    Testing::Click(bar, down);
    EXPECT_EQ(Offset(), R);
    Testing::Click(bar, down);
    EXPECT_EQ(Offset(), 2 * R);
    Testing::Click(bar, up);
    EXPECT_EQ(Offset(), R);
    const int thumbEnd = bar->Model().ThumbPos() + bar->Model().ThumbLength();
    Testing::Click(bar, QPoint(7, thumbEnd + 10));
    EXPECT_EQ(Offset(), 3 * R);
    Testing::Click(bar, QPoint(7, bar->Model().ThumbPos() - 2));
    EXPECT_EQ(Offset(), R);
    Testing::Click(bar, up);
    EXPECT_EQ(Offset(), 0);
    EXPECT_EQ(page->Selected(), kFirst);

    // Dragging the thumb down step by step: no step passes a row by unseen.
    std::set<int> reached = ClickButtonsInSight();
    for (int step = 0; Offset() < MaxOffset(); ++step) {
        ASSERT_LT(step, 20) << "the thumb never reached the end";
        const int before = Offset();
        const QPoint thumb(7, bar->Model().ThumbPos() + bar->Model().ThumbLength() / 2);
        Testing::Press(bar, thumb);
        Testing::MoveTo(bar, thumb + QPoint(0, 20));
        Testing::MoveTo(bar, thumb + QPoint(0, 40));
        Testing::Release(bar, thumb + QPoint(0, 40));
        ASSERT_GT(Offset(), before);
        ASSERT_LT(Offset() - before, kBandWithDetails);
        const std::set<int> clicked = ClickButtonsInSight();
        reached.insert(clicked.begin(), clicked.end());
    }
    EXPECT_EQ(reached, AllIds(40));
    EXPECT_EQ(page->Rows().back().row.bottom, kDetailTop);

    // Dragged past the top, the thumb stops at the arrow and the first row comes back.
    const QPoint thumb(7, bar->Model().ThumbPos() + 5);
    Testing::Press(bar, thumb);
    Testing::MoveTo(bar, QPoint(7, -40));
    Testing::Release(bar, QPoint(7, -40));
    EXPECT_EQ(Offset(), 0);
    EXPECT_EQ(page->Rows().front().row.top, 48);
    EXPECT_EQ(page->Selected(), kFirst);
}

TEST_F(MatchListScrollTest, NoRowIsDrawnOverTheDetailsWhichKeepTheirPlace) {
    WriteBanner(kItem, QColor(20, 200, 40));
    ASSERT_NO_FATAL_FAILURE(Show(40));
    const Rect box = page->Layout().detailBox;
    ASSERT_EQ(box, (Rect{0, kDetailTop, 556, 516}));
    const QImage background = Background();
    const QImage atTop = Testing::ScreenImage(page.get());
    const QImage details = atTop.copy(box.ToQRect());
    // The details are shown: the banner in its frame, the big button at its place.
    const Rect& frame = page->Layout().bannerFrame;
    EXPECT_EQ(atTop.pixelColor(frame.left + 10, frame.top + 10), QColor(20, 200, 40));
    EXPECT_NE(atTop.pixel(box.right - 185 + 5, box.top + 15),
              background.pixel(box.right - 185 + 5, box.top + 15));

    const auto check = [&](const char* where) {
        SCOPED_TRACE(where);
        const QImage screen = Testing::ScreenImage(page.get());
        // The details stand where they stood, the same to the pixel.
        EXPECT_TRUE(screen.copy(box.ToQRect()) == details);
        // Where rows would reach into them, on their left and below them, the background.
        EXPECT_TRUE(Bare(screen, background, QRect(15, box.top, 20, box.Height())));
        EXPECT_TRUE(Bare(screen, background, QRect(15, 516, 541, 4)));
        // Nor do rows climb over the title band.
        EXPECT_TRUE(Bare(screen, background, QRect(15, 42, 541, 6)));
        // The band is filled with rows to its foot.
        EXPECT_NE(screen.pixel(20, kDetailTop - 1), background.pixel(20, kDetailTop - 1));
    };
    check("at the top");
    Testing::MoveTo(page.get(), QPoint(100, 100));
    for (int i = 0; i < 7; ++i) Testing::Wheel(page.get(), QPoint(100, 100), -1);
    ASSERT_EQ(Offset(), 7 * R);
    check("seven rows down");
    // Part way through a row, by the thumb.
    CScrollWnd* bar = page->ScrollBar();
    const QPoint thumb(7, bar->Model().ThumbPos() + 5);
    Testing::Press(bar, thumb);
    Testing::MoveTo(bar, thumb + QPoint(0, 3));
    Testing::Release(bar, thumb + QPoint(0, 3));
    ASSERT_NE(Offset() % R, 0);
    check("part of a row cut at either edge");
    // Past the far end: the thumb stops at the arrow, the last row at the band's foot.
    Testing::Press(bar, thumb);
    Testing::MoveTo(bar, QPoint(7, bar->height() + 150));
    Testing::Release(bar, QPoint(7, bar->height() + 150));
    ASSERT_EQ(Offset(), MaxOffset());
    check("at the end");

    // Without a selection the rows take the whole band and still end above the page's foot.
    for (int i = 0; i < 40 && Offset() > 0; ++i) Testing::Wheel(page.get(), QPoint(100, 100), 1);
    Testing::Click(page.get(), QPoint(100, 60));
    ASSERT_EQ(page->Selected(), 0);
    ASSERT_EQ(page->Layout().rowBand, (Rect{15, 48, 556, 516}));
    for (int i = 0; i < 40; ++i) Testing::Wheel(page.get(), QPoint(100, 100), -1);
    ASSERT_EQ(Offset(), 40 * R - kWholeBand);
    const QImage screen = Testing::ScreenImage(page.get());
    EXPECT_TRUE(Bare(screen, background, QRect(15, 516, 541, 4)));
    EXPECT_NE(screen.pixel(20, 515), background.pixel(20, 515));
}

TEST_F(MatchListScrollTest, ASelectionSurvivesScrollsAndAReloadKeepsTheView) {
    ASSERT_NO_FATAL_FAILURE(Show(40));
    const QPoint over(100, 100);
    for (int i = 0; i < 10; ++i) Testing::Wheel(page.get(), over, -1);
    ASSERT_EQ(Offset(), 10 * R);
    // Row 12 stands at 48 + 360 - 300: a click selects it and nothing moves.
    Testing::Click(page.get(), QPoint(100, 48 + 12 * R - Offset() + 10));
    ASSERT_EQ(page->Selected(), kFirst + 12);
    EXPECT_EQ(Offset(), 10 * R);
    for (int i = 0; i < 5; ++i) Testing::Wheel(page.get(), over, -1);
    EXPECT_EQ(Offset(), 15 * R);
    EXPECT_EQ(page->Selected(), kFirst + 12);
    EXPECT_TRUE(page->Buttons()->IsButtonVisible(MATCHBTN_SIGN));

    // A reload, as after a status message: the same view and selection.
    owner.rooms[kFirst + 12].bsignup = true;
    page->LoadMatches();
    EXPECT_EQ(Offset(), 15 * R);
    EXPECT_EQ(page->Selected(), kFirst + 12);
    EXPECT_TRUE(page->Buttons()->IsButtonVisible(MATCHBTN_OUT));
    // The selected match leaves the list: the first is selected; the view stays.
    owner.matches.erase(owner.matches.begin() + 12);
    page->LoadMatches();
    EXPECT_EQ(page->Selected(), kFirst);
    EXPECT_EQ(Offset(), 15 * R);
    EXPECT_TRUE(page->Buttons()->IsButtonVisible(MATCHBTN_SIGN));
    // Fewer rows than the view reached: it stops at the new end.
    owner.matches.resize(20);
    page->LoadMatches();
    EXPECT_EQ(Offset(), 20 * R - kBandWithDetails);
    // The item opened again starts at the top; until its rows come there is nothing to scroll.
    page->SetGame(kItem);
    EXPECT_FALSE(page->ScrollBar()->isVisible());
    page->LoadMatches();
    EXPECT_TRUE(page->ScrollBar()->isVisible());
    EXPECT_EQ(Offset(), 0);
    EXPECT_EQ(page->Rows().front().row.top, 48);
}

TEST_F(MatchListScrollTest, ARowClickedAtTheBandsFootStaysInSightOfItsDetails) {
    ASSERT_NO_FATAL_FAILURE(Show(40));
    Testing::Click(page.get(), QPoint(100, 60));  // the selected first row: no details
    ASSERT_EQ(page->Selected(), 0);
    // Row 14 stands at 468 to 498, where the details will come.
    const QPoint at(100, 48 + 14 * R + 15);
    Testing::Click(page.get(), at);
    ASSERT_EQ(page->Selected(), kFirst + 14);
    const Rect row = page->Rows()[14].row;
    EXPECT_EQ(row.bottom, kDetailTop);
    EXPECT_EQ(Offset(), 15 * R - kBandWithDetails);
    // On the screen in its colour (an even row), outlined, and the hover left it with the
    // pointer, which now lies on the details.
    EXPECT_TRUE(Hovered().empty());
    const QImage screen = Testing::ScreenImage(page.get());
    EXPECT_EQ(screen.pixelColor(row.left + 5, row.top + 2), ToQColor(page->Skin().rowColor));
    EXPECT_EQ(MarksOnScreen(*page).outlined, std::vector<int>{kFirst + 14});
}

// The selected match stays outlined on its own row wherever the rows scroll, by the wheel, the
// bar's arrows and its thumb, out of sight and back, and no other row is; only the row under
// the pointer is lit, and none while the pointer is on the bar.
TEST_F(MatchListScrollTest, TheSelectedMatchStaysMarkedOnItsOwnRowWhereverItScrolls) {
    ASSERT_NO_FATAL_FAILURE(Show(40));
    CScrollWnd* bar = page->ScrollBar();
    const QPoint over(100, 48 + 3 * R + 10);  // on row 3 while nothing is scrolled
    const auto rowUnderPointer = [&] { return kFirst + (over.y() - 48 + Offset()) / R; };
    const auto expectMarks = [&](const std::string& step, const std::vector<int>& lit) {
        SCOPED_TRACE(step + ", offset " + std::to_string(Offset()));
        const Marks marks = MarksOnScreen(*page);
        EXPECT_EQ(marks.outlined, SelectedInSight(*page));
        EXPECT_EQ(marks.lit, lit);
        Testing::SaveScreenIfFailed(page.get());
    };
    Testing::MoveTo(page.get(), over);
    expectMarks("the first match, selected as the list came", {kFirst + 3});
    Testing::Click(page.get(), over);
    ASSERT_EQ(page->Selected(), kFirst + 3);
    expectMarks("row 3 clicked", {kFirst + 3});
    // The wheel moves the rows under the resting pointer, out of sight of row 3 and back.
    for (int notch = 1; notch <= 6; ++notch) {
        Testing::Wheel(page.get(), over, -1);
        ASSERT_EQ(Offset(), notch * R);
        expectMarks("the wheel down", {rowUnderPointer()});
    }
    ASSERT_TRUE(SelectedInSight(*page).empty());
    for (int notch = 0; notch < 3; ++notch) {
        Testing::Wheel(page.get(), over, 1);
        expectMarks("the wheel up", {rowUnderPointer()});
    }
    ASSERT_FALSE(SelectedInSight(*page).empty());
    // The bar: the pointer has left the rows for it.
    const QPoint down(7, bar->height() - 7), up(7, 7);
    Testing::MoveTo(bar, up);
    expectMarks("the pointer on the bar", {});
    for (int click = 0; click < 3; ++click) {
        Testing::Click(bar, up);
        expectMarks("the bar's up arrow", {});
    }
    ASSERT_EQ(Offset(), 0);
    for (int click = 0; click < 5; ++click) {
        Testing::Click(bar, down);
        expectMarks("the bar's down arrow", {});
    }
    ASSERT_TRUE(SelectedInSight(*page).empty());
    const QPoint thumb(7, bar->Model().ThumbPos() + 5);
    Testing::Press(bar, thumb);
    Testing::MoveTo(bar, QPoint(7, -40));
    Testing::Release(bar, QPoint(7, -40));
    ASSERT_EQ(Offset(), 0);
    expectMarks("the thumb dragged to the top", {});
    const QPoint grip(7, bar->Model().ThumbPos() + 5);
    Testing::Press(bar, grip);
    Testing::MoveTo(bar, grip + QPoint(0, 3));
    Testing::Release(bar, grip + QPoint(0, 3));
    ASSERT_NE(Offset() % R, 0);
    expectMarks("the thumb part way through a row", {});
    // Back on the rows, another click moves the outline to the row clicked.
    const QPoint other = over + QPoint(0, 4 * R);
    Testing::MoveTo(page.get(), other);
    const int clicked = kFirst + (other.y() - 48 + Offset()) / R;
    ASSERT_NE(clicked, kFirst + 3);
    Testing::Click(page.get(), other);
    ASSERT_EQ(page->Selected(), clicked);
    expectMarks("another row clicked", {clicked});
}

// A list that fits stands as it always did, with no bar and nothing to scroll; one more row,
// and the bar is there.
TEST_F(MatchListScrollTest, AListThatFitsIsLaidOutAsBeforeAndOnlyALongerOneScrolls) {
    struct Case {
        int rows;
        int selectedIndex;  // -1: none (the first row clicked off)
        bool scrolls;
    };
    const Case cases[] = {
        {9, 0, false}, {9, 8, false}, {15, -1, false}, {1, 0, false}, {10, 0, true}, {16, -1, true},
    };
    const QImage background = Background();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, selected " << c.selectedIndex);
        owner.matches.clear();
        ASSERT_NO_FATAL_FAILURE(Show(c.rows));
        const int sel = c.selectedIndex;
        if (sel != 0) {
            Testing::Click(page.get(), QPoint(100, 60));
            if (sel > 0) Testing::Click(page.get(), page->Rows()[sel].row.ToQRect().center());
        }
        ASSERT_EQ(page->Selected(), sel < 0 ? 0 : kFirst + sel);
        CScrollWnd* bar = page->ScrollBar();
        EXPECT_EQ(bar->isVisible(), c.scrolls);
        const QImage screen = Testing::ScreenImage(page.get());
        const QRect strip(556, 48, CMatchListWnd::kScrollStrip, kBandWithDetails);
        if (!c.scrolls) {
            for (int i = 0; i < c.rows; ++i) {
                const int top = sel < 0 || i <= sel ? 48 + R * i : 516 - R * (c.rows - i);
                EXPECT_EQ(page->Rows()[i].row, (Rect{15, top, 556, top + R})) << i;
            }
            EXPECT_TRUE(Bare(screen, background, strip));
            Testing::Wheel(page.get(), QPoint(100, 60), -1);
            EXPECT_EQ(Offset(), 0);
            EXPECT_EQ(page->Rows()[0].row.top, 48);
        } else {
            EXPECT_NE(screen.pixel(563, 48 + 3), background.pixel(563, 48 + 3)) << "no bar drawn";
            Testing::Wheel(page.get(), QPoint(100, 60), -1);
            EXPECT_EQ(Offset(), std::min(R, MaxOffset()));
        }
        Testing::SaveScreenIfFailed(page.get());
        page.reset();
    }
}

// The demo world's second match item holds more matches than the page shows at once.
class MatchListDemoWorld : public LobbyTest::PlatformLobbyTest {};

TEST_F(MatchListDemoWorld, TheLeagueOfTheDemoWorldScrolls) {
    LobbyTest::AuthOnlyLobbyDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    dlg.SetMsgBoxTarget(&boxes);
    ASSERT_NO_FATAL_FAILURE(LogInTester(dlg));
    dlg.ConnectSignUpSvr();
    ASSERT_TRUE(NetTest::PumpUntil([&] {
        auto client = dlg.Net()->Registry()->GetSignUpClient();
        return client && client->IsConnected();
    }));
    dlg.RequestSignUpLogin();
    ASSERT_TRUE(
        platform.Journal().WaitFor(Peer::Received("signup", MSGSSLOGIN), std::chrono::seconds(5)));
    CRoomWnd* room = dlg.RoomWnd();
    ASSERT_NE(room, nullptr);
    CMatchListWnd* list = room->MatchListPage();
    room->OnEnterRoom(8);
    ASSERT_TRUE(NetTest::PumpUntil([&] {
        return room->CurrentPage() == CRoomWnd::kMatchListPage && list->Rows().size() == 40;
    }));
    EXPECT_EQ(dlg.GetRoomInfo(8).roomname, "周末联赛");
    EXPECT_EQ(list->Selected(), 100101);
    EXPECT_TRUE(list->Layout().Scrolls());
    EXPECT_FALSE(list->ScrollBar()->isHidden());
    EXPECT_GT(list->Layout().contentHeight, 2 * list->Layout().rowBand.Height());

    // The player picks the third match and turns the wheel: its row keeps its outline, the
    // row that came under the pointer is lit; on the bar, none is.
    dlg.setGeometry(0, 0, 1023, 737);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    const QPoint at = list->Rows()[2].row.ToQRect().center();
    Testing::MoveTo(list, at);
    Testing::Click(list, at);
    ASSERT_EQ(list->Selected(), list->Rows()[2].roomId);
    Testing::Wheel(list, at, -1);
    ASSERT_EQ(list->Layout().offset, CMatchListWnd::kRowHeight);
    Marks marks = MarksOnScreen(*list);
    EXPECT_EQ(marks.outlined, std::vector<int>{list->Rows()[2].roomId});
    EXPECT_EQ(marks.lit, std::vector<int>{list->Rows()[3].roomId});
    const QPoint down(7, list->ScrollBar()->height() - 7);
    Testing::MoveTo(list->ScrollBar(), down);
    Testing::Click(list->ScrollBar(), down);
    marks = MarksOnScreen(*list);
    EXPECT_EQ(marks.outlined, std::vector<int>{list->Rows()[2].roomId});
    EXPECT_EQ(marks.lit, std::vector<int>{});
    Testing::SaveScreenIfFailed(list);
    dlg.OnDestroy();
}

}  // namespace
