/*
 * Drives a real account list window with mouse and focus events, then checks what its owner is
 * told, which names stay listed and which pixels are drawn. Each test writes a skin, builds the
 * list from it, and only then adds names and shows the window. A click is matched against the line
 * and button rectangles, and its outcome reaches the recording owner as a message. Pixel checks
 * read the window's screen image, so they depend on the list being visible and on where the
 * pointer was last put.
 */
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <memory>
#include <string>
#include <vector>

#include "account/UserNameDlg.h"
#include "account/tests/LoginFixture.h"
#include "account/tests/WindowInput.h"
#include "testing/WindowSystem.h"

namespace AccountTest {
namespace {

class UserNameDlgTest : public AccountHome {
  protected:
    // The skin files must be on disk before BuildControls is given their folder. With withDelete
    // false the skin is written without a delete image, which leaves the lines without a button.
    void Build(bool withDelete = true) {
        WriteLoginSkin(home, "flat", colours, withDelete);
        list = std::make_unique<CUserNameDlg>(&owner);
        // The lambda reads the fixture's now at each call, so a test moves the dialog's clock by
        // changing that member.
        list->SetClock([this] { return now; });
        list->BuildControls(home.File("flat") + "/login\\");
    }
    void Fill(const std::vector<std::string>& names) {
        for (const std::string& name : names) list->AddName(name);
        list->show();
    }
    void Click(QPoint at) { AccountTest::ClickAt(list.get(), at); }
    // Reads the list's own lines in display order, so it also shows the state in the middle of an
    // owner call.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const UserNameEntry& line : list->Lines().Lines()) names.push_back(line.account);
        return names;
    }
    // Takes a new screen image on each call, so a check after a mouse move or a skin switch sees
    // the current drawing.
    QColor At(int x, int y) const { return Testing::ScreenImage(list.get()).pixelColor(x, y); }

    LoginColours colours;
    OwnerRecorder owner;
    // Declared after owner and so destroyed before it: the dialog was given the owner's address.
    std::unique_ptr<CUserNameDlg> list;
    int64_t now = 1700000000000;
};

TEST_F(UserNameDlgTest, OneAccountIs180By25AndDeletingItHidesTheList) {
    Build();
    EXPECT_EQ(list->size(), QSize(180, 25));
    Fill({"abc"});
    EXPECT_EQ(list->size(), QSize(180, 25));
    // A 12 by 12 button ends at x 172 and is centred in the 20 pixel line from y 2: 2 + (20 - 12)
    // / 2 = 6.
    EXPECT_EQ(list->Lines().Lines()[0].deleteRect, (Rect{160, 6, 172, 18}));
    // The owner is told while the line is still listed.
    std::vector<std::string> listedDuringCall;
    // Names are copied inside the call, because after the click the list is already empty and the
    // order of telling and removing could no longer be seen.
    owner.onMessage = [&](const OwnerRecorder::Msg&) { listedDuringCall = Names(); };
    Click(QPoint(165, 12));
    ASSERT_EQ(owner.msgs.size(), 1u);
    EXPECT_EQ(owner.msgs[0].id, WM_ACCOUNTLIST_NOTIFY);
    EXPECT_EQ(owner.msgs[0].wParam, static_cast<WPARAM>(CUserNameDlg::kDeleted));
    EXPECT_EQ(owner.msgs[0].account, "abc");
    EXPECT_EQ(listedDuringCall, std::vector<std::string>{"abc"});
    EXPECT_TRUE(Names().empty());
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(list->size(), QSize(180, 25));
}

// Three lines take 3 * 20 + 5 = 65 pixels, and two take 45. Removing a line lays the others out
// again with their buttons ending at 167 instead of 172, and the window stays open because lines
// are left.
TEST_F(UserNameDlgTest, DeletingTheMiddleOfThreeKeepsTheListOpenWithButtonsAt167) {
    Build();
    Fill({"abc", "abd", "xyz"});
    EXPECT_EQ(list->height(), 65);
    Click(QPoint(165, 32));
    ASSERT_EQ(owner.msgs.size(), 1u);
    EXPECT_EQ(owner.msgs[0].wParam, static_cast<WPARAM>(CUserNameDlg::kDeleted));
    EXPECT_EQ(owner.msgs[0].account, "abd");
    EXPECT_EQ(Names(), (std::vector<std::string>{"abc", "xyz"}));
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->height(), 45);
    for (const UserNameEntry& line : list->Lines().Lines()) EXPECT_EQ(line.deleteRect.right, 167);
    EXPECT_EQ(list->Lines().Lines()[1].lineRect.top, 22);
    // The old button place at the right edge is now outside the button: a click there chooses.
    Click(QPoint(169, 32));
    ASSERT_EQ(owner.msgs.size(), 2u);
    EXPECT_EQ(owner.msgs[1].wParam, static_cast<WPARAM>(CUserNameDlg::kChosen));
    EXPECT_EQ(owner.msgs[1].account, "xyz");
    EXPECT_FALSE(list->isVisible());
}

