// The player data pages' rules as tables: the login-password change in its order, the base
// data's submit, and what the base-data page shows.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "account/PlayerDataChecks.h"

namespace {

// Salted digests written out, so that a fault in the shared digest helper shows here.
constexpr char kDigest123456[] = "300B1CE707EFCC2C8F6BAD8FAF60357E";
// The bytes are fixed here and also turn up in the window tests, so a change of the digest rule
// has to be made in each of these places.
constexpr char kDigest1234567890[] = "DD1FC123F64C55DC15B271FB71D864C1";
constexpr char kDigestAbcdefgh[] = "7131EAE1C9ECCCB5E18A247C03A2CEF1";

// A default Expected means no notice, edits left alone and an empty request, which is how the
// first row without a main window states that nothing happens.
struct Expected {
    std::optional<std::string> notice;
    bool clearEdits = false;
    BankRequest request;
};

// The request stays empty, so each row built with this also demands that a refused change sends
// nothing.
Expected Told(const std::string& text, bool clear = false) { return {text, clear, {}}; }

// Several rows break more than one rule at once, and the notice expected shows which check comes
// first. With new "abcdefgh" and both other edits empty, the repeat is asked for before the
// current password. The length limits are pinned from outside: "abcde" has 5 characters and
// "abcdefghijklmnopq" has 17. Of the digit runs, "12345678" and "123456789" are refused as too
// simple while "1234567890" passes.
TEST(PlayerDataChecks, LoginPasswordChangeChecksInItsOrder) {
    const struct Case {
        bool lobby;
        const char *newPassword, *repeated, *current;
        Expected want;
    } cases[] = {
        {true, "", "", "", Told("请输入新密码。")},
        {true, "", "abcdefgh", "123456", Told("请输入新密码。")},
        {true, "abcdefgh", "", "", Told("请重复新密码。")},
        {true, "abcdefgh", "abcdefgh", "", Told("请输入当前密码。")},
        {true, "abcdefgh", "abcdefgi", "123456", Told("新密码两次输入不同，请重新输入")},
        {true, "abcdefgh", "abcdefgh", "abcdefgh", Told("新旧密码不能相同，请重新输入")},
        // The edits are emptied before the checks of the new password itself.
        {true, "密码abcd", "密码abcd", "123456", Told("密码中有中文，请重新输入！", true)},
        {true, "abcde", "abcde", "123456", Told("密码少于6个字符，请重新输入！", true)},
        {true, "abcdefghijklmnopq", "abcdefghijklmnopq", "123456",
         Told("密码超过16个字符，请重新输入！", true)},
        {true, "12345678", "12345678", "123456", Told("密码过于简单，请重新输入！", true)},
        {true, "123456789", "123456789", "123456", Told("密码过于简单，请重新输入！", true)},
        {true,
         "1234567890",
         "1234567890",
         "123456",
         {std::nullopt, true, ModifyPasswordRequest{0, kDigest123456, kDigest1234567890}}},
        {true,
         "abcdefgh",
         "abcdefgh",
         "123456",
         {std::nullopt, true, ModifyPasswordRequest{0, kDigest123456, kDigestAbcdefgh}}},
        // Without a main window nothing is told or sent; the edits still empty at their step.
        {false, "", "", "", {}},
        {false, "abcdefgh", "abcdefgh", "123456", {std::nullopt, true, {}}},
    };
    for (const Case& c : cases) {
        // The leading std::string is needed, because two plain C strings cannot be joined with +.
        const std::string what = std::string(c.newPassword) + "/" + c.repeated + "/" + c.current;
        const BankOutcome got =
            CheckLoginPasswordChange(c.lobby, c.newPassword, c.repeated, c.current);
        // Only the text is lifted out, so a missing notice becomes nullopt and one comparison
        // covers both the told and the silent rows.
        const std::optional<std::string> told =
            got.notice ? std::optional<std::string>(got.notice->text) : std::nullopt;
        EXPECT_EQ(told, c.want.notice) << what;
        // The code can be read only when a notice exists; dereferencing an empty optional is
        // undefined.
        if (got.notice) {
            EXPECT_EQ(got.notice->code, MsgBoxCode::Notice) << what;
        }
        EXPECT_EQ(got.clearEdits, c.want.clearEdits) << what;
        // Compared for refused rows too, where the empty request is the proof that nothing would
        // be sent.
        EXPECT_EQ(got.request, c.want.request) << what;
    }
}

// The word filter is asked before the comparison with the stored record: "filtered but untouched"
// expects the filter's notice, not the unchanged one. In each row either the notice or the request
// is set, so a refusal never carries a request.
TEST(PlayerDataChecks, ModifyInfoSendsOnlyARealChange) {
    const StoredBaseData stored{'1', "牌友", 1};
    const StoredBaseData storedFive{'1', "牌友", 5};  // shown as head 1
    // The shown heads fit a C++ remainder by 4, which keeps the sign of the stored value: 5 gives
    // 1 and -5 gives -1. Comparing the raw stored 5 with the shown 1 would wrongly count as a
    // change.
    const StoredBaseData storedMinus{'1', "牌友", -5};
    const WordFilterFn none = [](std::string&) { return false; };
    // Works like a masking filter: it changes the text in place and returns whether it found the
    // word. The character takes 3 bytes in UTF-8, hence the length given to replace.
    const WordFilterFn bad = [](std::string& text) {
        const size_t at = text.find("坏");
        if (at == std::string::npos) return false;
        text.replace(at, 3, "*");
        return true;
    };
    constexpr char kUnchanged[] = "个人信息未改动，请重新输入！";
    constexpr char kFiltered[] = "昵称有非法字符，请重新输入！";
    const struct Case {
        const char* what;
        ShownBaseData shown;
        StoredBaseData stored;
        WordFilterFn filter;
        std::optional<std::string> notice;
        std::optional<ModifyInfoRequest> request;
    } cases[] = {
        {"untouched", {"男", "牌友", 1}, stored, none, kUnchanged, std::nullopt},
        {"stored 5 shows 1", {"男", "牌友", 1}, storedFive, none, kUnchanged, std::nullopt},
        {"stored -5 shows -1", {"男", "牌友", -1}, storedMinus, none, kUnchanged, std::nullopt},
        {"stored 5, head 2 chosen",
         {"男", "牌友", 2},
         storedFive,
         none,
         std::nullopt,
         ModifyInfoRequest{2, '1', "牌友"}},
        {"head 2 chosen",
         {"男", "牌友", 2},
         stored,
         none,
         std::nullopt,
         ModifyInfoRequest{2, '1', "牌友"}},
        {"gender differs",
         {"女", "牌友", 1},
         stored,
         none,
         std::nullopt,
         ModifyInfoRequest{1, '0', "牌友"}},
        {"filtered nickname", {"男", "坏人", 2}, {'1', "坏人", 1}, bad, kFiltered, std::nullopt},
        {"filtered but untouched",
         {"男", "坏人", 1},
         {'1', "坏人", 1},
         bad,
         kFiltered,
         std::nullopt},
        // The filter masks a copy: a clean nickname goes out as it is shown.
        {"no filter",
         {"男", "坏人", 2},
         {'1', "坏人", 1},
         {},
         std::nullopt,
         ModifyInfoRequest{2, '1', "坏人"}},
    };
    for (const Case& c : cases) {
        const ModifyInfoOutcome got = CheckModifyInfo(c.shown, c.stored, c.filter);
        EXPECT_EQ(got.notice, c.notice) << c.what;
        EXPECT_EQ(got.request, c.request) << c.what;
    }
}

TEST(PlayerDataChecks, ShownValues) {
    EXPECT_EQ(UserNumberText((int64_t{7} << 32) + 123456), "123456");
    // Only the low 32 bits count, and they are read as signed: 0xFFFFFFFF becomes -1, while the 1
    // in the high half is dropped.
    EXPECT_EQ(UserNumberText((int64_t{1} << 32) + 0xFFFFFFFF), "-1");
    EXPECT_EQ(GenderText('1'), "男");
    EXPECT_EQ(GenderText('0'), "女");
    // A gender that is neither '0' nor '1' falls to the same text as '0'.
    EXPECT_EQ(GenderText('x'), "女");
    // The level picks the column and only the low byte of the flag picks the row: 0x100 has low
    // byte 0 and gives row 0, 0x1FF has low byte 0xFF and gives row 1. Levels outside 0 to 2 have
    // no cell.
    const struct {
        int level, flag;
        std::optional<BadgeCell> cell;
    } badges[] = {
        {0, 0, BadgeCell{0, 0}},     {2, 1, BadgeCell{2, 1}}, {1, 0x100, BadgeCell{1, 0}},
        {1, 0x1FF, BadgeCell{1, 1}}, {3, 1, std::nullopt},    {-1, 0, std::nullopt},
    };
    for (const auto& b : badges) {
        EXPECT_EQ(VipBadgeCell(b.level, b.flag), b.cell) << b.level << "," << b.flag;
    }
    // The account is escaped byte by byte in UTF-8, so one Chinese character becomes three %XX
    // groups, while letters, digits and "-", ".", "_", "~" stay as they are. An empty base gives
    // an empty link, not a bare query.
    const struct {
        const char *base, *account, *link;
    } links[] = {
        {"http://h/safe", "a&b", "http://h/safe?username=a%26b"},
        {"http://h/safe", "a b", "http://h/safe?username=a%20b"},
        {"http://h/safe", "x?y=1#z", "http://h/safe?username=x%3Fy%3D1%23z"},
        {"http://h/safe", "牌友", "http://h/safe?username=%E7%89%8C%E5%8F%8B"},
        {"https://h/s", "Tester.1-_~", "https://h/s?username=Tester.1-_~"},
        {"", "tester", ""},
    };
    for (const auto& l : links) EXPECT_EQ(UserSafeLink(l.base, l.account), l.link) << l.account;
}

}  // namespace
