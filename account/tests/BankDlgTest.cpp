// The game window's bank dialog, in game windows of the test game beside the main window
// offscreen, with the lobby link and two rooms' game links up to loopback peers: its shape, the
// module's ShowBank, the drag band and keys, the refusals and the take-out on the room's own
// link, and the bank gold the main window hands it.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "account/BankDlg.h"
#include "account/tests/SettingsFixture.h"
#include "protocol/CommonBodies.h"
#include "protocol/MsgIds.h"
#include "testing/LogCapture.h"
#include "testing/WindowSystem.h"
#include "testing/peer/AnswerBodies.h"
#include "testing/peer/FrameCutter.h"

namespace {

using SettingsTest::LinkedSettingsFixture;
using SettingsTest::TestGameSkin;

// The salted digest of the password 888888, which the request carries in its place; the log is
// searched for both.
constexpr char kDigest888888[] = "55E965CDE7A21F347ABE8622CCB2C115";

// Counts the drags the dialog starts instead of starting them.
class ProbeBankDlg : public CBankDlg {
  public:
    void StartDrag() override { ++drags; }
    int drags = 0;
};

class BankDlgTest : public LinkedSettingsFixture {
  protected:
    void SetUp() override {
        LinkedSettingsFixture::SetUp();
        // Set before a game window is opened, so that a refusal comes from the case under test and
        // a new dialog starts with 5000 in the bank.
        dlg.SetSafePasswordFlag(true);
        dlg.Self().value.value4 = 5000;
    }
    // The room's game window, shown, with its bank dialog shown by the module.
    CBankDlg* OpenBank(int roomId) {
        CGameDlg* game = OpenGame(roomId);
        game->show();
        Command(game, "bank 1");
        return game->BankDlg();
    }
    // ASSERT_NE needs a function returning void and leaves only this helper when it fails, not the
    // test that called it.
    static void Command(CGameDlg* game, const std::string& text) {
        ASSERT_NE(game->GameWnd(), nullptr);
        game->GameWnd()->OnGameMsg(static_cast<int32_t>(text.size()), text.data());
    }
    // The field's own limits still apply to the text, which the amount test relies on.
    static void Type(QLineEdit* edit, const std::string& text) {
        Testing::ReplaceText(edit, QString::fromStdString(text));
    }
    // The pixels of the area within 40 of the colour in each channel.
    static int PixelsNear(const QImage& image, const QRect& area, const QColor& colour) {
        int n = 0;
        // bottom() and right() of a QRect are its last row and column, hence the <=. The limit of
        // 40 is exclusive: for a red of 200, the values 161 to 239 count.
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                n += std::abs(c.red() - colour.red()) < 40 &&
                             std::abs(c.green() - colour.green()) < 40 &&
                             std::abs(c.blue() - colour.blue()) < 40
                         ? 1
                         : 0;
            }
        }
        return n;
    }
    // The body expected on the wire, built with the protocol's own writer. Direction 1 takes gold
    // out; a deposit has 0.
    static NetTest::Bytes TakeOutBody(int amount) {
        BankInOutReq req{};
        req.areaId = kAreaId;
        req.userNumber = kUser;
        req.digest = kDigest888888;
        req.direction = 1;
        req.amount = amount;
        return NetTest::Encode(WriteBankInOutReq, req);
    }
};

