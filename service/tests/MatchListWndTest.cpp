// The match list page offscreen on the default skin, over a recording owner with a small room
// store: rows and details, the row and big buttons, the selection, the banner and its fetch.
#include <gtest/gtest.h>

#include <QImage>
#include <ctime>

#include "service/tests/MatchListFixture.h"
#include "skin/PicWnd.h"
#include "testing/WindowSystem.h"
#include "util/Color.h"

namespace {

using MatchListTest::kItem;
using MatchListTest::Match;

class MatchListWndTest : public MatchListTest::MatchListPageTest {
  protected:
    static void Click(QWidget* w, QPoint at) {
        Testing::MoveTo(w, at);
        Testing::Click(w, at);
    }
    static QColor PixelAt(QWidget* w, QPoint at) { return Testing::ScreenImage(w).pixelColor(at); }
};

TEST_F(MatchListWndTest, AnEmptyListShowsNoRowsNoDetailsAndOnlyTheBackAndRuleButtons) {
    WriteBanner(kItem, Qt::red);
    auto page = Page({}, &owner);
    ASSERT_EQ(page->size(), QSize(571, 520));
    page->SetGame(kItem);
    page->LoadMatches();
    EXPECT_TRUE(page->Rows().empty());
    EXPECT_EQ(page->Selected(), 0);
    EXPECT_FALSE(page->BannerView()->isVisible());
    for (int id = MATCHBTN_SIGN; id <= MATCHBTN_END; ++id) {
        EXPECT_FALSE(page->Buttons()->IsButtonVisible(id)) << id;
    }
    EXPECT_TRUE(page->Buttons()->IsButtonVisible(MATCHBTN_BACK));
    EXPECT_TRUE(page->Buttons()->IsButtonVisible(MATCHBTN_RULE));
    // Where a first row would be, the background shows.
    const QImage background(QString::fromStdString(home.File("resource/room/bkg_match.png")));
    EXPECT_EQ(PixelAt(page.get(), {200, 60}), background.pixelColor(200, 60));
}

TEST_F(MatchListWndTest, TheSelectedMatchShowsItsDetailsAndTheRowsAfterItSitAtTheBottom) {
    WriteBanner(kItem, QColor(20, 200, 40));
    auto page = Page({Match(101, 1, false), Match(102, 1, true), Match(103, 2, false)}, &owner);
    page->SetGame(kItem);
    page->LoadMatches();
    ASSERT_EQ(page->Rows().size(), 3u);
    // The first match is selected on the first load; a click on the second selects it.
    EXPECT_EQ(page->Selected(), 101);
    Click(page.get(), {100, page->Rows()[1].row.top + 5});
    ASSERT_EQ(page->Selected(), 102);
    const std::vector<MatchListItem>& rows = page->Rows();
    EXPECT_EQ(rows[2].row.bottom, page->height() - 4);
    EXPECT_EQ(page->Layout().detailBox.top, rows[1].row.bottom);
    EXPECT_EQ(page->Layout().detailBox.bottom, rows[2].row.top);
    // Signed up while sign-up is open: the withdraw button alone, at its place.
    const Rect& box = page->Layout().detailBox;
    EXPECT_TRUE(page->Buttons()->IsButtonVisible(MATCHBTN_OUT));
    EXPECT_FALSE(page->Buttons()->IsButtonVisible(MATCHBTN_SIGN));
    EXPECT_EQ(page->Buttons()->GetButtonRect(MATCHBTN_OUT).left, box.right - 185);
    EXPECT_EQ(page->Buttons()->GetButtonRect(MATCHBTN_OUT).top, box.top + 10);
    // The banner inside its frame, 2 pixels in, showing the stored picture.
    const Rect& frame = page->Layout().bannerFrame;
    ASSERT_TRUE(page->BannerView()->isVisible());
    EXPECT_EQ(page->BannerView()->geometry(),
              QRect(frame.left + 2, frame.top + 2, frame.Width() - 4, frame.Height() - 4));
    const QImage shot = Testing::ScreenImage(page.get());
    EXPECT_EQ(shot.pixelColor(frame.left + 20, frame.top + 20), QColor(20, 200, 40));
    // Rows by their parity; the frame in the border colour.
    EXPECT_EQ(shot.pixelColor(rows[0].row.left + 5, rows[0].row.top + 2),
              ToQColor(page->Skin().rowColor));
    EXPECT_EQ(shot.pixelColor(rows[2].row.left + 5, rows[2].row.top + 2),
              ToQColor(page->Skin().rowColor));
    EXPECT_EQ(shot.pixelColor(frame.left + frame.Width() / 2, frame.top),
              ToQColor(page->Skin().borderColor));

    // The selected row clicked again: no details, no banner, the rows close up.
    Click(page.get(), {100, rows[1].row.top + 5});
    EXPECT_EQ(page->Selected(), 0);
    EXPECT_FALSE(page->BannerView()->isVisible());
    EXPECT_FALSE(page->Buttons()->IsButtonVisible(MATCHBTN_OUT));
    EXPECT_EQ(page->Rows()[2].row.top, 48 + 2 * CMatchListWnd::kRowHeight);

    // A selected match that leaves the list gives way to the first.
    Click(page.get(), {100, page->Rows()[2].row.top + 5});
    ASSERT_EQ(page->Selected(), 103);
    owner.matches = {101, 102};
    page->LoadMatches();
    EXPECT_EQ(page->Selected(), 101);
    EXPECT_TRUE(page->Buttons()->IsButtonVisible(MATCHBTN_SIGN));
}

TEST_F(MatchListWndTest, ARowButtonSignsUpOrWithdrawsOnlyWhileSignUpIsOpen) {
    const struct {
        int status;
        bool signedUp;
        bool posts;
    } cases[] = {
        {0, false, false}, {1, false, true}, {1, true, true}, {2, true, false}, {3, false, false}};
    std::vector<RoomInfo> matches;
    for (int i = 0; i < 5; ++i) {
        matches.push_back(Match(200 + i, cases[i].status, cases[i].signedUp));
    }
    auto page = Page(matches, &owner);
    page->SetGame(kItem);
    page->LoadMatches();
    // No selection, so that the rows stay where they are.
    Click(page.get(), {100, page->Rows()[0].row.top + 5});
    ASSERT_EQ(page->Selected(), 0);
    for (int i = 0; i < 5; ++i) {
        owner.leaves.clear();
        const QPoint at = page->Rows()[i].button.ToQRect().center();
        Testing::MoveTo(page.get(), at);
        EXPECT_EQ(page->Rows()[i].mouseState, 2) << i;
        Testing::Press(page.get(), at);
        EXPECT_EQ(page->Rows()[i].mouseState, 3) << i;
        Testing::Release(page.get(), at);
        EXPECT_EQ(page->Rows()[i].mouseState, 2) << i;
        const std::vector<std::pair<int, int>> expected =
            cases[i].posts ? std::vector<std::pair<int, int>>{{200 + i, 4}}
                           : std::vector<std::pair<int, int>>{};
        EXPECT_EQ(owner.leaves, expected) << i;
        EXPECT_EQ(page->Selected(), 0) << "a row button does not select its row";
    }
    // Only a press on the button acts: a release over it after a move does nothing.
    owner.leaves.clear();
    const QPoint at = page->Rows()[1].button.ToQRect().center();
    Testing::MoveTo(page.get(), {5, 5});
    Testing::MoveTo(page.get(), at);
    Testing::Release(page.get(), at);
    EXPECT_TRUE(owner.leaves.empty());
    // The hover goes with the mouse.
    Testing::LeaveAll();
    for (const MatchListItem& row : page->Rows()) EXPECT_EQ(row.mouseState, 0);
}

TEST_F(MatchListWndTest, ThePagesButtonsPostAndOpenTheRulesAndRefreshFollowsTheStore) {
    WriteBanner(kItem, Qt::blue);
    auto page = Page({Match(101, 1, false)}, &owner);
    page->SetGame(kItem);
    page->LoadMatches();
    IBtnGroup* buttons = page->Buttons();
    Click(page.get(), buttons->GetButtonRect(MATCHBTN_SIGN).ToQRect().center());
    EXPECT_EQ(owner.leaves, (std::vector<std::pair<int, int>>{{101, 4}}));
    Click(page.get(), buttons->GetButtonRect(MATCHBTN_BACK).ToQRect().center());
    EXPECT_EQ(owner.roomInfos, 1);
    Click(page.get(), buttons->GetButtonRect(MATCHBTN_RULE).ToQRect().center());
    EXPECT_EQ(owner.links, (std::vector<std::string>{"http://127.0.0.1/rules/match.html"}));

    // The store's sign-up flips: the big button follows without a new layout.
    owner.rooms[101].bsignup = true;
    owner.rooms[101].signups = 4;
    page->RefreshStatus();
    EXPECT_EQ(page->Rows()[0].signups, 4);
    EXPECT_TRUE(buttons->IsButtonVisible(MATCHBTN_OUT));
    EXPECT_FALSE(buttons->IsButtonVisible(MATCHBTN_SIGN));
    owner.rooms[101].status = 2;
    page->RefreshStatus();
    EXPECT_TRUE(buttons->IsButtonVisible(MATCHBTN_START));
    EXPECT_FALSE(buttons->IsButtonVisible(MATCHBTN_OUT));
}

TEST_F(MatchListWndTest, TheSecondPressOfADoubleClickSignsUpOrWithdrawsNoSecondTime) {
    auto page = Page({Match(101, 1, false)}, &owner);
    page->SetGame(kItem);
    page->LoadMatches();
    ASSERT_EQ(page->Selected(), 101);
    IBtnGroup* buttons = page->Buttons();
    const QPoint big = buttons->GetButtonRect(MATCHBTN_SIGN).ToQRect().center();
    const QPoint row = page->Rows()[0].button.ToQRect().center();
    // A near server answers before the second press: by then the button under the pointer is
    // the opposite one, at the same place.
    const struct {
        const char* name;
        QPoint at;
        bool signedUpAfter;
    } cases[] = {
        {"sign up by the big button", big, true},
        {"withdraw by the big button", big, false},
        {"sign up by the row button", row, true},
        {"withdraw by the row button", row, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        owner.leaves.clear();
        Click(page.get(), c.at);
        ASSERT_EQ(owner.leaves, (std::vector<std::pair<int, int>>{{101, 4}}));
        owner.rooms[101].bsignup = c.signedUpAfter;
        page->RefreshStatus();
        ASSERT_EQ(buttons->IsButtonVisible(MATCHBTN_OUT), c.signedUpAfter);
        Testing::ClickAgain(page.get(), c.at);
        EXPECT_EQ(owner.leaves.size(), 1u) << "the double click asked twice";
        EXPECT_EQ(buttons->IsButtonVisible(MATCHBTN_OUT), c.signedUpAfter);
    }
}

TEST_F(MatchListWndTest, AMissingOrUnreadableBannerIsFetchedOnceWhenTheItemOpens) {
    auto page = Page({Match(101, 1, false)}, &owner);
    page->SetGame(kItem);
    ASSERT_EQ(owner.tasks.size(), 1u);
    const DownFileTask& task = owner.tasks[0];
    EXPECT_EQ(task.kind, 0);
    EXPECT_EQ(task.url, "http://127.0.0.1:1/match/7.png");
    EXPECT_EQ(task.folder, home.File("resource/room") + "/..\\match\\");
    EXPECT_EQ(task.fileName, "7.png");
    EXPECT_EQ(task.parameter, kItem);
    EXPECT_FALSE(page->BannerView()->HasPicture());
    // The same item again only clears the rows.
    page->LoadMatches();
    ASSERT_EQ(page->Rows().size(), 1u);
    page->SetGame(kItem);
    EXPECT_TRUE(page->Rows().empty());
    EXPECT_EQ(owner.tasks.size(), 1u);

    // The picture arrives: shown for the listed item, not for another.
    WriteBanner(kItem, Qt::green);
    page->OnBannerStored(8);
    EXPECT_FALSE(page->BannerView()->HasPicture());
    page->OnBannerStored(kItem);
    EXPECT_TRUE(page->BannerView()->HasPicture());

    // An error page stored under the banner's name is fetched again.
    home.Write("resource/match/8.png", "<html>not found</html>");
    page->SetGame(8);
    ASSERT_EQ(owner.tasks.size(), 2u);
    EXPECT_EQ(owner.tasks[1].fileName, "8.png");
    // A picture in place is not.
    page->SetGame(kItem);
    EXPECT_EQ(owner.tasks.size(), 2u);
    EXPECT_TRUE(page->BannerView()->HasPicture());
}

TEST_F(MatchListWndTest, ASkinSwitchTakesTheNewPicturesAndColoursButKeepsTheSize) {
    auto page = Page({Match(101, 1, false)}, &owner);
    page->SetGame(kItem);
    page->LoadMatches();
    const std::string other = home.File("other/room") + "/";
    LobbyTest::WriteFlat(other + "bkg_match.png", 400, 300, QColor(10, 20, 30));
    home.Write("other/room/config.ini", "[matchwnd]\r\nlistbkgcolor=1,2,3\r\n");
    page->ReloadSkin(other);
    EXPECT_EQ(page->size(), QSize(571, 520));
    EXPECT_EQ(page->Skin().rowColor, RGB(1, 2, 3));
    // Without its pictures the buttons draw nothing, and the new background fills the page.
    EXPECT_EQ(PixelAt(page.get(), {560, 10}), QColor(10, 20, 30));
    const Rect row = page->Rows()[0].row;
    EXPECT_EQ(PixelAt(page.get(), {row.left + 5, row.top + 2}), QColor(1, 2, 3));
}

// A page built and filled but never shown holds none of its pictures; shown, it takes the
// strips its rows draw; hidden, it lets them go, and shown again it paints the same.
TEST_F(MatchListWndTest, PicturesAreDecodedWhenThePagePaintsAndLetGoWhenItHides) {
    owner.rooms[101] = Match(101, 1, false);
    owner.rooms[102] = Match(102, 3, false);
    owner.matches = {101, 102};
    CMatchListWnd page(&owner);
    page.BuildControls(home.File("resource/room") + "/", CMatchListWnd::kRowHeight);
    page.SetClock([] { return std::time_t{1700000000}; });
    page.SetGame(kItem);
    page.LoadMatches();
    ASSERT_EQ(page.Rows().size(), 2u);
    EXPECT_FALSE(page.IsBackgroundDecoded());
    EXPECT_EQ(page.DecodedRowStrips(), 0);
    page.show();
    // Between the rows of the rounded corners, whose half-transparent pixels show what the
    // window's off-screen picture held before it painted (unset memory, once it was let go).
    const QRect inside = page.rect().adjusted(0, 8, 0, -8);
    const QImage first = Testing::ScreenImage(&page).copy(inside);
    EXPECT_TRUE(page.IsBackgroundDecoded());
    EXPECT_EQ(page.DecodedRowStrips(), 2);  // sign up, ended
    page.hide();
    EXPECT_FALSE(page.IsBackgroundDecoded());
    EXPECT_EQ(page.DecodedRowStrips(), 0);
    page.show();
    EXPECT_EQ(Testing::ScreenImage(&page).copy(inside), first);
}

TEST_F(MatchListWndTest, WithoutTheMainWindowNothingIsListedPostedOrFetched) {
    owner.rooms[101] = Match(101, 1, false);
    owner.matches = {101};
    auto page = Page({}, nullptr);
    page->SetGame(kItem);
    page->LoadMatches();
    EXPECT_TRUE(page->Rows().empty());
    Click(page.get(), page->Buttons()->GetButtonRect(MATCHBTN_BACK).ToQRect().center());
    Click(page.get(), page->Buttons()->GetButtonRect(MATCHBTN_RULE).ToQRect().center());
    EXPECT_TRUE(owner.tasks.empty());
    EXPECT_EQ(owner.roomInfos, 0);
    EXPECT_TRUE(owner.links.empty());
}

}  // namespace
