/*
 * Decides what a press on a confirm button leads to, without touching a window. Each check cuts
 * its texts with ReadPageEdit and walks its conditions; a failing one returns at once, mostly
 * through Refuse, and a full pass returns a request with clearEdits set. Passwords enter a request
 * only as salted digests. The two password checks share RefuseNewPassword, whose refusals empty
 * the edits as well. Without a lobby the outcome holds neither notice nor request.
 */
#include "account/BankChecks.h"

#include "account/BankAmount.h"
#include "account/TextChecks.h"
#include "util/CodePage.h"
#include "util/Md5.h"
#include "util/StringUtil.h"

namespace {

constexpr int kEditBytes = 63;
// Both bounds are allowed lengths: 6 and 16 pass, 5 and 17 are refused.
constexpr size_t kShortestPassword = 6;
constexpr size_t kLongestPassword = 16;
constexpr char kSetPasswordFirst[] = "请先设置安全密码";

// A refusal: told only when there is a main window to tell it.
BankOutcome Refuse(const BankState& state, std::string text, MsgBoxCode code = MsgBoxCode::Notice) {
    // clearEdits stays false, so the player keeps what he typed unless the caller sets it.
    BankOutcome outcome;
    if (state.hasLobby) outcome.notice = BankNotice{code, std::move(text)};
    return outcome;
}

// Builds a text with one or two numbers from one of the pages' own formats.
template <class... Values>
std::string Format(const char* format, Values... values) {
    std::string out;
    FormatString(out, format, values...);
    return out;
}

// The length and charset checks of a new safe password, after the edits were emptied; nullopt
// when the password passes.
std::optional<BankOutcome> RefuseNewPassword(const BankState& state, const std::string& password) {
    std::optional<BankOutcome> refusal;
    if (HasNonAsciiChar(password)) {
        refusal = Refuse(state, "密码中有中文，请重新输入！");
    } else if (!state.hasLobby) {
        // An outcome without a notice still counts as a refusal: it ends the caller's check, so no
        // request is built, and the edits are emptied all the same.
        refusal = BankOutcome{};
    } else if (GbkLength(password) < kShortestPassword) {
        refusal = Refuse(state, "密码少于6个字符，请重新输入！");
    } else if (GbkLength(password) > kLongestPassword) {
        refusal = Refuse(state, "密码超过16个字符，请重新输入！");
    }
    if (refusal) refusal->clearEdits = true;
    return refusal;
}

}  // namespace

std::string ReadPageEdit(const std::string& text) { return TruncateGbk(text, kEditBytes); }

BankOutcome CheckDeposit(const BankState& state, const std::string& amountText) {
    const int64_t amount = ReadBankAmount(ReadPageEdit(amountText));
    // Text without leading digits reads as 0, so an empty edit and "abc" are refused here together
    // with "-5".
    if (amount <= 0) return Refuse(state, "请输入要存入的金币数。");
    // Without a lobby carriedGold is no real balance, so the check ends before comparing with it.
    if (!state.hasLobby) return {};
    // An amount beyond int32 is always more than the gold carried.
    if (amount > state.carriedGold) {
        return Refuse(state,
                      Format("存入金币不能大于当前现持金币(%d)，请重新输入。", state.carriedGold));
    }
    BankOutcome outcome;
    outcome.clearEdits = true;
    // The cast keeps the value, since amount now lies between 1 and carriedGold, itself an int32.
    // Carrying 500, a player can deposit "500", while "501" was refused above.
    outcome.request = BankInOutRequest{0, static_cast<int>(amount), {}};
    return outcome;
}

BankOutcome CheckTakeOut(const BankState& state, const std::string& amountText,
                         const std::string& passwordText) {
    const int64_t amount = ReadBankAmount(ReadPageEdit(amountText));
    const std::string password = ReadPageEdit(passwordText);
    // Asked before the typed texts are judged, so a player without a safe password is led to set
    // one even when both edits are empty.
    if (state.hasLobby && !state.hasSafePassword) {
        return Refuse(state, kSetPasswordFirst, MsgBoxCode::SetSafePassword);
    }
    if (amount <= 0) return Refuse(state, "请输入要取出的金币数。");
    if (password.empty()) return Refuse(state, "请输入银行密码。");
    if (!state.hasLobby) return {};
    if (amount > state.bankGold) {
        return Refuse(state, Format("取出金币超出银行最大金币(%d)\n请重新输入", state.bankGold));
    }
    BankOutcome outcome;
    outcome.clearEdits = true;
    // As with a deposit the cast loses nothing, because amount is between 1 and bankGold; unlike a
    // deposit, this request must carry the password's digest.
    outcome.request = BankInOutRequest{1, static_cast<int>(amount), SaltedPasswordDigest(password)};
    return outcome;
}

