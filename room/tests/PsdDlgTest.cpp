// The table password prompt: the form checks and their notices, what reaches the main window,
// typing limits, and a prompt that always opens empty.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <memory>

#include "platform/WindowMessage.h"
#include "room/PsdDlg.h"
#include "room/tests/RoomOwnerRecorder.h"
#include "room/tests/RoomSkin.h"
#include "skin/tests/Pixels.h"
#include "testing/WindowSystem.h"

namespace {

// The main window as the prompt sees it: the receiver of WM_LOBBY_SEATPSD.
class SeatPsdReceiver : public QWidget, public Platform::IMsgReceiver {
  public:
    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM lParam) override {
        // A request counts only when lParam is 0; one posted with another value leaves sent empty
        // and fails the tests that expect it. The SeatRequest behind wParam is copied during the
        // call, so the tests can read it afterwards.
        if (id == WM_LOBBY_SEATPSD && lParam == 0) {
            sent.push_back(*reinterpret_cast<const SeatRequest*>(wParam));
        }
        return 0;
    }
    std::vector<SeatRequest> sent;
};

class PsdDlgTest : public ::testing::Test {
  protected:
    // The pictures and the ini file must exist before BuildControls is given the folder. The close
    // button's strip goes into the common folder beside the prompt's own.
    void SetUp() override {
        skin.Strip("bkg.png", 360, 180, 1, {QColor(30, 60, 90)});
        skin.Strip("../common/btn_cls.png", 16, 16, 4, RoomTest::StateColours(200));
        skin.Strip("btn_ok.png", 70, 26, 4, RoomTest::StateColours(220));
        skin.Strip("btn_cancel.png", 70, 26, 4, RoomTest::StateColours(120));
        skin.Ini("[config]\r\nedittextcolor=1,2,3\r\neditbkgcolor=250,251,252\r\n");
        dlg = std::make_unique<CPsdDlg>(&owner, &main);
        dlg->BuildControls(skin.Path());
    }
    void TearDown() override { Testing::SaveScreenIfFailed(dlg.get()); }
    void Open(int room, int table, int seat, bool watch) {
        // The seat is set before the prompt is shown, since a submitted request takes its room,
        // table, seat and watch flag from here. Waiting for exposure lets the clicks and keys that
        // follow meet a window already on the screen.
        dlg->SetPendingSeat(room, table, seat, watch);
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    }
    // Typed into the emptied field, as the player's keyboard gives it.
    void Type(const QString& text) { Testing::ReplaceText(dlg->Edit(), text); }
    void ClickButton(int id) {
        Testing::Click(dlg.get(), dlg->Buttons()->GetButtonRect(id).ToQRect().center());
    }

    RoomTest::SkinFolder skin{"psd"};
    RoomTest::RoomOwnerRecorder owner;
    SeatPsdReceiver main;
    // Destroyed before owner and main, to which it holds pointers.
    std::unique_ptr<CPsdDlg> dlg;
};

TEST_F(PsdDlgTest, BuildsToItsPicture) {
    // One pixel more each way than the 360 x 180 background.
    EXPECT_EQ(dlg->size(), QSize(361, 181));
    EXPECT_EQ(dlg->Edit()->geometry(), QRect(85, 78, 180, 20));
    EXPECT_EQ(dlg->Edit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dlg->Edit()->palette().color(QPalette::Text), QColor(1, 2, 3));
    EXPECT_EQ(dlg->Edit()->palette().color(QPalette::Base), QColor(250, 251, 252));
    // Button 1002 takes its size from the btn_ok.png strip: 140 - 70 = 70 wide and 161 - 135 = 26
    // high.
    EXPECT_EQ(dlg->Buttons()->GetButtonRect(1002), (Rect{70, 135, 140, 161}));
}

TEST_F(PsdDlgTest, ASkinSwitchKeepsTheSizeAndTakesTheNewColours) {
    RoomTest::SkinFolder other{"psd"};
    // A smaller background than the first, so a prompt that resized itself to the new skin would
    // be caught by the size check.
    other.Strip("bkg.png", 200, 100, 1, {QColor(0, 0, 0)});
    other.Ini("[config]\r\nedittextcolor=7,8,9\r\neditbkgcolor=10,11,12\r\n");
    dlg->ReloadSkin(other.Path());
    EXPECT_EQ(dlg->size(), QSize(361, 181));
    EXPECT_EQ(dlg->Edit()->palette().color(QPalette::Text), QColor(7, 8, 9));
    EXPECT_EQ(dlg->Edit()->palette().color(QPalette::Base), QColor(10, 11, 12));
}

