/*
 * Turns the request id and result code of a server answer into the text, face and log flag of a
 * notice box. Lookup switches on the request id to a function for that request, which first
 * settles the codes that need the answer's values or the context, then searches its table through
 * Pick, and last formats a text that shows the raw code. A nullptr from Pick is the signal to take
 * that last step; tables whose fallback row has a text have no such step. Login refusals go
 * through LoginFailure instead and come back as bare text.
 */
#include "lobby/ResultTexts.h"

#include <cstdarg>
#include <cstdio>
#include <span>

namespace {

// One row of a text table: a result code and its text. A table ends in its fallback row, whose
// code is never matched.
struct TextRow {
    int32_t result;
    // nullptr in a fallback row tells the caller to compose its own text, usually with the code in
    // it.
    const char* text;
};
// Marks the fallback row for the reader; Pick finds that row by its position, so an answer with
// result -1 gets the fallback like any unlisted code.
constexpr int32_t kOther = -1;

// Linear search over all rows but the last, first match wins. The table must have at least one
// row, since the size is reduced by one and back() is read.
const char* Pick(std::span<const TextRow> rows, int32_t result) {
    for (const TextRow& row : rows.first(rows.size() - 1)) {
        if (row.result == result) return row.text;
    }
    return rows.back().text;
}

// The attribute lets the compiler check literal formats against their arguments. Formats taken
// from a table escape that check, so their placeholders must be kept in step with the call by
// hand.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    // Text beyond 511 bytes is cut, and vsnprintf still ends it with a zero.
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// Request 30, by the password's kind.
constexpr TextRow kPasswordRows[] = {
    {100030, "修改密码与旧密码一样"}, {100032, "密码错误"}, {100034, "密码不合法"},
    {100042, "操作不合法"},           {kOther, nullptr},
};

// Request 31: each text takes the word of the direction first.
constexpr TextRow kBankRows[] = {
    {100032, "%s失败，密码错误"},
    {100040, "%s失败，超过存取上限"},
    {100041, "%s失败，不足存取下限"},
    {100042, "%s失败，金币不足"},
    {100020, "%s失败，请退出游戏房间再试"},
    {100001, "%s失败，数据操作失败"},
    {100033, "%s失败，请先修改安全密码"},
    {100007, "%s失败，密码错误"},
    {kOther, nullptr},
};

// Request 100: each text takes the prefix first.
constexpr TextRow kItemRows[] = {
    {100050, "%s没有匹配的道具"}, {100053, "%s道具数量不足"}, {100054, "%s您的游戏积分不为负"},
    {100051, "%s没有该道具"},     {100001, "%s数据操作失败"}, {kOther, nullptr},
};

// The fallback has a text, so Pick cannot return nullptr here; Lookup relies on that when it
// passes the result straight to Box.
constexpr TextRow kMailRows[] = {
    {0, "领取附件成功，请在背包中查收"},  {100070, "领取附件失败，邮件不存在"},
    {100071, "领取附件失败，附件已领取"}, {100072, "领取附件失败，没有附件"},
    {kOther, "领取附件失败，数据错误"},
};

// Buy handles 0 and 100064 before it looks here, so neither has a row.
constexpr TextRow kBuyRows[] = {
    {100060, "购买失败,此商品不存在"},    {100061, "购买失败，此商品停售"},
    {100062, "购买失败，此商品不能赠送"}, {100063, "购买失败，此商品价格不合法"},
    {100065, "购买失败，此商品不存在"},   {100007, "购买失败，安全密码错误"},
    {100001, "购买失败，数据库操作失败"}, {kOther, nullptr},
};

constexpr TextRow kTaskRows[] = {
    {100100, "很抱歉，您请求的任务不存在"},     {100102, "很抱歉，您请求的任务过期"},
    {100103, "很抱歉，您请求的任务状态不合法"}, {100110, "很抱歉，您请求的任务已接取"},
    {100111, "很抱歉，您请求任务奖励不存在"},   {kOther, nullptr},
};

// Listed has no branch for success, so the text for 0 must be a row of the table.
constexpr TextRow kRegisterRows[] = {
    {0, "帐号注册成功，请尽快完善资料"},
    {110010, "注册失败，注册用户名已经存在"},
    {110011, "注册失败，注册昵称已经存在"},
    {110012, "注册失败，用户名长度不合法"},
    {110013, "注册失败，昵称长度不合法"},
    {110014, "注册失败，密码长度不合法"},
    {110015, "注册失败，答案长度不合法"},
    {100010, "注册失败，用户信息不全"},
    {kOther, nullptr},
};

constexpr TextRow kModifyInfoRows[] = {
    {0, "修改资料成功"},
    {110011, "修改失败，注册昵称已经存在"},
    {110013, "修改失败，昵称长度不合法"},
    {kOther, nullptr},
};

// Request 11053: each failure text takes the receiver's number and the amount.
constexpr TextRow kTransferRows[] = {
    {0, "赠送用户[%d] %d 金币成功"},
    {100001, "赠送用户[%d] %d 金币失败\n(数据操作错误)"},
    {100006, "赠送用户[%d] %d 金币失败\n(数字帐号错误)"},
    {100007, "赠送用户[%d] %d 金币失败\n(密码错误)"},
    {100040, "赠送用户[%d] %d 金币失败\n(超过转账上限)"},
    {100041, "赠送用户[%d] %d 金币失败\n(不足转账下限)"},
    {100042, "赠送用户[%d] %d 金币失败\n(银行资金不足)"},
    {111023, "赠送用户[%d] %d 金币失败\n(超过一天转账的总量)"},
    {kOther, nullptr},
};

// The fallback must keep a text: GiftBag builds a string from what Pick returns without testing
// for nullptr.
constexpr TextRow kGiftBagRows[] = {
    {111070, "领取失败，当日已领取"},
    {111071, "领取失败，奖励未开放"},
    {kOther, "领取失败，数据错误"},
};

constexpr TextRow kWheelRows[] = {
    {111080, "很抱歉，您银行金币不足"},
    {111081, "很抱歉，幸运轮盘暂未开放"},
    {100053, "很抱歉，您的幸运券不足"},
    {kOther, nullptr},
};

constexpr TextRow kAuthRows[] = {
    {100006, "您输入的帐号不存在"},
    {100007, "您输入的密码有误，请重新输入"},
    {110001, "帐号已绑定机器，请先解绑"},
    {110002, "尚未登陆"},
    {100015, "验证失败"},
    {100016, "验证失败"},
    {100017, "验证失败"},
    {kOther, nullptr},
};

constexpr TextRow kLobbyLoginRows[] = {
    {100006, "认证失败，帐号错误"},
    {100007, "认证失败，密码错误"},
    {110001, "认证失败，硬件码不合法"},
    {110002, "尚未登陆"},
    {100015, "验证失败"},
    {100016, "验证失败"},
    {100017, "验证失败"},
    {kOther, nullptr},
};

// Code 110003 shows the answer's own text, with a stock text when that is empty. Other codes go to
// the rows, then to the format other, which must take exactly one int.
std::string LoginFailure(std::span<const TextRow> rows, const char* other, int result,
                         const std::string& text) {
    if (result == 110003) return text.empty() ? "验证失败" : text;
    if (const char* row = Pick(rows, result)) return row;
    return Format(other, result);
}

// The face follows from the code alone: 0 for result 0, 1 for anything else.
std::optional<ResultBox> Box(std::string text, int result, bool logged) {
    return ResultBox{std::move(text), result == 0 ? 0 : 1, logged};
}

// value1 is the kind of password: 0 login, 1 security. Another kind still yields a box on success,
// but with an empty text.
std::optional<ResultBox> Password(const ResultInfo& r) {
    const int kind = r.value1;
    if (r.result == 0) {
        return Box(kind == 0   ? "修改登陆密码成功！"
                   : kind == 1 ? "修改安全密码成功！"
                               : "",
                   0, true);
    }
    if (r.result == 100033) {
        // The text speaks of the security password, so for any other kind this code shows nothing.
        if (kind != 1) return std::nullopt;
        return Box("修改失败，初始安全密码为空", r.result, true);
    }
    if (const char* text = Pick(kPasswordRows, r.result)) return Box(text, r.result, true);
    return Box(kind == 0   ? "修改登录密码失败！"
               : kind == 1 ? "修改安全密码失败！"
                           : "",
               r.result, true);
}

std::optional<ResultBox> BankInOut(const ResultInfo& r) {
    // value1 is the direction, 0 for a deposit and anything else for a withdrawal. With value1 0
    // and value2 500 a success reads 存入500金币成功.
    const char* word = r.value1 == 0 ? "存入" : "取出";
    if (r.result == 0) return Box(Format("%s%d金币成功", word, r.value2), 0, true);
    if (const char* text = Pick(kBankRows, r.result))
        return Box(Format(text, word), r.result, true);
    return Box(Format("%s失败，其他错误 reason = %d", word, r.result), r.result, true);
}

std::optional<ResultBox> ItemAct(const ResultInfo& r) {
    // Success is told by the item's refresh message, not here.
    if (r.result == 0) return std::nullopt;
    const char* prefix = "道具使用失败，";
    if (const char* text = Pick(kItemRows, r.result)) {
        return ResultBox{Format(text, prefix), 1, false};
    }
    return ResultBox{Format("道具使用失败，未知错误 reason = %d", r.result), 1, false};
}

std::optional<ResultBox> Buy(const ResultInfo& r, const ResultContext& context) {
    if (r.result == 0) return Box(CResultTexts::BuyPlaces(r.value2), 0, false);
    // The code says only that funds are short; the price type of the bought goods decides whether
    // the text names the bank balance (1) or 元宝 (2).
    if (r.result == 100064) {
        const char* text = context.goodsPriceType == 1   ? "购买失败，银行余额不足"
                           : context.goodsPriceType == 2 ? "购买失败，元宝不足"
                                                         : "";
        return Box(text, r.result, false);
    }
    if (const char* text = Pick(kBuyRows, r.result)) return Box(text, r.result, false);
    return Box(Format("购买失败，reason = %d", r.result), r.result, false);
}

std::optional<ResultBox> TaskAct(const ResultInfo& r, const ResultContext& context) {
    if (r.result == 0) {
        // Success is announced only for value2 3, and only while a task name is known; other
        // successes show no box.
        if (r.value2 != 3 || !context.taskName) return std::nullopt;
        return Box(Format("恭喜，任务：%s \n已完成,请在邮箱查收奖励", context.taskName->c_str()), 0,
                   false);
    }
    if (const char* text = Pick(kTaskRows, r.result)) return Box(text, r.result, false);
    return Box(Format("数据异常，reason = %d", r.result), r.result, false);
}

std::optional<ResultBox> Listed(std::span<const TextRow> rows, const char* other,
                                const ResultInfo& r, bool logged) {
    if (const char* text = Pick(rows, r.result)) return Box(text, r.result, logged);
    return Box(Format(other, r.result), r.result, logged);
}

std::optional<ResultBox> LockMachine(const ResultInfo& r) {
    const char* text = "";
    // Only 0 and 111011 have texts, picked by value1: 0 for unlocking, 1 for locking. Any other
    // combination returns a box with an empty text.
    if (r.result == 0 || r.result == 111011) {
        const bool ok = r.result == 0;
        if (r.value1 == 0) text = ok ? "帐号解锁成功！" : "帐号解锁失败！";
        if (r.value1 == 1) text = ok ? "帐号锁定成功！" : "帐号锁定失败！";
    }
    return Box(text, r.result, true);
}

std::optional<ResultBox> Transfer(const ResultInfo& r) {
    if (r.result == 100033) return Box("赠送失败，请先修改安全密码", r.result, true);
    if (const char* text = Pick(kTransferRows, r.result)) {
        // The texts name the receiver first, so value2 goes before value1: value2 1234 and value1
        // 500 give 赠送用户[1234] 500 金币成功. A new row must keep two %d in this order.
        return Box(Format(text, r.value2, r.value1), r.result, true);
    }
    return Box(Format("赠送失败，其他错误 reason = %d", r.result), r.result, true);
}

// The meaning of value1 changes with the code: the gold received for 0, the daily limit for
// 111050, the waiting time for 111051.
std::optional<ResultBox> Allowance(const ResultInfo& r, const ResultContext& context) {
    switch (r.result) {
        case 0:
            return Box(Format("第%d次成功%d金币", r.value2, r.value1), 0, true);
        case 111050:
            return Box(Format("每天领取低保次数不能超过%d次", r.value1), r.result, true);
        case 111051:
            // Seconds become whole minutes, rounded down: 150 shows 2 and 59 shows 0.
            return Box(Format("离下次领低保时间还有%d分钟", r.value1 / 60), r.result, true);
        case 111052:
            return Box(Format("很抱歉，金币少于%d才能领取低保", context.allowanceThreshold),
                       r.result, true);
        default:
            return Box(Format("领取失败，未知错误 reason = %d", r.result), r.result, true);
    }
}

std::optional<ResultBox> GiftBag(const ResultInfo& r) {
    if (r.result == 0) return Box(Format("领取%d金币成功，请在银行查收", r.value1), 0, false);
    return Box(Pick(kGiftBagRows, r.result), r.result, false);
}

std::optional<ResultBox> CdKey(const ResultInfo& r) {
    if (r.result != 0) return Box("充值失败，请重新输入卡密", r.result, false);
    // Success has two texts, and only an answer text of exactly GIT sends the player to his mail.
    return Box(r.text.Str() == "GIT" ? "激活成功，请到邮件查收" : "充值成功", 0, false);
}

std::optional<ResultBox> BigWheel(const ResultInfo& r) {
    if (r.result == 0) return std::nullopt;  // the wheel spins instead
    if (const char* text = Pick(kWheelRows, r.result)) return Box(text, r.result, false);
    return Box(Format("数据异常，reason = %d", r.result), r.result, false);
}

}  // namespace

