// The checks of the bank's five pages, in their order, as tables of (state, input) -> (what the
// page tells, whether it empties its edits, what it sends).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "account/BankChecks.h"

namespace {

// The salted digests of the local platform's accounts, written out: "888888" is tester's bank
// password; "牌友2024" pengyou's login password, digested as GBK.
constexpr char kDigest888888[] = "55E965CDE7A21F347ABE8622CCB2C115";
constexpr char kDigestPengyou[] = "C19F3E6A4B761F39C259B18954AD014E";
constexpr char kSetFirst[] = "请先设置安全密码";

struct Expected {
    std::optional<BankNotice> notice;
    bool clearEdits = false;
    BankRequest request;
};

Expected Told(const std::string& text, bool clear = false, MsgBoxCode code = MsgBoxCode::Notice) {
    return {BankNotice{code, text}, clear, {}};
}
Expected Sent(BankRequest request) { return {std::nullopt, true, std::move(request)}; }
Expected Nothing(bool clear = false) { return {std::nullopt, clear, {}}; }

void ExpectOutcome(const BankOutcome& got, const Expected& want, const std::string& what) {
    EXPECT_EQ(got.notice, want.notice) << what << (got.notice ? " told " + got.notice->text : "");
    EXPECT_EQ(got.clearEdits, want.clearEdits) << what;
    EXPECT_EQ(got.request, want.request) << what;
}

BankState Lobby(bool safe = true) {
    BankState state;
    state.hasLobby = true;
    state.hasSafePassword = safe;
    return state;
}

TEST(BankChecks, Deposit) {
    BankState carried500 = Lobby(false);  // a deposit needs no safe password
    carried500.carriedGold = 500;
    const BankState noLobby{};
    const std::string refusal500 = "存入金币不能大于当前现持金币(500)，请重新输入。";
    struct Case {
        BankState state;
        const char* amount;
        Expected want;
    } cases[] = {
        {carried500, "", Told("请输入要存入的金币数。")},
        {carried500, "0", Told("请输入要存入的金币数。")},
        {carried500, "501", Told(refusal500)},
        {carried500, "4294967396", Told(refusal500)},
        {carried500, "500", Sent(BankInOutRequest{0, 500, ""})},
        {carried500, "00500", Sent(BankInOutRequest{0, 500, ""})},
        {noLobby, "", Nothing()},
        {noLobby, "500", Nothing()},
    };
    for (const Case& c : cases) {
        ExpectOutcome(CheckDeposit(c.state, c.amount), c.want, c.amount);
    }
}

TEST(BankChecks, TakeOut) {
    BankState bank1000 = Lobby();
    bank1000.bankGold = 1000;
    BankState noSafe = bank1000;
    noSafe.hasSafePassword = false;
    const std::string refusal1000 = "取出金币超出银行最大金币(1000)\n请重新输入";
    struct Case {
        BankState state;
        const char* amount;
        const char* password;
        Expected want;
    } cases[] = {
        // No safe password comes before every other check.
        {noSafe, "", "", Told(kSetFirst, false, MsgBoxCode::SetSafePassword)},
        {noSafe, "1000", "888888", Told(kSetFirst, false, MsgBoxCode::SetSafePassword)},
        {bank1000, "", "888888", Told("请输入要取出的金币数。")},
        {bank1000, "5", "", Told("请输入银行密码。")},
        {bank1000, "1001", "888888", Told(refusal1000)},
        {bank1000, "4294967396", "888888", Told(refusal1000)},
        {bank1000, "1000", "888888", Sent(BankInOutRequest{1, 1000, kDigest888888})},
        {bank1000, "7", "牌友2024", Sent(BankInOutRequest{1, 7, kDigestPengyou})},
        {BankState{}, "", "", Nothing()},
        {BankState{}, "1000", "888888", Nothing()},
    };
    for (const Case& c : cases) {
        ExpectOutcome(CheckTakeOut(c.state, c.amount, c.password), c.want,
                      std::string(c.amount) + "/" + c.password);
    }
}

TEST(BankChecks, Transfer) {
    BankState noLimits = Lobby();  // before the lobby server's settings: all 0
    noLimits.bankGold = 10000;
    BankState limits = noLimits;
    limits.leastBalance = 1000;
    limits.smallestTransfer = 100;
    limits.largestTransfer = 5000;
    BankState poor = limits;
    poor.bankGold = 800;
    BankState noSafe = limits;
    noSafe.hasSafePassword = false;
    const std::string range = "赠送金币不得少于 100, 不得大于 5000";
    struct Case {
        BankState state;
        const char *account, *repeated, *amount, *password;
        Expected want;
    } cases[] = {
        {noSafe, "", "", "", "", Told(kSetFirst, false, MsgBoxCode::SetSafePassword)},
        {limits, "", "10002", "200", "888888", Told("请输入数字帐号")},
        {limits, "10002", "", "200", "888888", Told("请重复数字帐号")},
        // Compared as texts: the same number, and yet refused.
        {limits, "0123", "123", "200", "888888", Told("帐号两次输入不同，请重新输入")},
        {limits, "10002", "10002", "200", "", Told("请输入银行密码。")},
        // Beyond int32 it would have named another player.
        {limits, "4294967396", "4294967396", "200", "888888", Told("请输入数字帐号")},
        {noLimits, "10002", "10002", "200", "888888", Told("赠送金币不得少于 0, 不得大于 0")},
        {poor, "10002", "10002", "200", "888888", Told("银行金币不得少于 1000")},
        // Above the bank beats outside the range.
        {poor, "10002", "10002", "6000", "888888",
         Told("赠送金币不能大于银行最大金币(800)，请重新输入。")},
        {limits, "10002", "10002", "4294967396", "888888",
         Told("赠送金币不能大于银行最大金币(10000)，请重新输入。")},
        {limits, "10002", "10002", "6000", "888888", Told(range)},
        {limits, "10002", "10002", "99", "888888", Told(range)},
        {limits, "10002", "10002", "5000", "888888",
         Sent(BankTransferRequest{10002, 5000, kDigest888888})},
        {limits, "2147483647", "2147483647", "100", "888888",
         Sent(BankTransferRequest{2147483647, 100, kDigest888888})},
        {BankState{}, "10002", "10002", "5000", "888888", Nothing()},
    };
    for (const Case& c : cases) {
        ExpectOutcome(CheckTransfer(c.state, c.account, c.repeated, c.amount, c.password), c.want,
                      std::string(c.account) + "/" + c.repeated + "/" + c.amount);
    }
}

TEST(BankChecks, ChangeSafePassword) {
    const BankState safe = Lobby(true);
    const BankState none = Lobby(false);
    const char* sixteen = "abcdefghijklmnop";
    struct Case {
        BankState state;
        const char *newPassword, *repeated, *oldPassword;
        Expected want;
    } cases[] = {
        {safe, "abcdef", "abcdef", "", Told("请输入旧的安全密码")},
        {none, "abcdef", "abcdef", "888888", Told(kSetFirst, false, MsgBoxCode::SetSafePassword)},
        // Without a safe password and without an old one the checks go on: a first password.
        {none, "abcdef", "abcdef", "",
         Sent(ModifyPasswordRequest{1, "", "07451C0D0F06F74BF2F87BB88FEF4B36"})},
        {safe, "", "abcdef", "888888", Told("请输入新密码。")},
        {safe, "abcdef", "", "888888", Told("请重复新密码。")},
        {safe, "abcdef", "abcdeg", "888888", Told("新密码两次输入不同，请重新输入")},
        // Equal to the old one is refused before any length check, the edits kept.
        {safe, "abc", "abc", "abc", Told("新旧密码不能相同，请重新输入")},
        // From here on the edits were emptied first.
        {safe, "abcde", "abcde", "888888", Told("密码少于6个字符，请重新输入！", true)},
        {safe, "abcde中", "abcde中", "888888", Told("密码中有中文，请重新输入！", true)},
        {safe, "abcdef😀", "abcdef😀", "888888", Told("密码中有中文，请重新输入！", true)},
        {safe, "abcdefghijklmnopq", "abcdefghijklmnopq", "888888",
         Told("密码超过16个字符，请重新输入！", true)},
        {safe, sixteen, sixteen, "888888",
         Sent(ModifyPasswordRequest{1, kDigest888888, "869F38AC32997111D5362BA3D5269769"})},
        // No main window: nothing told; the edits are emptied all the same once that step comes.
        {BankState{}, "", "", "", Nothing()},
        {BankState{}, "abcdef", "abcdef", "888888", Nothing(true)},
    };
    for (const Case& c : cases) {
        ExpectOutcome(CheckChangePassword(c.state, c.newPassword, c.repeated, c.oldPassword),
                      c.want, std::string(c.newPassword) + "/" + c.repeated + "/" + c.oldPassword);
    }
}

TEST(BankChecks, SetSafePassword) {
    // The set page does not look at the safe-password flag.
    for (const bool safe : {false, true}) {
        const BankState state = Lobby(safe);
        struct Case {
            const char *newPassword, *repeated;
            Expected want;
        } cases[] = {
            {"", "abcdef", Told("请输入密码。")},
            {"abcdef", "", Told("请重复新密码。")},
            {"abcdef", "abcdeg", Told("新密码两次输入不同，请重新输入")},
            {"abcde", "abcde", Told("密码少于6个字符，请重新输入！", true)},
            {"密码密码", "密码密码", Told("密码中有中文，请重新输入！", true)},
            {"888888", "888888", Sent(ModifyPasswordRequest{1, "", kDigest888888})},
        };
        for (const Case& c : cases) {
            ExpectOutcome(CheckSetPassword(state, c.newPassword, c.repeated), c.want,
                          std::string(c.newPassword) + "/" + c.repeated);
        }
    }
    ExpectOutcome(CheckSetPassword(BankState{}, "888888", "888888"), Nothing(true), "no lobby");
}

TEST(BankChecks, EditsAreReadUpTo63GbkBytes) {
    EXPECT_EQ(ReadPageEdit(std::string(70, '7')), std::string(63, '7'));
    // 31 characters of two bytes and one more that would split at byte 63.
    std::string chinese;
    for (int i = 0; i < 32; ++i) chinese += "中";
    std::string cut;
    for (int i = 0; i < 31; ++i) cut += "中";
    EXPECT_EQ(ReadPageEdit(chinese), cut);
}

}  // namespace
