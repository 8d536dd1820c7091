/*
 * Checks which message text, face number and log flag the answer to a request is turned into. A
 * table row becomes a ResultInfo through Answer, goes to CResultTexts::Lookup together with a
 * ResultContext, and comes back as an optional box. The context carries what the answer itself
 * lacks: the allowance threshold, the price type of the goods and the task's name. Refused logins
 * take another way: two functions give the text directly from the result code and the text that
 * came with it.
 */
#include <gtest/gtest.h>

#include "lobby/ResultTexts.h"

namespace {

// Rows fill these fields by position, so a new field belongs at the end, with a default, or the
// existing rows shift. A null text and an empty one are different expectations: null means Lookup
// returns no box, "" means it returns a box whose text is empty.
struct Case {
    int request, result, value1, value2;
    const char* text;  // nullptr: no box
    int face;
    bool logged;
    // What the answer itself carries as text. It matters for request 11120, where "GIT" and "git"
    // lead to different success messages, so the comparison is case-sensitive.
    const char* answerText = "";
};

// Starts from a zeroed ResultInfo, so fields that a row doesn't name can't carry anything over
// from the row before.
ResultInfo Answer(const Case& c) {
    ResultInfo r{};
    r.requestId = c.request;
    r.result = c.result;
    r.value1 = c.value1;
    r.value2 = c.value2;
    r.text = c.answerText;
    return r;
}

// The same result code can mean different things by request and by value 1: 100033 gives a box for
// request 30 with kind 1, no box with kind 0, and another text again for request 11053.
TEST(ResultTexts, ChoosesTheTextFaceAndLogOfEveryAnswer) {
    // Some rows hold derived values. For request 110 value 2 is a set of bits: 0x06 is 2 + 4 and
    // names bag and mail, and 0x07 adds 1, which puts the bank in front. For 111051 value 1 is in
    // seconds and the text counts whole minutes, so 119 gives 1.
    const Case cases[] = {
        // password changes: value 1 is the kind
        {30, 0, 0, 0, "修改登陆密码成功！", 0, true},
        {30, 0, 1, 0, "修改安全密码成功！", 0, true},
        {30, 0, 2, 0, "", 0, true},
        {30, 100030, 0, 0, "修改密码与旧密码一样", 1, true},
        {30, 100033, 1, 0, "修改失败，初始安全密码为空", 1, true},
        {30, 100033, 0, 0, nullptr, 0, false},
        {30, 100042, 1, 0, "操作不合法", 1, true},
        {30, 5, 0, 0, "修改登录密码失败！", 1, true},
        {30, 5, 1, 0, "修改安全密码失败！", 1, true},
        // bank: kind and amount
        {31, 0, 1, 500, "取出500金币成功", 0, true},
        {31, 0, 0, 70, "存入70金币成功", 0, true},
        {31, 100040, 0, 0, "存入失败，超过存取上限", 1, true},
        {31, 100007, 1, 0, "取出失败，密码错误", 1, true},
        {31, 42, 3, 0, "取出失败，其他错误 reason = 42", 1, true},
        // items: every answer a failure; success is told elsewhere
        {100, 0, 0, 0, nullptr, 0, false},
        {100, 100054, 0, 0, "道具使用失败，您的游戏积分不为负", 1, false},
        {100, 7, 0, 0, "道具使用失败，未知错误 reason = 7", 1, false},
        // mail attachments
        {26, 0, 501, 0, "领取附件成功，请在背包中查收", 0, false},
        {26, 100071, 501, 0, "领取附件失败，附件已领取", 1, false},
        {26, 9, 501, 0, "领取附件失败，数据错误", 1, false},
        // buying: the places of the goods
        {110, 0, 9, 0x06, "购买成功\n请在背包、邮件查收", 0, false},
        {110, 0, 9, 0x07, "购买成功\n请在银行、背包、邮件查收", 0, false},
        {110, 0, 9, 0x04, "购买成功\n请在邮件查收", 0, false},
        {110, 100060, 9, 0, "购买失败,此商品不存在", 1, false},
        {110, 3, 9, 0, "购买失败，reason = 3", 1, false},
        // tasks: action 3 without a task window shows nothing
        {120, 0, 301, 3, nullptr, 0, false},
        {120, 100102, 301, 1, "很抱歉，您请求的任务过期", 1, false},
        {120, 8, 301, 1, "数据异常，reason = 8", 1, false},
        // sign-up of an account, profile, machine lock
        {10020, 0, 0, 0, "帐号注册成功，请尽快完善资料", 0, true},
        {10020, 110015, 0, 0, "注册失败，答案长度不合法", 1, true},
        {10020, 6, 0, 0, "注册失败，未知错误！reason = 6", 1, true},
        {11020, 0, 2, '1', "修改资料成功", 0, true},
        {11020, 110013, 2, '1', "修改失败，昵称长度不合法", 1, true},
        {11020, 4, 2, '1', "修改失败，其他错误 reason = 4", 1, true},
        {11030, 0, 0, 0, "帐号解锁成功！", 0, true},
        {11030, 0, 1, 0, "帐号锁定成功！", 0, true},
        {11030, 111011, 1, 0, "帐号锁定失败！", 1, true},
        {11030, 111011, 0, 0, "帐号解锁失败！", 1, true},
        {11030, 5, 1, 0, "", 1, true},
        // transfers: the receiver's number first, then the amount
        {11053, 0, 100, 12345, "赠送用户[12345] 100 金币成功", 0, true},
        {11053, 100042, 100, 12345, "赠送用户[12345] 100 金币失败\n(银行资金不足)", 1, true},
        {11053, 100033, 100, 12345, "赠送失败，请先修改安全密码", 1, true},
        {11053, 2, 100, 12345, "赠送失败，其他错误 reason = 2", 1, true},
        // allowance, gift bag, cards, lucky wheel
        {11091, 0, 3000, 2, "第2次成功3000金币", 0, true},
        {11091, 111050, 3, 0, "每天领取低保次数不能超过3次", 1, true},
        {11091, 111051, 119, 0, "离下次领低保时间还有1分钟", 1, true},
        {11091, 111052, 0, 0, "很抱歉，金币少于2000才能领取低保", 1, true},
        {11093, 0, 800, 0, "领取800金币成功，请在银行查收", 0, false},
        {11093, 111071, 0, 0, "领取失败，奖励未开放", 1, false},
        {11093, 1, 0, 0, "领取失败，数据错误", 1, false},
        {11120, 0, 0, 0, "激活成功，请到邮件查收", 0, false, "GIT"},
        {11120, 0, 0, 0, "充值成功", 0, false, "git"},
        {11120, 100001, 0, 0, "充值失败，请重新输入卡密", 1, false},
        {11130, 0, 4, 0, nullptr, 0, false},
        {11130, 100053, 0, 0, "很抱歉，您的幸运券不足", 1, false},
        {11130, 77, 0, 0, "数据异常，reason = 77", 1, false},
        // not a request of these tables
        {20, 0, 0, 0, nullptr, 0, false},
        {11001, 100006, 0, 0, nullptr, 0, false},
        {12001, 0, 0, 0, nullptr, 0, false},
    };
    ResultContext context;
    // Appears in the text of the row with result 111052, which expects 2000; the two have to be
    // changed together.
    context.allowanceThreshold = 2000;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.request << " " << c.result << " " << c.value1);
        const std::optional<ResultBox> box = CResultTexts::Lookup(Answer(c), context);
        // Stops the whole test if a box is missing or unexpected, because the checks below read
        // through the optional. Rows without a box end at the continue.
        ASSERT_EQ(box.has_value(), c.text != nullptr);
        if (!box) continue;
        EXPECT_EQ(box->text, c.text);
        EXPECT_EQ(box->face, c.face);
        EXPECT_EQ(box->logged, c.logged);
    }
}

