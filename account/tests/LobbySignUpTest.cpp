// The main window's part of the sign-up window and the skin chooser, against the local
// platform: their creators, the login window's register and login commands, a sign-up the
// server took and a login with the new account, their skin switch, and the answer to the
// chooser's download question.
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <filesystem>
#include <memory>
#include <set>

#include "account/LoginDlg.h"
#include "account/RegisterDlg.h"
#include "account/SwitchDlg.h"
#include "account/tests/AccountFixture.h"
#include "account/tests/WindowInput.h"
#include "lobby/tests/LobbyFixture.h"
#include "net/LobbyNet.h"
#include "net/Pool.h"
#include "net/tests/NetSupport.h"
#include "skin/Msgbox.h"
#include "skin/tests/SkinFiles.h"
#include "testing/WindowSystem.h"
#include "testing/peer/ConfigFiles.h"
#include "testing/peer/LocalPlatform.h"
#include "util/ResourceCache.h"

namespace {

using AccountTest::AnswerBox;
using AccountTest::ClickAt;
using AccountTest::ClickButton;
using NetTest::PumpUntil;

// Saves a picture in the build folder's "screenshots" for review and gives its count of
// distinct colours (a window drawn from the skin has many, an empty frame one or two).
size_t SaveShot(const QImage& image, const char* name) {
    const QString dir = QString::fromStdString(SkinTest::BinaryDir()) + "screenshots";
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(dir + "/" + name + ".png", "PNG"));
    std::set<QRgb> seen;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) seen.insert(image.pixel(x, y));
    }
    return seen.size();
}

class LobbySignUp : public AccountTest::AccountHome {
  protected:
    void SetUp() override {
        g_skinNames.clear();  // the list of every chooser made in this process so far
        ASSERT_TRUE(home.CopyDefaultSkin());
        FreeHeadImages();
        ASSERT_TRUE(platform.Start());
        ASSERT_TRUE(platform.WriteHome(home.Path()));
        home.Write("svr.ini", Peer::SvrIni(platform.GetEndpoints()));
    }
    void TearDown() override {
        lobby.OnDestroy();
        Platform::OpenSendGate();  // closed by OnDestroy; the next test needs it
        FreeHeadImages();
        g_skinNames.clear();
    }
    void Start() {
        ASSERT_TRUE(lobby.OnInitDialog());
        lobby.SetMsgBoxTarget(&boxes);
        ASSERT_TRUE(PumpUntil([&] { return lobby.Net()->Registry()->GetAuthClient() != nullptr; }));
        ASSERT_NE(lobby.RegisterDlg(), nullptr);
        ASSERT_NE(lobby.SwitchDlg(), nullptr);
    }
    // The first message of that name the platform received, the lobby's events running.
    std::optional<Peer::JournalEntry> Received(const std::string& name) {
        std::optional<Peer::JournalEntry> found;
        PumpUntil([&] {
            for (const Peer::JournalEntry& e : platform.Journal().Entries()) {
                if (e.name == name) found = e;
            }
            return found.has_value();
        });
        return found;
    }

    Peer::CLocalPlatform platform;
    LobbyTest::TestLobbyDlg lobby;
    LobbyTest::MsgBoxRecorder boxes;
};

TEST_F(LobbySignUp, CreatesBothWindowsHiddenFromTheSkinAndMarksTheSkinInUse) {
    ASSERT_NO_FATAL_FAILURE(Start());
    CRegisterDlg* reg = lobby.RegisterDlg();
    EXPECT_EQ(reg->parentWidget(), &lobby);
    EXPECT_FALSE(reg->isVisible());
    const QImage background(QString::fromStdString(home.File("resource/register/bkg.png")));
    EXPECT_EQ(reg->size(), background.size() + QSize(1, 1));
    CSwitchDlg* chooser = lobby.SwitchDlg();
    EXPECT_FALSE(chooser->isVisible());
    EXPECT_EQ(g_skinNames, std::vector<std::string>{"resource"});
    ASSERT_EQ(chooser->Items().size(), 1u);
    EXPECT_EQ(chooser->CurrentIndex(), 0);
    EXPECT_TRUE(chooser->Items()[0].thumbnail);
    // They hold cached fonts: OnDestroy frees them before the caches.
    lobby.OnDestroy();
    EXPECT_EQ(lobby.RegisterDlg(), nullptr);
    EXPECT_EQ(lobby.SwitchDlg(), nullptr);
}