TEST_F(PsdDlgTest, PasswordForms) {
    // The accepted forms sit on both ends of the allowed length, 6 and 16 characters. "密" alone
    // breaks both rules and so shows which notice wins.
    const struct {
        const char* typed;
        const char* notice;  // null: sent
    } cases[] = {
        {"abcde", "密码少于6个字符，请重新输入！"},
        {"", "密码少于6个字符，请重新输入！"},
        {"密abcde", "密码中有中文，请重新输入！"},  // the character test comes first
        {"密", "密码中有中文，请重新输入！"},
        {"abcdef", nullptr},
        {"0123456789abcdef", nullptr},
    };
    for (const auto& c : cases) {
        // Both records are emptied for each case, so the counts below belong to this password
        // alone.
        owner.boxes.clear();
        main.sent.clear();
        Open(9, 4, 2, true);
        Type(QString::fromUtf8(c.typed));
        ClickButton(1002);
        if (c.notice == nullptr) {
            ASSERT_EQ(main.sent.size(), 1u) << c.typed;
            EXPECT_EQ(main.sent[0].password, c.typed);
            EXPECT_TRUE(owner.boxes.empty()) << c.typed;
            EXPECT_FALSE(dlg->isVisible()) << c.typed;
            // Opened for room 9, so 0 shows that sending dropped the pending seat.
            EXPECT_EQ(dlg->Pending().room, 0);  // cleared right after
            continue;
        }
        EXPECT_TRUE(main.sent.empty()) << c.typed;
        ASSERT_EQ(owner.boxes.size(), 1u) << c.typed;
        EXPECT_EQ(owner.boxes[0].text, c.notice);
        EXPECT_EQ(owner.boxes[0].code, MsgBoxCode::Notice);
        EXPECT_EQ(owner.boxes[0].face, 0);
        EXPECT_EQ(owner.boxes[0].buttons, MsgBoxButtons::Ok);
        // The prompt stays open with its text.
        EXPECT_TRUE(dlg->isVisible()) << c.typed;
        // A refused password is kept for the player to correct; only the next case's typing
        // replaces it.
        EXPECT_EQ(dlg->Edit()->text(), QString::fromUtf8(c.typed));
    }
}

// Room, table and seat have different numbers, so two fields swapped on the way would be noticed,
// and both values of watch are sent.
TEST_F(PsdDlgTest, TheRequestKeepsRoomTableSeatAndWatch) {
    for (bool watch : {true, false}) {
        main.sent.clear();
        Open(31, 7, 3, watch);
        Type("secret1");
        Testing::Key(dlg->Edit(), Qt::Key_Return);  // Enter is OK
        ASSERT_EQ(main.sent.size(), 1u);
        const SeatRequest& r = main.sent[0];
        EXPECT_EQ(r.room, 31);
        EXPECT_EQ(r.table, 7);
        EXPECT_EQ(r.seat, 3);
        EXPECT_EQ(r.watch, watch);
        EXPECT_EQ(r.password, "secret1");
    }
}

TEST_F(PsdDlgTest, ASeventeenthCharacterIsNotTyped) {
    Open(1, 0, 0, false);
    // Seventeen characters are typed; the final X is dropped while the sixteen before it stay.
    Type("0123456789abcdefX");
    EXPECT_EQ(dlg->Edit()->text(), QString("0123456789abcdef"));
}

TEST_F(PsdDlgTest, CancelSendsNothingAndTheNextOpeningIsEmpty) {
    // 0 is no button but stands for the Esc key, which has to behave like buttons 1003 and 1001.
    for (int button : {1003, 1001, 0}) {
        Open(5, 1, 1, false);
        Type("typed123");
        if (button == 0) {
            Testing::Key(dlg->Edit(), Qt::Key_Escape);
        } else {
            ClickButton(button);
        }
        EXPECT_FALSE(dlg->isVisible()) << button;
        // The record is not emptied between rounds, so this covers the earlier ways of closing as
        // well.
        EXPECT_TRUE(main.sent.empty()) << button;
        EXPECT_EQ(dlg->Pending().room, 0);
        // Opened for the same seat as before, so the field has to be empty even when the request
        // is unchanged.
        Open(5, 1, 1, false);
        EXPECT_TRUE(dlg->Edit()->text().isEmpty()) << button;
        dlg->hide();
    }
    // Hidden from outside (the room page left), the prompt forgets the text and the request.
    Open(5, 1, 1, true);
    Type("typed123");
    dlg->hide();
    EXPECT_EQ(dlg->Pending().room, 0);
    Open(6, 2, 2, false);
    EXPECT_TRUE(dlg->Edit()->text().isEmpty());
    // The new room 6 rather than the forgotten 5: clearing on hide must not reach into the next
    // opening.
    EXPECT_EQ(dlg->Pending().room, 6);
}

}  // namespace
