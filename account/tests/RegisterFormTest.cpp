// The sign-up form's checks in their order: each case spoils one field of a good form (or
// several, to show which check comes first).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "account/RegisterForm.h"
#include "lobby/WordFilter.h"

namespace {

// Runs the sign-up form's check as a plain function, without a window or a connection. GoodForm
// supplies entries that pass, each row of the table spoils a fresh copy, and CheckRegisterForm
// must return exactly the row's text, which is empty for a form that passes. The word filter is
// handed in as a function, so the test chooses the refused words itself.
RegisterForm GoodForm() {
    RegisterForm form;
    // The dot and the at sign are allowed in an account, while the underscore is refused below.
    form.account = "player.1@x";
    form.password = "secret1";
    form.repeat = "secret1";
    form.nickname = "中文";
    // Codes are compared as text, leading zeros included.
    form.code = "0042";
    form.shownCode = "0042";
    // The highest avatar allowed: 4 and -1 are both refused below.
    form.head = 3;
    return form;
}

TEST(RegisterForm, ChecksEachFieldInItsOrder) {
    CWordFilter words;
    words.SetWords({"坏蛋", "admin"});
    // Holds the filter by reference, so words must live as long as this function is used.
    const FilteredWordTest filtered = [&words](std::string& text) { return words.Filter(text); };
    // Limits are tried on both sides: accounts of 6 and 16 bytes pass, those of 5 and 17 do not.
    // In a nickname a Chinese character counts for more than one: 中文 meets the minimum of 4, and
    // nine such characters exceed 16.
    const struct {
        const char* what;
        std::function<void(RegisterForm&)> spoil;
        const char* text;
    } cases[] = {
        {"good", [](RegisterForm&) {}, ""},
        {"no account", [](RegisterForm& f) { f.account.clear(); }, "请输入用户名！"},
        {"Chinese account", [](RegisterForm& f) { f.account = "abc中文d"; },
         "帐号有非法字符，请重新输入！"},
        {"filtered account", [](RegisterForm& f) { f.account = "myadmin1"; },
         "帐号有非法字符，请重新输入！"},
        {"5 bytes", [](RegisterForm& f) { f.account = "abc12"; }, "帐号少于6个字符，请重新输入！"},
        {"6 bytes", [](RegisterForm& f) { f.account = "abc123"; }, ""},
        {"16 bytes", [](RegisterForm& f) { f.account = std::string(16, 'a'); }, ""},
        {"17 bytes", [](RegisterForm& f) { f.account = std::string(17, 'a'); },
         "帐号超过16个字符，请重新输入！"},
        {"underscore", [](RegisterForm& f) { f.account = "ab_cdef"; },
         "帐号含有非法字符，请重新输入！"},
        {"short account first", [](RegisterForm& f) { f.account = "a_b"; },
         "帐号少于6个字符，请重新输入！"},
        {"no password", [](RegisterForm& f) { f.password.clear(); }, "请输入帐号密码！"},
        {"password abcde", [](RegisterForm& f) { f.password = f.repeat = "abcde"; },
         "密码少于6个字符，请重新输入！"},
        {"password abcde中", [](RegisterForm& f) { f.password = f.repeat = "abcde中"; },
         "密码中有中文，请重新输入！"},
        // Outside GBK: '?' on the wire, so "abcdef?" would share its digest.
        {"password with an emoji", [](RegisterForm& f) { f.password = f.repeat = "abcdef😀"; },
         "密码中有中文，请重新输入！"},
        {"17-byte password", [](RegisterForm& f) { f.password = f.repeat = std::string(17, 'p'); },
         "密码超过16个字符，请重新输入！"},
        {"no nickname", [](RegisterForm& f) { f.nickname.clear(); }, "请输入昵称！"},
        {"filtered nickname", [](RegisterForm& f) { f.nickname = "大坏蛋们"; },
         "昵称有非法字符，请重新输入！"},
        {"nickname 中", [](RegisterForm& f) { f.nickname = "中"; },
         "昵称少于4个字符，请重新输入！"},
        {"nickname abcd", [](RegisterForm& f) { f.nickname = "abcd"; }, ""},
        {"nickname of 9 Chinese", [](RegisterForm& f) { f.nickname = "一二三四五六七八九"; },
         "昵称超过16个字符，请重新输入！"},
        {"nickname a b c d", [](RegisterForm& f) { f.nickname = "a b c d"; },
         "昵称含有非法字符，请重新输入！"},
        {"nickname with an emoji", [](RegisterForm& f) { f.nickname = "中文😀"; },
         "昵称含有非法字符，请重新输入！"},
        {"no repeat", [](RegisterForm& f) { f.repeat.clear(); }, "请输入重复帐号密码！"},
        {"repeat differs", [](RegisterForm& f) { f.repeat = "secret2"; },
         "两次输入密码不同，请重新输入！"},
        {"head 4", [](RegisterForm& f) { f.head = 4; }, "头像非法，请重新选择！"},
        {"head -1", [](RegisterForm& f) { f.head = -1; }, "头像非法，请重新选择！"},
        {"mistyped code", [](RegisterForm& f) { f.code = "0043"; }, "验证码错误，请重新输入！"},
        {"no code", [](RegisterForm& f) { f.code.clear(); }, "验证码错误，请重新输入！"},
        {"all wrong: the account first",
         [](RegisterForm& f) {
             // Three entries are wrong at once, yet only the account's text may come back, since
             // its check runs before those of the password and the code.
             f.account = "ab";
             f.password.clear();
             f.code = "x";
         },
         "帐号少于6个字符，请重新输入！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new form for each row, so what one row spoils cannot affect the next.
        RegisterForm form = GoodForm();
        c.spoil(form);
        EXPECT_EQ(CheckRegisterForm(form, filtered), c.text);
    }
}

}  // namespace