TEST_F(LobbySignUp, ANewUserSignsUpFromTheLoginWindowAndLogsInWithThatAccount) {
    ASSERT_NO_FATAL_FAILURE(Start());
    CLoginDlg* login = lobby.LoginDlg();
    CRegisterDlg* reg = lobby.RegisterDlg();
    ASSERT_TRUE(login->isVisible());
    // The register button shows the window over the login window.
    ClickButton(login, login->Buttons(), CLoginDlg::kRegisterBtn);
    ASSERT_TRUE(reg->isVisible());
    EXPECT_LE((reg->geometry().center() - login->geometry().center()).manhattanLength(), 2);
    auto fill = [reg](const QString& account, const QString& nickname) {
        const std::pair<QLineEdit*, QString> fields[] = {
            {reg->AccountEdit(), account},
            {reg->PasswordEdit(), "secret1"},
            {reg->RepeatEdit(), "secret1"},
            {reg->NicknameEdit(), nickname},
            {reg->CodeEdit(), QString::fromStdString(reg->Code())},
        };
        for (const auto& [edit, text] : fields) Testing::ReplaceText(edit, text);
    };
    // A taken account: the server's refusal is told and the window stays filled.
    fill("tester", QString::fromUtf8("新玩家"));
    ClickButton(reg, reg->Buttons(), CRegisterDlg::kRegisterBtn);
    ASSERT_TRUE(PumpUntil([&] { return !boxes.boxes.empty(); }));
    EXPECT_EQ(boxes.boxes.back().text, "注册失败，注册用户名已经存在");
    EXPECT_TRUE(reg->isVisible());
    EXPECT_EQ(reg->AccountEdit()->text(), "tester");
    EXPECT_EQ(reg->PasswordEdit()->text(), "secret1");
    // A new one: told, the window empties and hides, the login window has the account.
    fill("newbie1", QString::fromUtf8("新玩家"));
    ClickButton(reg, reg->Buttons(), CRegisterDlg::kRegisterBtn);
    ASSERT_TRUE(PumpUntil([&] { return boxes.boxes.size() == 2; }));
    EXPECT_EQ(boxes.boxes.back().text, "帐号注册成功，请尽快完善资料");
    EXPECT_FALSE(reg->isVisible());
    EXPECT_TRUE(reg->AccountEdit()->text().isEmpty());
    EXPECT_TRUE(reg->PasswordEdit()->text().isEmpty());
    EXPECT_EQ(login->AccountEdit()->text(), "newbie1");
    // The login window logs in with it: the digest the platform holds is the one it sends.
    ASSERT_NO_FATAL_FAILURE(AccountTest::TypeAndLogIn(*login, "newbie1", "secret1"));
    const auto loggedIn = Received("MSGAUTHLOGIN");
    ASSERT_TRUE(loggedIn);
    EXPECT_EQ(loggedIn->Field("account"), "newbie1");
    EXPECT_EQ(loggedIn->Field("digest"), "ok");
    EXPECT_EQ(lobby.Self().account, "newbie1");
    ASSERT_TRUE(PumpUntil([&] { return lobby.Self().userNumber != 0; }));
}

TEST_F(LobbySignUp, ASkinSwitchReloadsBothAndMarksTheNewSkinByName) {
    ASSERT_NO_FATAL_FAILURE(Start());
    std::filesystem::copy(home.File("resource"), home.File("skin2"),
                          std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(home.File("resource/switch/resource.png"),
                               home.File("skin2/switch/skin2.png"));
    home.Write("skin2/switch/config.ini", "[config]\r\nskins=skin2,resource\r\n");
    home.Write("skin2/register/config.ini", "[config]\r\ncodetextcolor=1,2,3\r\n");
    home.Write("set.lock", "[lobby]\r\nrespath=skin2\\\r\n");
    lobby.ApplySkin();
    EXPECT_EQ(g_skinNames, (std::vector<std::string>{"skin2", "resource"}));
    EXPECT_EQ(lobby.SwitchDlg()->CurrentIndex(), 0);
    EXPECT_EQ(lobby.RegisterDlg()->CodeItem().colour, RGB(1, 2, 3));
}

TEST_F(LobbySignUp, TheDownloadAnswerAsksForThePackageOrMarksTheSkinInUseAgain) {
    ASSERT_NO_FATAL_FAILURE(Start());
    boxes.forward = &lobby.MsgBoxes();  // on the screen, to be answered
    CSwitchDlg* chooser = lobby.SwitchDlg();
    chooser->AddSkinItem("blue");  // listed, not present: a click asks
    chooser->show();
    const QPoint blue = chooser->Items().back().rect.ToQRect().center();
    // The click marks it while the question is shown.
    ClickAt(chooser, blue);
    ASSERT_EQ(chooser->CurrentIndex(), 1);
    ASSERT_NO_FATAL_FAILURE(
        AnswerBox(lobby.MsgBoxes(), CSwitchDlg::kDownloadText, CMsgbox::kCancel));
    EXPECT_EQ(chooser->CurrentIndex(), 0);
    EXPECT_EQ(lobby.Count(WM_LOBBY_UPDATEPACKAGE), 0);
    // Another code with the same name: not the chooser's.
    lobby.ShowMsgBox(MsgBoxCode::Notice, 0, MsgBoxButtons::Ok, "别的通知", 0, "blue");
    ASSERT_NO_FATAL_FAILURE(AnswerBox(lobby.MsgBoxes(), "别的通知"));
    EXPECT_EQ(lobby.Count(WM_LOBBY_UPDATEPACKAGE), 0);
    ClickAt(chooser, blue);
    ASSERT_NO_FATAL_FAILURE(AnswerBox(lobby.MsgBoxes(), CSwitchDlg::kDownloadText));
    ASSERT_EQ(lobby.Count(WM_LOBBY_UPDATEPACKAGE), 1);
    EXPECT_EQ(lobby.messages.back().text, "blue");
}

TEST_F(LobbySignUp, PicturesOfTheSignUpWindowAndTheSkinChooserInTheDefaultSkin) {
    ASSERT_NO_FATAL_FAILURE(Start());
    CRegisterDlg* reg = lobby.RegisterDlg();
    CLoginDlg* login = lobby.LoginDlg();
    ClickButton(login, login->Buttons(), CLoginDlg::kRegisterBtn);
    Testing::ReplaceText(reg->AccountEdit(), "newbie1");
    Testing::ReplaceText(reg->NicknameEdit(), QString::fromUtf8("新玩家"));
    EXPECT_GT(SaveShot(Testing::ScreenImage(reg), "register"), 16u);
    lobby.SwitchDlg()->show();
    EXPECT_GT(SaveShot(Testing::ScreenImage(lobby.SwitchDlg()), "switch"), 16u);
}

}  // namespace
