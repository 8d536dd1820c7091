/*
 * Tests a filled sign-up form field by field and stops at the first rule that fails, whose message
 * becomes the result; an empty string means nothing failed. The order therefore decides which
 * message a form with several mistakes gets. Nothing is kept between calls, and the word filter is
 * supplied by the caller.
 */
#include "account/RegisterForm.h"

#include "account/TextChecks.h"
#include "util/CodePage.h"
#include "util/StringUtil.h"

namespace {

constexpr size_t kMinAccount = 6;
constexpr size_t kMaxAccount = 16;
constexpr size_t kMinPassword = 6;
constexpr size_t kMaxPassword = 16;
constexpr size_t kMinNickname = 4;
constexpr size_t kMaxNickname = 16;
// Valid avatar numbers are 0 to 3.
constexpr int kHeadCount = 4;

std::string WithNumber(const char* format, size_t number) {
    std::string text;
    FormatString(text, format, static_cast<int>(number));
    return text;
}

// A missing filter counts as no hit. The text is taken by value because the test may mask what it
// is given, and a masked form.account or form.nickname would spoil the checks that follow.
bool HasFilteredWord(const FilteredWordTest& filtered, std::string text) {
    return filtered && filtered(text);
}

}  // namespace

std::string CheckRegisterForm(const RegisterForm& form, const FilteredWordTest& filtered) {
    // The account.
    if (form.account.empty()) return "请输入用户名！";
    // Past this line the account is pure ASCII, so its GBK length equals its number of characters.
    if (HasNonAsciiChar(form.account)) return "帐号有非法字符，请重新输入！";
    if (HasFilteredWord(filtered, form.account)) return "帐号有非法字符，请重新输入！";
    const size_t accountBytes = GbkLength(form.account);
    if (accountBytes < kMinAccount)
        return WithNumber("帐号少于%d个字符，请重新输入！", kMinAccount);
    if (accountBytes > kMaxAccount)
        return WithNumber("帐号超过%d个字符，请重新输入！", kMaxAccount);
    if (!IsAccountCharset(form.account)) return "帐号含有非法字符，请重新输入！";
    // The password. Checked on its UTF-8 form, a character GBK cannot hold is refused
    // here too, instead of passing on as '?'.
    if (form.password.empty()) return "请输入帐号密码！";
    if (HasNonAsciiChar(form.password)) return "密码中有中文，请重新输入！";
    const size_t passwordBytes = GbkLength(form.password);
    if (passwordBytes < kMinPassword) {
        return WithNumber("密码少于%d个字符，请重新输入！", kMinPassword);
    }
    if (passwordBytes > kMaxPassword) {
        return WithNumber("密码超过%d个字符，请重新输入！", kMaxPassword);
    }
    // The nickname; a character GBK cannot hold would reach the server as '?'.
    if (form.nickname.empty()) return "请输入昵称！";
    if (HasFilteredWord(filtered, form.nickname)) return "昵称有非法字符，请重新输入！";
    // Counted in bytes: two Chinese characters make 4 and reach the minimum, eight make 16 and
    // still fit, nine make 18 and are refused.
    const size_t nicknameBytes = GbkLength(form.nickname);
    if (nicknameBytes < kMinNickname) {
        return WithNumber("昵称少于%d个字符，请重新输入！", kMinNickname);
    }
    if (nicknameBytes > kMaxNickname) {
        return WithNumber("昵称超过%d个字符，请重新输入！", kMaxNickname);
    }
    if (!IsAccountCharset(form.nickname) || HasCharOutsideGbk(form.nickname)) {
        return "昵称含有非法字符，请重新输入！";
    }
    if (form.repeat.empty()) return "请输入重复帐号密码！";
    // The repeat needs no length or character checks of its own, since it must equal a password
    // that has already passed them.
    if (form.repeat != form.password) return "两次输入密码不同，请重新输入！";
    if (form.head < 0 || form.head >= kHeadCount) return "头像非法，请重新选择！";
    if (form.code != form.shownCode) return "验证码错误，请重新输入！";
    return {};
}
