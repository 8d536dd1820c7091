// The account windows built on their own, each with a recording owner in place of the main
// window: what each asks of its owner, in order, as the player's clicks and typing lead to it;
// an owner handed on to the pages a window holds; and a window without an owner, which sends
// and applies nothing.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <filesystem>
#include <string>
#include <vector>

#include "account/BankDlg.h"
#include "account/ChgPsdWnd.h"
#include "account/PlayerDataWnd.h"
#include "account/SetDlg.h"
#include "account/tests/AccountFixture.h"
#include "account/tests/RecordingOwners.h"
#include "skin/IBtnGroup.h"
#include "skin/ICheckGroup.h"
#include "testing/WindowSystem.h"
#include "util/SkinIni.h"

namespace {

using AccountTest::RecordingOwner;
using Calls = std::vector<std::string>;

// The generated skin folder of the test game, whose game windows hold the bank and settings
// dialogs.
std::string TestGameSkin() {
    // With LOBBY_BINARY_DIR unset the variable reads as an empty string, so the path becomes
    // /games/testgame/dlg/ and does not point into a build folder.
    return qEnvironmentVariable("LOBBY_BINARY_DIR").toStdString() + "/games/testgame/dlg/";
}

class OwnerCalls : public AccountTest::AccountHome {
  protected:
    void SetUp() override { ASSERT_TRUE(home.CopyDefaultSkin()); }
    // The ASSERT inside returns from this helper alone, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test when the window is not exposed.
    static void Show(QWidget* wnd) {
        wnd->move(40, 40);
        wnd->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(wnd));
    }
    // The button is looked up by id in its group and the click goes to the window itself, at the
    // centre of the button's rectangle.
    static void ClickButton(QWidget* wnd, IBtnGroup* buttons, int id) {
        Testing::Click(wnd, buttons->GetButtonRect(id).ToQRect().center());
    }
    static void Fill(QLineEdit* edit, const std::string& text) {
        Testing::ReplaceText(edit, QString::fromStdString(text));
    }
};

// Brings the player data window to its password tab before each test. The window is built, shown
// and switched to the tab with no owner set; a test hands the owner over itself.
class PasswordPageCalls : public OwnerCalls {
  protected:
    void SetUp() override {
        OwnerCalls::SetUp();
        // A bare widget serves as the room page the Back button leads to.
        owner.pages[IAccountOwner::kRoomPage] = &roomPage;
        wnd.BuildControls(home.File("resource") + "/playerdata\\");
        ASSERT_NO_FATAL_FAILURE(Show(&wnd));
        ClickButton(&wnd, wnd.Buttons(), CPlayerDataWnd::kChangePsdTab);
        psd = wnd.ChgPsdWnd();
        ASSERT_NE(psd, nullptr);
        ASSERT_TRUE(psd->isVisible());
    }
    // Refills all three fields each time, so a case does not depend on what the one before left in
    // them, then presses OK.
    void Change(const std::string& current, const std::string& fresh, const std::string& repeat) {
        Fill(psd->EditCtrl(CChgPsdWnd::kCurrentEdit), current);
        Fill(psd->EditCtrl(CChgPsdWnd::kNewEdit), fresh);
        Fill(psd->EditCtrl(CChgPsdWnd::kRepeatEdit), repeat);
        ClickButton(psd, psd->Buttons(), CChgPsdWnd::kOkBtn);
    }

    // Declared before wnd and so destroyed after it, because wnd is given this object's address.
    RecordingOwner owner;
    QWidget roomPage;
    CPlayerDataWnd wnd;
    CChgPsdWnd* psd = nullptr;
};