TEST_F(UserNameDlgTest, DrawsTheDeleteButtonOnlyOnTheLineUnderTheMouseByItsState) {
    Build();
    Fill({"abc", "abd"});
    const QColor background = Colour(colours.listBackground);
    const QColor hover = Colour(colours.listHover);
    struct Step {
        const char* what;
        QEvent::Type type;
        QPoint at;
        QColor line0Button, line0Fill, line1Button;
    };
    // The steps build on each other: one list is used throughout, and the pointer and the button
    // stay as the step before left them. Frame 0 of the delete image is drawn for a line under the
    // mouse, frame 1 for the mouse on the button, and frame 2 while it is pressed there.
    const Step steps[] = {
        {"nothing under the mouse",
         QEvent::MouseMove,
         {90, 43},  // the bottom margin, below both lines
         background,
         background,
         background},
        {"over line 0", QEvent::MouseMove, {60, 10}, colours.deleteButton[0], hover, background},
        {"over its button",
         QEvent::MouseMove,
         {165, 12},
         colours.deleteButton[1],
         hover,
         background},
        {"pressed on its button",
         QEvent::MouseButtonPress,
         {165, 12},
         colours.deleteButton[2],
         hover,
         background},
        {"over line 1",
         QEvent::MouseMove,
         {60, 30},
         background,
         background,
         colours.deleteButton[0]},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.type == QEvent::MouseButtonPress) {
            // Only a press, with no release: a full click here would delete the line, and the next
            // step needs both lines.
            Testing::Press(list.get(), step.at);
        } else {
            Testing::MoveTo(list.get(), step.at);
        }
        const QImage image = Testing::ScreenImage(list.get());
        EXPECT_EQ(image.pixelColor(166, 12), step.line0Button);
        EXPECT_EQ(image.pixelColor(100, 12), step.line0Fill);
        EXPECT_EQ(image.pixelColor(166, 32), step.line1Button);
        Testing::SaveScreenIfFailed(list.get());
    }
    // The border colour around the round rectangle.
    EXPECT_EQ(At(90, 0), Colour(colours.listBorder));
    // The edges are sampled away from the corners, where the rounding would decide the colour.
    EXPECT_EQ(At(0, 20), Colour(colours.listBorder));
    // The button let go where it chooses nothing, so that the next test starts with none held.
    Testing::Release(list.get(), {90, 43});
}

TEST_F(UserNameDlgTest, AClickInTheBottomMarginChoosesNothingAndCloses) {
    Build();
    Fill({"abc", "abd", "xyz"});
    // The third line ends at y 62 and the window at 65, so y 63 is inside the window but on no
    // line.
    Click(QPoint(90, 63));
    EXPECT_TRUE(owner.msgs.empty());
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(Names().size(), 3u);
}

TEST_F(UserNameDlgTest, WithoutADeleteImageAccountsCanBeChosenButNotDeleted) {
    Build(false);
    Fill({"abc"});
    EXPECT_TRUE(list->Lines().Lines()[0].deleteRect.IsEmpty());
    // The pointer comes from beside the place: the window system delivers no move to where the
    // pointer already is, as the last test may have left it.
    Testing::MoveTo(list.get(), QPoint(164, 11));
    Testing::MoveTo(list.get(), QPoint(165, 12));
    EXPECT_EQ(list->Lines().Lines()[0].hoverState, CUserNameList::kOverLine);
    // The same place deletes when the skin has a delete image; here it belongs to the line and
    // chooses the account.
    Click(QPoint(165, 12));
    ASSERT_EQ(owner.msgs.size(), 1u);
    EXPECT_EQ(owner.msgs[0].wParam, static_cast<WPARAM>(CUserNameDlg::kChosen));
    EXPECT_EQ(Names(), std::vector<std::string>{"abc"});
}

TEST_F(UserNameDlgTest, LosingTheFocusHidesTheListAndNotesTheTime) {
    Build();
    QWidget other;
    other.show();
    Fill({"abc"});
    list->activateWindow();
    // The list must really hold the focus first, or activating the other window would take nothing
    // from it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(list.get()));
    EXPECT_EQ(list->HideTimeMs(), 0);
    // Moves the clock after the list is shown, so the noted time can only match if it is read when
    // the list hides.
    now += 42;
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }, 5000));
    EXPECT_EQ(list->HideTimeMs(), now);
    EXPECT_TRUE(owner.msgs.empty());
}

TEST_F(UserNameDlgTest, ASkinSwitchChangesImagesAndColoursButNoPlace) {
    Build();
    Fill({"abc"});
    const Rect before = list->Lines().Lines()[0].deleteRect;
    LoginColours second;
    second.listBackground = "10,200,10";
    second.deleteButton = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    // Writes the whole skin first; the 16 by 16 strip then goes to the delete image's path in it.
    // Laid out anew, such a button would be {156, 4, 172, 20} instead of {160, 6, 172, 18}.
    WriteLoginSkin(home, "second", second);
    // A bigger delete image in the new skin does not move the button.
    WriteStripFile(home.File("second") + "/login/btn_delete.png", 16, 16, 4, 1,
                   second.deleteButton);
    list->ReloadSkin(home.File("second") + "/login\\");
    EXPECT_EQ(list->Lines().Lines()[0].deleteRect, before);
    EXPECT_EQ(At(90, 15), Colour(second.listBackground));
    // The button is drawn only on the line under the mouse, so the pointer must be on the line
    // before the new image's first frame can be sampled.
    Testing::MoveTo(list.get(), QPoint(60, 10));
    EXPECT_EQ(At(166, 12), second.deleteButton[0]);
}

}  // namespace
}  // namespace AccountTest
