// The room settings dialog over a real settings file: what it loads for members and others,
// the invitation pair, cancel, the refused passwords, the limit edits and what a save writes.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>

#include "room/RoomSetDlg.h"
#include "room/RoomSettings.h"
#include "room/tests/RoomOwnerRecorder.h"
#include "room/tests/RoomSkin.h"
#include "room/tests/RoomWindowInput.h"
#include "skin/BtnGoup.h"
#include "skin/ICheckGroup.h"
#include "skin/tests/Pixels.h"
#include "testing/ProgramDir.h"
#include "testing/WindowSystem.h"
#include "util/SkinIni.h"

namespace {

// Drives a CRoomSetDlg with clicks and keys sent through the window system, then compares its
// controls, the INI file under home and what the recording owner was told. SetUp writes the skin,
// gives the owner the settings path and builds the dialog, but neither loads settings nor shows
// it. Tests that need stored values write them with Saved and call LoadSettings; those that click
// call Open first. The dialog takes the member flag and the settings path from the owner, so a
// test sets owner.vip before a load and owner.userSet before a load or a save.
class RoomSetDlgTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The pictures and config.ini have to be on disk before BuildControls gets the folder. The
        // "../common" names leave the "room" folder but stay inside the same temporary root.
        skin.Strip("setdlg.png", 500, 310, 1, {QColor(40, 50, 60)});
        skin.Strip("../common/check.png", 15, 15, 8, {QColor(0, 0, 0), QColor(255, 255, 255)});
        skin.Strip("../common/btn_cls.png", 20, 20, 4, RoomTest::StateColours(200));
        skin.Strip("btn_ok.png", 80, 28, 4, RoomTest::StateColours(200));
        skin.Strip("btn_cancel.png", 80, 28, 4, RoomTest::StateColours(100));
        skin.Ini(
            "[roomset]\r\nchecktextcolor=1,1,1\r\nedittextcolor=9,8,7\r\neditbkgcolor=250,240,"
            "230\r\n");
        owner.userSet = File();
        dlg = std::make_unique<CRoomSetDlg>(&owner);
        dlg->BuildControls(skin.Path());
    }
    // Runs while dlg still exists: gtest destroys the fixture's members after TearDown.
    void TearDown() override { Testing::SaveScreenIfFailed(dlg.get()); }
    // A failed ASSERT here returns from Open alone, and the calling test goes on. The same holds
    // for Saved.
    void Open() {
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    }
    void ClickButton(int id) { RoomTest::ClickButton(dlg.get(), id); }
    // Goes through the mouse rather than SetCheck, so a disabled item ignores it and the dialog's
    // own reaction to a click runs too.
    void ClickCheck(int id) {
        Testing::Click(dlg.get(), Checks().GetItemRect(id).ToQRect().center());
    }
    std::string File() const { return home.File("UserSet/bob.ini"); }
    void Saved(const RoomSettings& s) { ASSERT_TRUE(WriteRoomSettings(File(), s)); }
    ICheckGroup& Checks() { return *dlg->CheckGroup(); }

    // The order of the members matters. keys and userSetFolder use home while they are
    // constructed, and dlg comes last so that it is destroyed before the owner it was given a
    // pointer to.
    LobbyTest::ProgramDir home;
    // The key that protects the stored password is made in this folder on first use, so the test
    // needs no key from the user's own environment.
    RoomTest::ScopedEnv keys{"LOBBY_PROTECT_DIR", home.File("keys")};
    // The main window makes the folder at login.
    bool userSetFolder = std::filesystem::create_directories(home.File("UserSet"));
    RoomTest::SkinFolder skin{"room"};
    RoomTest::RoomOwnerRecorder owner;
    std::unique_ptr<CRoomSetDlg> dlg;
};

RoomSettings Everything() {
    RoomSettings s;
    s.password = "table123";
    s.withVip = true;
    s.psd = true;
    s.flagNet = true;
    s.net = 40;
    // The limit is off but keeps a value, to show that the switch and the number are loaded
    // independently.
    s.flagGold = false;
    s.gold = 1000;
    s.flagScore = true;
    s.score = 7;
    s.sameIp = true;
    // 1 refuses invitations, 0 accepts them and 2 means that neither is chosen.
    s.invite = 1;
    return s;
}