TEST_F(PasswordPageCalls, TheOwnerHandedToThePageAfterItsBuildReachesThePasswordPage) {
    // Built without an owner, then handed one.
    wnd.SetOwner(&owner);
    // Each case gets one step further: unequal new passwords stop at the first message, eight
    // equal digits at the second, and 1234567890 passes and is sent. The request carries two
    // 32-digit hex strings, not the typed passwords.
    const struct {
        const char *current, *fresh, *repeat;
        Calls calls;
    } cases[] = {
        {"123456", "abcdefgh", "abcdefgx", {"ShowMsgBox 3 0 1 新密码两次输入不同，请重新输入"}},
        {"123456", "12345678", "12345678", {"ShowMsgBox 3 0 1 密码过于简单，请重新输入！"}},
        {"123456",
         "1234567890",
         "1234567890",
         {"RequestModifyPassword 0 300B1CE707EFCC2C8F6BAD8FAF60357E "
          "DD1FC123F64C55DC15B271FB71D864C1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fresh);
        // Emptied for each case, so the comparison sees just the calls of this change.
        owner.calls.clear();
        Change(c.current, c.fresh, c.repeat);
        EXPECT_EQ(owner.calls, c.calls);
    }
    // Back: the owner's room page.
    owner.calls.clear();
    ClickButton(&wnd, wnd.Buttons(), CPlayerDataWnd::kBackBtn);
    EXPECT_EQ(owner.calls, Calls{"ShowPage 1"});
    Testing::SaveScreenIfFailed(&wnd);
}

class BankDlgCalls : public OwnerCalls {
  protected:
    static constexpr int kRoom = 9;
    // The owner is set before the build here, and may be null.
    void Open(IBankOwner* owner) {
        bank.SetOwner(owner);
        bank.BuildControls(TestGameSkin(), kRoom);
    }
    // OK hides the dialog before it checks: each take-out shows it again.
    void TakeOut(const std::string& amount, const std::string& password) {
        ASSERT_NO_FATAL_FAILURE(Show(&bank));
        // "all" presses the all button and leaves the amount field to the dialog; other text is
        // typed as the amount.
        if (amount == "all") {
            ClickButton(&bank, bank.Buttons(), CBankDlg::kAllBtn);
        } else {
            Fill(bank.AmountEdit(), amount);
        }
        Fill(bank.PasswordEdit(), password);
        ClickButton(&bank, bank.Buttons(), CBankDlg::kOkBtn);
    }

    RecordingOwner owner;
    CBankDlg bank;
};

TEST_F(BankDlgCalls, TheTakeOutReadsTheOwnersGoldAndSendsOnTheDialogsRoom) {
    // The bank gold the dialog reads from its owner: 5001 is refused with 5000 named as the limit,
    // and the all button fills in 5000.
    owner.self.value.value4 = 5000;
    Open(&owner);
    const struct {
        bool safePassword;
        const char* amount;
        const char* password;
        Calls calls;
    } cases[] = {
        {false, "100", "888888", {"ShowMsgBox 15 0 1 请先设置安全密码"}},
        {true, "5001", "888888", {"ShowMsgBox 3 0 1 取出金币超出银行最大金币(5000)，请重新输入。"}},
        {true, "100", "888888", {"RequestBankOut 9 100 55E965CDE7A21F347ABE8622CCB2C115"}},
        // The all button writes the owner's bank gold into the amount.
        {true, "all", "888888", {"RequestBankOut 9 5000 55E965CDE7A21F347ABE8622CCB2C115"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        owner.calls.clear();
        // Set before OK is pressed. The first and third cases differ in this flag alone: the same
        // 100 gives a message without a safe password and a request for room 9 with one.
        owner.hasSafePassword = c.safePassword;
        ASSERT_NO_FATAL_FAILURE(TakeOut(c.amount, c.password));
        EXPECT_EQ(owner.calls, c.calls);
    }
}

TEST_F(BankDlgCalls, WithoutAnOwnerTheBankReadsNoGold) {
    Open(nullptr);
    ASSERT_NO_FATAL_FAILURE(TakeOut("all", "888888"));
    // The all button still writes an amount, zero, when there is no owner to ask.
    EXPECT_EQ(bank.AmountEdit()->text(), "0");
}

class SetDlgCalls : public OwnerCalls {
  protected:
    void Open(IAccountOwner* owner) {
        // The folder the login makes.
        std::filesystem::create_directories(home.File("UserSet"));
        set.SetOwner(owner);
        set.BuildControls(TestGameSkin());
        ASSERT_NO_FATAL_FAILURE(Show(&set));
    }
    void TickWatchAndOk() {
        Testing::Click(&set,
                       set.CheckGroup()->GetItemRect(CSetDlg::kWatchCheck).ToQRect().center());
        ClickButton(&set, set.Buttons(), CSetDlg::kOkBtn);
    }
    // The file is named after the owner's account, which the test sets to tester before opening
    // the dialog.
    std::string UserFile() const { return home.File("UserSet/tester.ini"); }

    RecordingOwner owner;
    CSetDlg set;
};

TEST_F(SetDlgCalls, OkWritesTheOwnersPlayersFileThenBroadcastsThenSendsThePreferences) {
    owner.self.account = "tester";
    ASSERT_NO_FATAL_FAILURE(Open(&owner));
    TickWatchAndOk();
    EXPECT_FALSE(set.isVisible());
    // Compared as a whole list, so a missing, extra or swapped call fails.
    EXPECT_EQ(owner.calls, (Calls{"BroadcastUserSet", "ApplyRoomSet"}));
    EXPECT_EQ(IniReadString("set", "watch", UserFile()), "1");
}

TEST_F(SetDlgCalls, WithoutAnOwnerOkOnlyHides) {
    ASSERT_NO_FATAL_FAILURE(Open(nullptr));
    TickWatchAndOk();
    EXPECT_FALSE(set.isVisible());
    // Open made the folder even without an owner; is_empty would throw if it did not exist.
    EXPECT_TRUE(std::filesystem::is_empty(home.File("UserSet")));
}

}  // namespace