TEST_F(BankDlgTest, TheModuleShowsItCentredOnePixelLargerThanItsPicture) {
    CGameDlg* game = OpenGame(kRooms[0]);
    // The dialog exists, hidden, as soon as the game window does, and already has the main
    // window's bank gold.
    CBankDlg* bank = game->BankDlg();
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->RoomId(), kRooms[0]);
    EXPECT_FALSE(bank->isVisible());
    EXPECT_EQ(bank->size(), ImageSize("bankdlg.png") + QSize(1, 1));
    // The tolerance is a little more than one step of 1/255, about 0.0039, so an opacity rounded
    // to eight bits still passes.
    EXPECT_NEAR(bank->windowOpacity(), 225.0 / 255.0, 0.005);
    EXPECT_EQ(bank->BankGoldText().text, "5000");
    game->show();
    Command(game, "bank 1");
    EXPECT_TRUE(bank->isVisible());
    // Centring in whole pixels may round by one when the sizes differ by an odd number.
    EXPECT_LE((bank->geometry().center() - game->geometry().center()).manhattanLength(), 1);
    // The bank gold is drawn in its colour inside its rectangle.
    const QImage picture = Testing::ScreenImage(bank);
    EXPECT_EQ(bank->BankGoldText().colour, RGB(200, 60, 30));
    EXPECT_GT(PixelsNear(picture, bank->BankGoldText().rect.ToQRect(), QColor(200, 60, 30)), 0);
    // The same colour must be missing elsewhere on the dialog, or the count above could come from
    // the background picture.
    EXPECT_EQ(PixelsNear(picture, QRect(20, 140, 60, 16), QColor(200, 60, 30)), 0);
    Testing::SaveScreenIfFailed(bank);
    Command(game, "bank 0");
    EXPECT_FALSE(bank->isVisible());
    // Shown again first, since hiding the game window proves nothing while the dialog is hidden
    // already.
    Command(game, "bank 1");
    game->hide();
    EXPECT_FALSE(bank->isVisible());
}

TEST_F(BankDlgTest, DragsOnlyFromTheTopBandAndNoKeyClosesIt) {
    ProbeBankDlg bank;
    bank.BuildControls(TestGameSkin(), kRooms[0]);
    bank.show();
    const struct {
        int y;
        // The band reaches down to and including y 50: a press there starts one drag, a press at
        // 51 none.
        int drags;
    } presses[] = {{0, 1}, {50, 1}, {51, 0}, {180, 0}};
    for (const auto& p : presses) {
        bank.drags = 0;
        Testing::Press(&bank, QPoint(8, p.y));
        Testing::Release(&bank, QPoint(8, p.y));
        EXPECT_EQ(bank.drags, p.drags) << p.y;
    }
    Type(bank.AmountEdit(), "12");
    // The keys in the amount field, then with no field focused (the dialog's own).
    for (const bool inField : {true, false}) {
        if (!inField) bank.AmountEdit()->clearFocus();
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            Testing::Key(&bank, key);
            EXPECT_TRUE(bank.isVisible()) << key << " " << inField;
        }
    }
    EXPECT_EQ(bank.AmountEdit()->text(), "12");
    // With an amount and no password, a key that worked as the OK button would have brought up a
    // notice, so no box means that none did.
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(BankDlgTest, TheAmountTakesTenDigitsAndTheAllButtonTheBankGold) {
    CBankDlg* bank = OpenBank(kRooms[0]);
    Type(bank->AmountEdit(), "12345678901");
    EXPECT_EQ(bank->AmountEdit()->text(), "1234567890");
    // Characters that are no digits drop out one by one and the rest goes on: "12a-3" becomes 123,
    // not 12.
    Type(bank->AmountEdit(), "12a-3");
    EXPECT_EQ(bank->AmountEdit()->text(), "123");
    Type(bank->PasswordEdit(), "abcdefghijklmnopqrs");
    EXPECT_EQ(bank->PasswordEdit()->text(), "abcdefghijklmnop");
    // Replaces the 123 typed before instead of adding to it, and unlike the OK button leaves the
    // dialog open.
    ClickButton(bank, bank->Buttons(), CBankDlg::kAllBtn);
    EXPECT_EQ(bank->AmountEdit()->text(), "5000");
    EXPECT_TRUE(bank->isVisible());
}