TEST_F(RoomSetDlgTest, BuildsToItsPicture) {
    // One pixel more than the picture each way: 500 x 310 gives 501 x 311.
    EXPECT_EQ(dlg->size(), QSize(501, 311));
    // The sides are left, top, right and bottom, so the item is 160 wide and 15 high, the height
    // of a check.png frame.
    EXPECT_EQ(Checks().GetItemRect(CRoomSetDlg::kRefuseInvite), (Rect{35, 215, 195, 230}));
    EXPECT_EQ(dlg->PasswordEdit()->geometry(), QRect(113, 130, 73, 13));
    EXPECT_EQ(dlg->ScoreEdit()->geometry(), QRect(326, 169, 73, 13));
    EXPECT_EQ(dlg->PasswordEdit()->maxLength(), 16);
    // Ten characters are just enough for 2147483647, the largest limit.
    EXPECT_EQ(dlg->NetEdit()->maxLength(), 10);
    EXPECT_EQ(dlg->EditBackgroundColour(), RGB(250, 240, 230));
    EXPECT_EQ(dlg->PasswordEdit()->palette().color(QPalette::Text), QColor(9, 8, 7));
}

TEST_F(RoomSetDlgTest, AMemberGetsWhatTheFileSaysAndOthersGreyedOptions) {
    Saved(Everything());
    for (bool vip : {true, false}) {
        owner.vip = vip;
        dlg->LoadSettings();
        EXPECT_EQ(Checks().IsItemEnabled(CRoomSetDlg::kWithVip), vip);
        EXPECT_EQ(Checks().IsItemEnabled(CRoomSetDlg::kPasswordOn), vip);
        EXPECT_EQ(dlg->PasswordEdit()->isEnabled(), vip);
        EXPECT_EQ(dlg->PasswordEdit()->text(), QString("table123"));
        // The edit shows the stored password to both, but GetPassword hands it on for a member
        // alone, even though the file has the password switch on.
        EXPECT_EQ(dlg->GetPassword(), vip ? "table123" : "");
        EXPECT_TRUE(Checks().IsChecked(CRoomSetDlg::kNetLimit));
        EXPECT_TRUE(dlg->NetEdit()->isEnabled());
        EXPECT_FALSE(Checks().IsChecked(CRoomSetDlg::kGoldLimit));
        // An edit is enabled by its own limit's switch. With flagGold off it is greyed, yet
        // GetGoldLimit still returns the stored 1000.
        EXPECT_FALSE(dlg->GoldEdit()->isEnabled());
        EXPECT_EQ(dlg->GetNetLimit(), 40);
        EXPECT_EQ(dlg->GetGoldLimit(), 1000);
        EXPECT_EQ(dlg->GetScoreLimit(), 7);
        EXPECT_TRUE(Checks().IsChecked(CRoomSetDlg::kSameIp));
        EXPECT_TRUE(dlg->IsInviteRefused());
    }
    // A member's checks were set from the file; clicking a greyed one does nothing.
    Open();
    // The last pass of the loop loaded with vip false, so the password switch is greyed here.
    const bool before = Checks().IsChecked(CRoomSetDlg::kPasswordOn);
    ClickCheck(CRoomSetDlg::kPasswordOn);
    EXPECT_EQ(Checks().IsChecked(CRoomSetDlg::kPasswordOn), before);
}

TEST_F(RoomSetDlgTest, TheInvitationPair) {
    Open();
    // Clicking the refusal chooses it, clicking it again keeps it.
    for (int i = 0; i < 2; ++i) {
        ClickCheck(CRoomSetDlg::kRefuseInvite);
        EXPECT_TRUE(Checks().IsChecked(CRoomSetDlg::kRefuseInvite));
        EXPECT_FALSE(Checks().IsChecked(CRoomSetDlg::kAcceptInvite));
    }
    ClickCheck(CRoomSetDlg::kAcceptInvite);
    EXPECT_TRUE(Checks().IsChecked(CRoomSetDlg::kAcceptInvite));
    EXPECT_FALSE(Checks().IsChecked(CRoomSetDlg::kRefuseInvite));
    EXPECT_FALSE(dlg->IsInviteRefused());
    // "invite" 2 leaves the pair as it is.
    RoomSettings s = Everything();
    // The pair stands at accept from the click above, so a load that reset it or chose the refusal
    // would show.
    s.invite = 2;
    Saved(s);
    dlg->LoadSettings();
    EXPECT_TRUE(Checks().IsChecked(CRoomSetDlg::kAcceptInvite));
    EXPECT_FALSE(dlg->IsInviteRefused());
    // And a save with neither chosen writes 2 (no click empties the pair: it is set here).
    Checks().SetCheck(CRoomSetDlg::kAcceptInvite, false);
    ClickButton(CRoomSetDlg::kOk);
    // Read as raw text, because IsInviteRefused gives false both for accepting and for neither
    // chosen.
    EXPECT_EQ(IniReadString("roomset", "invite", File()), "2");
    EXPECT_FALSE(dlg->IsInviteRefused());
}