TEST(ResultTexts, TakesThePriceTypeAndTheTaskNameFromTheContext) {
    ResultInfo buy{};
    buy.requestId = 110;
    buy.result = 100064;
    // One refusal, 100064, is worded by the price type in the context. Type 0 has no wording of
    // its own, yet a box with an empty text is still expected.
    const std::pair<int, const char*> prices[] = {
        {1, "购买失败，银行余额不足"}, {2, "购买失败，元宝不足"}, {0, ""}};
    for (const auto& [type, text] : prices) {
        ResultContext context;
        context.goodsPriceType = type;
        // Reads through the optional unchecked, so Lookup has to return a box for every price type
        // listed here, including 0.
        EXPECT_EQ(CResultTexts::Lookup(buy, context)->text, text) << type;
    }
    // The result stays 0 from the zeroing, so this is a success. Value 2 is the action, and with
    // action 3 and a task name in the context the reward text appears; the table above has the
    // same answer without a name and expects no box.
    ResultInfo task{};
    task.requestId = 120;
    task.value1 = 301;
    task.value2 = 3;
    ResultContext context;
    context.taskName = "每日登录";
    EXPECT_EQ(CResultTexts::Lookup(task, context)->text,
              "恭喜，任务：每日登录 \n已完成,请在邮箱查收奖励");
    task.value2 = 2;
    EXPECT_FALSE(CResultTexts::Lookup(task, context)) << "only a claimed reward is told";
}

TEST(ResultTexts, NamesTheReasonOfARefusedLogin) {
    // Each row gives one code and text to both functions, because the authentication step and the
    // lobby step word the same refusal differently.
    struct LoginCase {
        int result;
        const char* text;
        const char* auth;
        const char* lobby;
    };
    // Code 110003 shows the text that came with it and falls back to a fixed one when that is
    // empty. Code 42 ignores the text "abc" and reports its number instead.
    const LoginCase cases[] = {
        {100006, "", "您输入的帐号不存在", "认证失败，帐号错误"},
        {100007, "", "您输入的密码有误，请重新输入", "认证失败，密码错误"},
        {110001, "", "帐号已绑定机器，请先解绑", "认证失败，硬件码不合法"},
        {110002, "", "尚未登陆", "尚未登陆"},
        {100016, "", "验证失败", "验证失败"},
        {110003, "", "验证失败", "验证失败"},
        {110003, "abc", "abc", "abc"},
        {42, "abc", "登录失败，其他错误 reason = 42", "认证失败，其他错误 reason = 42"},
    };
    for (const LoginCase& c : cases) {
        EXPECT_EQ(CResultTexts::AuthFailureText(c.result, c.text), c.auth) << c.result;
        EXPECT_EQ(CResultTexts::LobbyFailureText(c.result, c.text), c.lobby) << c.result;
    }
}

}  // namespace
