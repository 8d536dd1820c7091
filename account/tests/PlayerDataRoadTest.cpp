// The player data page against the local platform: after a real login the player changes his
// head and his login password on the pages, and then logs in again with the new password.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <memory>
#include <string>

#include "account/AccountStore.h"
#include "account/ChgPsdWnd.h"
#include "account/ChooseHeadDlg.h"
#include "account/LoginDlg.h"
#include "account/PlayerBaseDataWnd.h"
#include "account/PlayerDataWnd.h"
#include "account/tests/WindowInput.h"
#include "lobby/tests/LobbyFixture.h"
#include "lobby/tests/PlatformLobby.h"
#include "net/LobbyNet.h"
#include "net/Pool.h"
#include "net/tests/NetSupport.h"
#include "platform/WindowMessage.h"
#include "skin/HeadWnd.h"
#include "testing/ScopedEnv.h"
#include "testing/WindowSystem.h"
#include "testing/peer/LocalPlatform.h"

namespace {

using AccountTest::ClickButton;
using LobbyTest::TestLobbyDlg;
using NetTest::PumpUntil;

constexpr char kOldDigest[] = "300B1CE707EFCC2C8F6BAD8FAF60357E";  // "123456"
constexpr char kNewDigest[] = "7131EAE1C9ECCCB5E18A247C03A2CEF1";  // "abcdefgh"

class PlayerDataRoad : public LobbyTest::PlatformLobbyTest {
  protected:
    // A main window started against the platform, logged in with the password typed into its
    // login window; digest is that password's, which the main window's login command sends.
    std::unique_ptr<TestLobbyDlg> LogIn(const std::string& password, const std::string& digest) {
        auto dlg = std::make_unique<TestLobbyDlg>();
        boxes.boxes.clear();
        EXPECT_TRUE(dlg->OnInitDialog());
        dlg->SetMsgBoxTarget(&boxes);
        dlg->show();
        CLoginDlg* login = dlg->LoginDlg();
        EXPECT_NE(login, nullptr);
        if (login == nullptr) return dlg;
        EXPECT_TRUE(PumpUntil([&] { return dlg->Net()->Registry()->GetAuthClient() != nullptr; }));
        AccountTest::TypeAndLogIn(*login, "tester", QString::fromStdString(password), true);
        // The main screen: the page shows the base record and the values.
        EXPECT_TRUE(PumpUntil([&] {
            CPlayerBaseDataWnd* base = dlg->PlayerDataWnd()->BaseDataWnd();
            return !login->isVisible() &&
                   base->ItemText(CPlayerBaseDataWnd::kGoldItem).text == "52000" &&
                   base->ItemText(CPlayerBaseDataWnd::kAccountItem).text == "tester";
        })) << (boxes.boxes.empty() ? "" : boxes.boxes.back().text);
        EXPECT_EQ(dlg->Self().digest, digest) << "the click logs in with the typed password";
        return dlg;
    }

    Testing::ScopedEnv keys{"LOBBY_PROTECT_DIR", home.File("keys")};
};

TEST_F(PlayerDataRoad, APlayerChangesHisHeadAndPasswordThenLogsInWithTheNewOne) {
    std::unique_ptr<TestLobbyDlg> dlg = LogIn("123456", kOldDigest);
    ASSERT_FALSE(HasFailure());
    CPlayerDataWnd* wnd = dlg->PlayerDataWnd();
    CPlayerBaseDataWnd* base = wnd->BaseDataWnd();
    EXPECT_EQ(base->ItemText(CPlayerBaseDataWnd::kUserIdItem).text, "10001");
    EXPECT_EQ(base->ItemText(CPlayerBaseDataWnd::kNicknameItem).text, "测试玩家");
    EXPECT_EQ(base->ItemText(CPlayerBaseDataWnd::kGenderItem).text, "男");
    EXPECT_EQ(base->HeadIndex(), 1);
    dlg->ShowPage(wnd);

    // The head: chosen in the chooser, submitted, stored from the answer and the new record.
    ClickButton(base, base->Buttons(), CPlayerBaseDataWnd::kModifyBtn);
    ASSERT_NO_FATAL_FAILURE(AccountTest::ChooseHead(base->Chooser()->HeadWnd(), 2));
    ClickButton(base, base->Buttons(), CPlayerBaseDataWnd::kOkBtn);
    ASSERT_TRUE(WaitBox("修改资料成功"));
    EXPECT_EQ(dlg->Self().base.headIndex, 2);
    EXPECT_TRUE(PumpUntil([&] { return base->HeadIndex() == 2; }));

    // The password, on the other tab.
    ClickButton(wnd, wnd->Buttons(), CPlayerDataWnd::kChangePsdTab);
    CChgPsdWnd* psd = wnd->ChgPsdWnd();
    Testing::ReplaceText(psd->EditCtrl(CChgPsdWnd::kCurrentEdit), "123456");
    Testing::ReplaceText(psd->EditCtrl(CChgPsdWnd::kNewEdit), "abcdefgh");
    Testing::ReplaceText(psd->EditCtrl(CChgPsdWnd::kRepeatEdit), "abcdefgh");
    ClickButton(psd, psd->Buttons(), CChgPsdWnd::kOkBtn);
    ASSERT_TRUE(WaitBox("修改登陆密码成功！"));
    EXPECT_EQ(dlg->Self().digest, kNewDigest);
    CAccountStore store(home.File("set.lock"));
    store.Load();
    EXPECT_EQ(store.Slot(0).account, "tester");
    EXPECT_EQ(store.Slot(0).passwordDigest, kNewDigest);
    dlg->OnDestroy();
    dlg.reset();
    Platform::OpenSendGate();  // closed by the shutdown

    // A new start of the lobby: the new password logs in, and the head stays changed.
    std::unique_ptr<TestLobbyDlg> again = LogIn("abcdefgh", kNewDigest);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(again->Self().digest, kNewDigest);
    EXPECT_EQ(again->PlayerDataWnd()->BaseDataWnd()->HeadIndex(), 2);
    again->OnDestroy();
}

}  // namespace
