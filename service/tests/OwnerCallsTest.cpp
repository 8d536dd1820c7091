// The service windows built on their own, each with a recording owner in place of the main
// window: what each asks of its owner, in order, as the player's clicks and typing lead to it;
// the shop's owner handed on to its purchase dialog; and windows without an owner, which tell
// and send nothing.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <deque>
#include <string>
#include <vector>

#include "service/BuyDlg.h"
#include "service/GetLowDlg.h"
#include "service/RechargeDlg.h"
#include "service/ShopDlg.h"
#include "service/tests/RecordingOwners.h"
#include "skin/IBtnGroup.h"
#include "testing/ProgramDir.h"
#include "testing/WindowSystem.h"
#include "util/Md5.h"

namespace {

using Calls = std::vector<std::string>;
using ServiceTest::RecordingOwner;

// Codes drawn in this order: 7 ("0007"), then 1234, 42, ...
CVerifyCode::Draw FixedDraws() {
    // The sequence lives in the returned function, so each call of FixedDraws starts again at 7.
    // Once the five values are used up it goes on with 100, 101 and so on, so a dialog may draw as
    // often as it needs.
    return [values = std::deque<int>{7, 1234, 42, 5, 9999}, next = 100]() mutable {
        if (values.empty()) return next++;
        const int v = values.front();
        values.pop_front();
        return v;
    };
}

// Only the id varies; it is what the purchase request is later recognised by.
GoodsInfo Goods(int id) {
    GoodsInfo g;
    g.id = id;
    g.name = "金喇叭";
    g.pricetype = 1;
    g.price = 100;
    g.discount = 80;
    g.propid = 21;
    return g;
}

// Gives each test its own program folder with the default skin and a fresh recording owner. The
// windows are locals of the test bodies, so they are gone before the owner and the folder they
// use.
class OwnerCalls : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(home.CopyDefaultSkin()); }
    std::string Skin(const std::string& folder) const {
        return home.File("resource") + "/" + folder + "\\";
    }
    // A failed ASSERT here leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
    // to stop the test as well.
    static void Show(QWidget* wnd) {
        wnd->move(40, 40);
        wnd->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(wnd));
    }
    static void ClickButton(QWidget* wnd, IBtnGroup* buttons, int id) {
        Testing::Click(wnd, buttons->GetButtonRect(id).ToQRect().center());
    }
    static void Fill(QLineEdit* edit, const std::string& text) {
        Testing::ReplaceText(edit, QString::fromStdString(text));
    }

    LobbyTest::ProgramDir home;
    RecordingOwner owner;
};