// The request id must be settled first, because a code's wording depends on it: 100040 is a
// deposit or withdrawal limit for request 31 and a transfer limit for 11053.
std::optional<ResultBox> CResultTexts::Lookup(const ResultInfo& r, const ResultContext& context) {
    switch (r.requestId) {
        case 30:
            return Password(r);
        case 31:
            return BankInOut(r);
        case 100:
            return ItemAct(r);
        case 26:
            return Box(Pick(kMailRows, r.result), r.result, false);
        case 110:
            return Buy(r, context);
        case 120:
            return TaskAct(r, context);
        case 10020:
            return Listed(kRegisterRows, "注册失败，未知错误！reason = %d", r, true);
        case 11020:
            return Listed(kModifyInfoRows, "修改失败，其他错误 reason = %d", r, true);
        case 11030:
            return LockMachine(r);
        case 11053:
            return Transfer(r);
        case 11091:
            return Allowance(r, context);
        case 11093:
            return GiftBag(r);
        case 11120:
            return CdKey(r);
        case 11130:
            return BigWheel(r);
        default:
            return std::nullopt;
    }
}

std::string CResultTexts::AuthFailureText(int result, const std::string& text) {
    return LoginFailure(kAuthRows, "登录失败，其他错误 reason = %d", result, text);
}

std::string CResultTexts::LobbyFailureText(int result, const std::string& text) {
    return LoginFailure(kLobbyLoginRows, "认证失败，其他错误 reason = %d", result, text);
}

// Joins the places with 、, put before a place only when another precedes it: mask 5 gives 银行、邮件,
// mask 4 gives 邮件. Bits above 0x04 are ignored.
std::string CResultTexts::BuyPlaces(int mask) {
    std::string places;
    if (mask & 0x01) places += "银行";
    if (mask & 0x02) places += places.empty() ? "背包" : "、背包";
    if (mask & 0x04) places += places.empty() ? "邮件" : "、邮件";
    return Format("购买成功\n请在%s查收", places.c_str());
}