BankOutcome CheckTransfer(const BankState& state, const std::string& accountText,
                          const std::string& repeatedText, const std::string& amountText,
                          const std::string& passwordText) {
    const std::string account = ReadPageEdit(accountText);
    const std::string repeated = ReadPageEdit(repeatedText);
    const std::string amountRead = ReadPageEdit(amountText);
    const std::string password = ReadPageEdit(passwordText);
    if (state.hasLobby && !state.hasSafePassword) {
        return Refuse(state, kSetPasswordFirst, MsgBoxCode::SetSafePassword);
    }
    if (account.empty()) return Refuse(state, "请输入数字帐号");
    if (repeated.empty()) return Refuse(state, "请重复数字帐号");
    // As texts: 0123 and 123 differ.
    if (account != repeated) return Refuse(state, "帐号两次输入不同，请重新输入");
    if (password.empty()) return Refuse(state, "请输入银行密码。");
    // Only the leading digits count: "0123" typed twice names player 123.
    const int64_t userNumber = ReadBankAmount(account);
    const int64_t amount = ReadBankAmount(amountRead);
    if (!state.hasLobby) return {};
    // A number beyond int32 would name another player once cut to the request's field.
    if (!FitsInt32(userNumber)) return Refuse(state, "请输入数字帐号");
    if (amount > state.bankGold) {
        return Refuse(state,
                      Format("赠送金币不能大于银行最大金币(%d)，请重新输入。", state.bankGold));
    }
    // The balance before the transfer, not what would remain.
    if (state.bankGold < state.leastBalance) {
        return Refuse(state, Format("银行金币不得少于 %d", state.leastBalance));
    }
    // Both limits are allowed amounts. With limits 100 and 800, a bank of 1000 and a least balance
    // of 500, a transfer of 700 passes although 300 remain. While largestTransfer is still 0,
    // every positive amount is refused.
    if (amount < state.smallestTransfer || amount > state.largestTransfer) {
        return Refuse(state, Format("赠送金币不得少于 %d, 不得大于 %d", state.smallestTransfer,
                                    state.largestTransfer));
    }
    BankOutcome outcome;
    outcome.clearEdits = true;
    // Both casts keep their values: userNumber passed FitsInt32, and amount lies between two int32
    // limits.
    outcome.request = BankTransferRequest{static_cast<int>(userNumber), static_cast<int>(amount),
                                          SaltedPasswordDigest(password)};
    return outcome;
}

BankOutcome CheckChangePassword(const BankState& state, const std::string& newText,
                                const std::string& repeatedText, const std::string& oldText) {
    const std::string newPassword = ReadPageEdit(newText);
    const std::string repeated = ReadPageEdit(repeatedText);
    const std::string oldPassword = ReadPageEdit(oldText);
    // With a lobby, the old password has to fit the player's state. Leaving it empty is accepted
    // only when no safe password exists, which makes this a first setting; filling it in is
    // accepted only when one does.
    if (oldPassword.empty()) {
        if (state.hasLobby && state.hasSafePassword) return Refuse(state, "请输入旧的安全密码");
    } else if (state.hasLobby && !state.hasSafePassword) {
        return Refuse(state, kSetPasswordFirst, MsgBoxCode::SetSafePassword);
    }
    if (newPassword.empty()) return Refuse(state, "请输入新密码。");
    if (repeated.empty()) return Refuse(state, "请重复新密码。");
    if (repeated != newPassword) return Refuse(state, "新密码两次输入不同，请重新输入");
    // An empty old password never trips this, because newPassword is known to be filled by now.
    if (newPassword == oldPassword) return Refuse(state, "新旧密码不能相同，请重新输入");
    // From here on a refusal finds the edits emptied.
    if (std::optional<BankOutcome> refusal = RefuseNewPassword(state, newPassword)) {
        return *refusal;
    }
    BankOutcome outcome;
    outcome.clearEdits = true;
    // An empty old password is passed on as an empty oldDigest, the mark that none is given, and
    // is not digested.
    outcome.request = ModifyPasswordRequest{
        1, oldPassword.empty() ? std::string() : SaltedPasswordDigest(oldPassword),
        SaltedPasswordDigest(newPassword)};
    return outcome;
}

BankOutcome CheckSetPassword(const BankState& state, const std::string& newText,
                             const std::string& repeatedText) {
    const std::string newPassword = ReadPageEdit(newText);
    const std::string repeated = ReadPageEdit(repeatedText);
    if (newPassword.empty()) return Refuse(state, "请输入密码。");
    if (repeated.empty()) return Refuse(state, "请重复新密码。");
    if (repeated != newPassword) return Refuse(state, "新密码两次输入不同，请重新输入");
    // The two texts are equal and not empty here, so checking one covers both.
    if (std::optional<BankOutcome> refusal = RefuseNewPassword(state, newPassword)) {
        return *refusal;
    }
    BankOutcome outcome;
    outcome.clearEdits = true;
    // The same request that CheckChangePassword builds when no old password is given.
    outcome.request = ModifyPasswordRequest{1, {}, SaltedPasswordDigest(newPassword)};
    return outcome;
}