TEST_F(OwnerCalls, TheShopsOwnerReachesItsPurchaseDialogAndTheBagButton) {
    CShopDlg shop;
    shop.BuildControls(Skin("shop"));
    // Handed after the build: the purchase dialog made by it has the owner too.
    shop.SetShopOwner(&owner);
    ASSERT_NO_FATAL_FAILURE(Show(&shop));
    ClickButton(&shop, shop.Buttons(), CShopDlg::kBagBtn);
    EXPECT_EQ(owner.calls, Calls{"OnBtnClick 1016"});

    CBuyDlg* buy = shop.BuyDlg();
    ASSERT_NE(buy, nullptr);
    // The missing safe password is reported even though a password was typed, and both refusals
    // leave the dialog open. Only the request closes it; it carries the goods id 9 and not the
    // password as typed.
    const struct {
        bool safePassword;
        const char* password;
        Calls calls;
        bool shownAfter;
    } cases[] = {
        {false, "密码12", {"ShowMsgBox 15 0 1 请先设置安全密码"}, true},
        {true, "", {"ShowMsgBox 3 0 1 请输入安全密码"}, true},
        {true, "密码12", {"RequestBuyGoods 9 1 9FCC18445B320866F157C03662C32819 0 0"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        owner.calls.clear();
        owner.hasSafePassword = c.safePassword;
        // The first case leaves a typed password behind, yet the second expects the prompt for an
        // empty one without clearing the field itself, so opening the dialog again has to start
        // with an empty field.
        buy->ShowGoods(Goods(9));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(buy));
        if (*c.password != '\0') {
            Testing::Click(buy, CBuyDlg::kPasswordRect.ToQRect().center());
            // Chinese comes in through the input method, not as key codes.
            buy->PasswordEdit()->insert(QString::fromUtf8(c.password));
        }
        ClickButton(buy, buy->Buttons(), CBuyDlg::kOkBtn);
        EXPECT_EQ(owner.calls, c.calls);
        EXPECT_EQ(buy->isVisible(), c.shownAfter);
    }
}

TEST_F(OwnerCalls, TheCardDialogTellsAndSendsThroughItsOwner) {
    CRechargeDlg card;
    card.SetCodeDraw(FixedDraws());
    card.SetOwner(&owner);
    card.BuildControls(Skin("recharge"));
    ASSERT_NO_FATAL_FAILURE(Show(&card));
    // The empty password is refused although the code is right. The wrong code "9" matches none of
    // the fixed draws, and the last case passes both checks and sends the card password hashed.
    const struct {
        const char* password;
        const char* code;  // null: the code shown
        Calls calls;
    } cases[] = {
        {"", nullptr, {"ShowMsgBox 3 0 1 请输入卡密"}},
        {"pass1234", "9", {"ShowMsgBox 3 0 1 验证码错误，请重新输入！"}},
        {"pass1234", nullptr, {"RequestCDKey CARD " + Md5Hex("pass1234")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        owner.calls.clear();
        card.show();
        Fill(card.PasswordEdit(), c.password);
        // The code is read from the dialog at this moment and not taken from the fixed list, so
        // the case holds even if a new code was drawn since the last one.
        Fill(card.CodeEdit(), c.code != nullptr ? c.code : card.ShownCode());
        ClickButton(&card, card.Buttons(), CRechargeDlg::kOkBtn);
        EXPECT_EQ(owner.calls, c.calls);
    }
    EXPECT_FALSE(card.isVisible());
}

TEST_F(OwnerCalls, TheAllowanceWeighsTheOwnersGoldAgainstItsThreshold) {
    CGetLowDlg allowance;
    allowance.SetCodeDraw(FixedDraws());
    allowance.SetOwner(&owner);
    allowance.BuildControls(Skin("getlow"));
    owner.allowance = AllowanceCfg{200, 0};
    // Carried and banked gold count together, and the sum must be below 200: 150 + 50 = 200 is
    // refused even with the right code, while 150 + 49 = 199 goes on to the code check. A wrong
    // code keeps the dialog open for another try; the refusal for gold closes it.
    const struct {
        int carried, bank;
        bool rightCode;
        Calls calls;
        bool shownAfter;
    } cases[] = {
        {150, 50, true, {"ShowMsgBox 3 1 1 很抱歉，金币少于200才能领取低保"}, false},
        {150, 49, false, {"ShowMsgBox 3 0 1 验证码错误，请重新输入！"}, true},
        {150, 49, true, {"RequestGetLow"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bank);
        owner.calls.clear();
        // The dialog gets both sums from the owner, so they have to be in place before the claim
        // is clicked.
        owner.self.value.value3 = c.carried;
        owner.self.value.value4 = c.bank;
        // Shown anew for each case, since a refusal for gold or a sent request hides the dialog.
        ASSERT_NO_FATAL_FAILURE(Show(&allowance));
        Fill(allowance.CodeEdit(), c.rightCode ? allowance.ShownCode() : "9");
        ClickButton(&allowance, allowance.Buttons(), CGetLowDlg::kClaimBtn);
        EXPECT_EQ(owner.calls, c.calls);
        EXPECT_EQ(allowance.isVisible(), c.shownAfter);
    }
}

// Neither dialog is given an owner, so a click has nobody to tell or send through and must still
// run to its end, which shows as the dialog closing.
TEST_F(OwnerCalls, WithoutAnOwnerTheDialogsTellAndSendNothing) {
    CRechargeDlg card;
    card.SetCodeDraw(FixedDraws());
    card.BuildControls(Skin("recharge"));
    ASSERT_NO_FATAL_FAILURE(Show(&card));
    Fill(card.PasswordEdit(), "pass1234");
    Fill(card.CodeEdit(), card.ShownCode());
    ClickButton(&card, card.Buttons(), CRechargeDlg::kOkBtn);
    EXPECT_FALSE(card.isVisible());

    CGetLowDlg allowance;
    allowance.SetCodeDraw(FixedDraws());
    allowance.BuildControls(Skin("getlow"));
    ASSERT_NO_FATAL_FAILURE(Show(&allowance));
    // Claimed with the code field left unfilled: without an owner the dialog closes all the same.
    ClickButton(&allowance, allowance.Buttons(), CGetLowDlg::kClaimBtn);
    EXPECT_FALSE(allowance.isVisible());
}

}  // namespace