TEST_F(RoomSetDlgTest, CancelAndCloseDropTheChanges) {
    Saved(Everything());
    owner.vip = true;
    dlg->LoadSettings();
    // The second pass depends on the first having restored everything: were kSameIp still
    // unchecked, the click would check it and the ASSERT below would fail.
    for (int button : {CRoomSetDlg::kCancel, CRoomSetDlg::kClose}) {
        Open();
        Testing::ReplaceText(dlg->NetEdit(), "999");
        ClickCheck(CRoomSetDlg::kSameIp);
        ASSERT_FALSE(Checks().IsChecked(CRoomSetDlg::kSameIp));
        Testing::ReplaceText(dlg->PasswordEdit(), "changed!");
        ClickButton(button);
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(dlg->GetNetLimit(), 40) << button;
        EXPECT_TRUE(Checks().IsChecked(CRoomSetDlg::kSameIp)) << button;
        EXPECT_EQ(dlg->GetPassword(), "table123") << button;
    }
    // Neither button may write the file or have the owner apply anything; the old values come back
    // in the controls alone.
    EXPECT_EQ(ReadRoomSettings(File()), Everything());
    EXPECT_EQ(owner.applies, 0);
    // Escape is the cancel button too.
    Open();
    Testing::ReplaceText(dlg->NetEdit(), "5");
    Testing::Key(dlg.get(), Qt::Key_Escape);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->GetNetLimit(), 40);
}

TEST_F(RoomSetDlgTest, AWrongPasswordIsRefusedAndTheStoredOnePutBack) {
    Saved(Everything());
    owner.vip = true;
    dlg->LoadSettings();
    // Kept as raw text, so that a rewrite can be noticed even if it would read back as equal
    // settings.
    const std::string before = home.Read("UserSet/bob.ini");
    const struct {
        const char* typed;
        const char* notice;
    } cases[] = {
        {"abcde", "桌子密码必须是6-16个字符"},
        {"密码密码", "密码中有中文，请重新输入！"},
    };
    // "abcde" is one short of the minimum of 6. The Chinese text has four characters but 8 bytes
    // in GBK, and must get the notice about Chinese rather than the one about length.
    for (const auto& c : cases) {
        owner.boxes.clear();
        Open();
        Testing::ReplaceText(dlg->PasswordEdit(), QString::fromStdString(c.typed));
        Testing::ReplaceText(dlg->NetEdit(), "1");
        ClickButton(CRoomSetDlg::kOk);
        // A refused password closes the dialog, unlike a failed write, so each pass has to open it
        // again.
        EXPECT_FALSE(dlg->isVisible());
        ASSERT_EQ(owner.boxes.size(), 1u) << c.typed;
        EXPECT_EQ(owner.boxes[0].text, c.notice);
        EXPECT_EQ(owner.boxes[0].code, MsgBoxCode::Notice);
        EXPECT_EQ(owner.boxes[0].face, 1);
        EXPECT_EQ(owner.boxes[0].buttons, MsgBoxButtons::Ok);
        EXPECT_EQ(dlg->PasswordEdit()->text(), QString("table123"));
        EXPECT_EQ(home.Read("UserSet/bob.ini"), before);
    }
    EXPECT_EQ(owner.applies, 0);

    // Sixteen characters are saved, and Enter in the edit is OK.
    Open();
    Testing::ReplaceText(dlg->PasswordEdit(), "0123456789abcdef");
    Testing::Key(dlg->PasswordEdit(), Qt::Key_Return);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(ReadRoomSettings(File()).password, "0123456789abcdef");
    // The 1 was typed along with the refused passwords. A refusal puts back the password edit
    // alone and showing the dialog again does not reload, so this save still carries it.
    EXPECT_EQ(ReadRoomSettings(File()).net, 1);
    EXPECT_EQ(owner.applies, 1);
    EXPECT_EQ(owner.broadcasts, 1);
}

TEST_F(RoomSetDlgTest, ASaveWritesEveryControlAndEmptyLimitsAsZero) {
    owner.vip = true;
    dlg->LoadSettings();
    Open();
    // No file exists yet, so the load left the switches off and this click turns the option on.
    ClickCheck(CRoomSetDlg::kWithVip);
    ASSERT_TRUE(Checks().IsChecked(CRoomSetDlg::kWithVip));
    // The password switch off, a password typed before: still written, not handed on.
    ClickCheck(CRoomSetDlg::kPasswordOn);
    ASSERT_TRUE(dlg->PasswordEdit()->isEnabled());
    Testing::ReplaceText(dlg->PasswordEdit(), "keepme12");
    // The password can be typed only while its switch is on, hence on, type, off.
    ClickCheck(CRoomSetDlg::kPasswordOn);
    ASSERT_FALSE(Checks().IsChecked(CRoomSetDlg::kPasswordOn));
    EXPECT_EQ(dlg->GetPassword(), "");
    // Checking a limit with an empty edit fills in 0 and enables it. The limit edits are
    // disabled until checked and take no typing: their texts are set up here.
    dlg->GoldEdit()->clear();
    ClickCheck(CRoomSetDlg::kGoldLimit);
    ASSERT_TRUE(Checks().IsChecked(CRoomSetDlg::kGoldLimit));
    EXPECT_EQ(dlg->GoldEdit()->text(), QString("0"));
    EXPECT_TRUE(dlg->GoldEdit()->isEnabled());
    // Left empty with its switch off, so it is the save itself that has to turn it into 0.
    dlg->ScoreEdit()->clear();
    dlg->NetEdit()->setText("2147483647");
    ClickButton(CRoomSetDlg::kOk);

    // Fields not set here keep their defaults: the password, net, score and same-address switches
    // are off, and gold and score are 0. The net limit is written although its switch is off.
    RoomSettings expected;
    expected.password = "keepme12";
    expected.withVip = true;
    expected.flagGold = true;
    expected.net = 2147483647;
    expected.invite = 0;  // a file without the key reads as accepting
    EXPECT_EQ(ReadRoomSettings(File()), expected);
    // The raw value is compared so that an empty one cannot pass for 0.
    EXPECT_EQ(IniReadString("roomset", "score", File()), "0");
    EXPECT_EQ(home.Read("UserSet/bob.ini").find("keepme12"), std::string::npos);
}