TEST_F(BankDlgTest, RefusalsHideItKeepTheTextsAndSendNothing) {
    CBankDlg* bank = OpenBank(kRooms[0]);
    // Each case breaks one condition and keeps the others valid, so the box must name that very
    // rule. 5001 is one above the bank gold, and ten nines go beyond 32 bits and must still be
    // refused as too much.
    const struct {
        const char* what;
        bool safe;
        const char* amount;
        const char* password;
        MsgBoxCode code;
        const char* text;
    } cases[] = {
        {"no safe password", false, "100", "888888", MsgBoxCode::SetSafePassword,
         "请先设置安全密码"},
        {"no amount", true, "", "888888", MsgBoxCode::Notice, "请输入要取出的金币数。"},
        {"no password", true, "100", "", MsgBoxCode::Notice, "请输入银行密码。"},
        {"over the bank gold", true, "5001", "888888", MsgBoxCode::Notice,
         "取出金币超出银行最大金币(5000)，请重新输入。"},
        {"ten nines", true, "9999999999", "888888", MsgBoxCode::Notice,
         "取出金币超出银行最大金币(5000)，请重新输入。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each case so that the count of one below covers this press alone. The dialog
        // needs showing again too, because the refusal before has hidden it.
        boxes.boxes.clear();
        dlg.SetSafePasswordFlag(c.safe);
        bank->show();
        Type(bank->AmountEdit(), c.amount);
        Type(bank->PasswordEdit(), c.password);
        ClickButton(bank, bank->Buttons(), CBankDlg::kOkBtn);
        EXPECT_FALSE(bank->isVisible());
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].code, c.code);
        EXPECT_EQ(boxes.boxes[0].face, 0);
        EXPECT_EQ(boxes.boxes[0].text, c.text);
        EXPECT_EQ(bank->AmountEdit()->text().toStdString(), c.amount);
        EXPECT_EQ(bank->PasswordEdit()->text().toStdString(), c.password);
    }
    for (const Testing::CTcpPeer* peer : {&lobby, &rooms[0], &rooms[1]}) {
        EXPECT_TRUE(Received(*peer, MSGBANKINOUT).empty());
    }
}

TEST_F(BankDlgTest, ATakeOutGoesOnTheRoomsOwnGameLinkOnly) {
    LobbyTest::LogCapture log(home.Path());
    // A marker that must turn up in the captured texts below. Without it the search for the
    // password would also pass on a log that captured nothing.
    Log("the game bank's take-out starts", LOG_INFO);
    // The second room is used, so a dialog that simply took the first game link would fail.
    CBankDlg* bank = OpenBank(kRooms[1]);
    Type(bank->AmountEdit(), "700");
    Type(bank->PasswordEdit(), "888888");
    ClickButton(bank, bank->Buttons(), CBankDlg::kOkBtn);
    EXPECT_FALSE(bank->isVisible());
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(bank->AmountEdit()->text(), "");
    EXPECT_EQ(bank->PasswordEdit()->text(), "");
    // The request reaches the peer through the event loop, so it has to be waited for before the
    // received frames are read.
    ASSERT_TRUE(WaitFor(rooms[1], MSGBANKINOUT));
    const auto sent = Received(rooms[1], MSGBANKINOUT);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, TakeOutBody(700));
    EXPECT_TRUE(Received(rooms[0], MSGBANKINOUT).empty());
    EXPECT_TRUE(Received(lobby, MSGBANKINOUT).empty());
    // The game server's fresh values on that link bring the dialog's bank gold up to date.
    const int values[7] = {0, 0, 700, 4300, 0, 0, 0};
    rooms[1].Send(0,
                  Peer::EncodeFrame(MSGPLAYERVALUE, Peer::PlayerValueBody(kAreaId, kUser, values)));
    // The dialog was hidden by the OK button, and its text must follow the new values all the
    // same.
    ASSERT_TRUE(NetTest::PumpUntil([&] { return bank->BankGoldText().text == "4300"; }));
    // Neither the password nor its digest reached the log.
    const std::vector<std::string> texts = log.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "the game bank's take-out starts"),
              texts.end());
    for (const std::string& text : texts) {
        EXPECT_EQ(text.find("888888"), std::string::npos) << text;
        EXPECT_EQ(text.find(kDigest888888), std::string::npos) << text;
    }
}

TEST_F(BankDlgTest, PlayerValuesReachTheBankDialogOfEveryGameWindow) {
    CBankDlg* first = OpenBank(kRooms[0]);
    // This dialog is never shown, yet must be brought up to date like the open one.
    CBankDlg* second = OpenGame(kRooms[1])->BankDlg();
    PlayerValueInfo values{};
    // Differs from value4, so a dialog that showed the wrong field would be noticed.
    values.value3 = 10;
    values.value4 = 123456;
    dlg.SetBankValues(values);
    EXPECT_EQ(first->BankGoldText().text, "123456");
    EXPECT_EQ(second->BankGoldText().text, "123456");
}

}  // namespace