TEST_F(RoomSetDlgTest, TheLimitEditsTakeDigitsUpToTheLargestInt) {
    Open();
    owner.vip = true;
    dlg->LoadSettings();
    // Without a stored file the net limit is off and its edit takes no keys, so it has to be
    // switched on before typing.
    ClickCheck(CRoomSetDlg::kNetLimit);
    ASSERT_TRUE(Checks().IsChecked(CRoomSetDlg::kNetLimit));
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {
        {"2147483647", "2147483647"},
        {"9999999999", "999999999"},  // the tenth nine would pass 2147483647
        {"12ab-3", "123"},
        {"99999999999", "999999999"},
    };
    for (const auto& c : cases) {
        // A refused character is dropped and typing goes on: "12ab-3" loses a, b and the minus but
        // still takes the 3, giving 123. Of eleven nines, nine stay, as 999999999 is below
        // 2147483647 and one more digit would pass it.
        Testing::ReplaceText(dlg->NetEdit(), c.typed);
        EXPECT_EQ(dlg->NetEdit()->text().toStdString(), c.kept) << c.typed;
    }
}

// A settings file that cannot be written is told, and the dialog stays open with the player's
// choices, none of them handed on as if saved.
TEST_F(RoomSetDlgTest, ASaveThatCannotBeWrittenIsToldAndKeepsTheDialogOpen) {
    const struct {
        const char* fault;
        std::string file;
    } cases[] = {
        {"the file's folder is missing", home.File("gone/bob.ini")},
        {"the file is a folder", home.File("UserSet/folder.ini")},
    };
    // A folder under the file's own name makes the second case fail although its parent folder
    // exists.
    std::filesystem::create_directories(home.File("UserSet/folder.ini"));
    owner.vip = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        owner.boxes.clear();
        owner.userSet = c.file;
        dlg->LoadSettings();
        Open();
        // Set directly, because with no readable settings the net limit is off and its edit cannot
        // be typed into.
        dlg->NetEdit()->setText("42");
        ClickButton(CRoomSetDlg::kOk);
        ASSERT_EQ(owner.boxes.size(), 1u);
        EXPECT_EQ(owner.boxes[0].code, MsgBoxCode::Notice);
        EXPECT_EQ(owner.boxes[0].face, 1);
        EXPECT_EQ(owner.boxes[0].text, "房间设置保存失败，请重新再试");
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(dlg->NetEdit()->text(), QString("42"));
        // The counters are not cleared between the cases, so 0 covers all the failed saves so far.
        EXPECT_EQ(owner.applies, 0);
        EXPECT_EQ(owner.broadcasts, 0);
    }
    // Once the file can be written the same press saves and closes.
    owner.boxes.clear();
    // No reload follows: the 42 still in the edit has to reach the new path, which shows that the
    // dialog asks the owner for the path when OK is pressed.
    owner.userSet = File();
    ClickButton(CRoomSetDlg::kOk);
    EXPECT_TRUE(owner.boxes.empty());
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(ReadRoomSettings(File()).net, 42);
    EXPECT_EQ(owner.applies, 1);
}

TEST_F(RoomSetDlgTest, WithoutAnAccountNothingIsSaved) {
    owner.userSet.clear();
    Open();
    dlg->NetEdit()->setText("3");
    ClickButton(CRoomSetDlg::kOk);
    EXPECT_FALSE(dlg->isVisible());
    // SetUp had given the owner this path before the dialog was built, so a dialog that remembered
    // it would have created the file.
    EXPECT_FALSE(home.Exists("UserSet/bob.ini"));
    EXPECT_EQ(owner.applies, 0);
}

}  // namespace
