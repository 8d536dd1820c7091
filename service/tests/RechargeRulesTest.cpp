// The verification code and the plain rules of the card, recharge and allowance windows.
#include <gtest/gtest.h>

#include <climits>
#include <deque>
#include <string>

#include "service/RechargeRules.h"
#include "service/VerifyCode.h"
#include "util/Random.h"

namespace {

// A generator that hands out the given values in turn.
CVerifyCode::Draw Values(std::deque<int> values) {
    // Works on its own copy of the list, changed from call to call, hence mutable. It has no
    // fallback at the end: calling front() on an empty deque is undefined, so a test must supply
    // at least as many values as it draws.
    return [values]() mutable {
        const int v = values.front();
        values.pop_front();
        return v;
    };
}

// The remainder is padded to four digits: 32767 leaves 2767, 10000 leaves 0 and shows as 0000.
TEST(VerifyCode, ShowsFourDigitsOfTheDrawModulo10000) {
    const struct {
        int value;
        const char* shown;
    } cases[] = {{7, "0007"},     {0, "0000"},     {999, "0999"},
                 {10000, "0000"}, {32767, "2767"}, {12345, "2345"}};
    for (const auto& c : cases) EXPECT_EQ(CVerifyCode::Format(c.value), c.shown) << c.value;
}

// Nothing is shown before the first DrawNew. That call and the three checks take exactly the four
// values supplied, since a check draws a new code whether it succeeds or fails.
TEST(VerifyCode, EveryCheckUsesUpTheShownCode) {
    CVerifyCode code(Values({7, 1234, 42, 5}));
    EXPECT_EQ(code.Shown(), "");
    code.DrawNew();
    EXPECT_EQ(code.Shown(), "0007");
    EXPECT_FALSE(code.UseUp("7"));  // the zeros are part of the code
    EXPECT_EQ(code.Shown(), "1234");
    EXPECT_FALSE(code.UseUp("0007"));  // the old code is gone
    EXPECT_EQ(code.Shown(), "0042");
    EXPECT_TRUE(code.UseUp("0042"));
    EXPECT_EQ(code.Shown(), "0005");
}

TEST(VerifyCode, FreshDrawIsOneStepOfTheGenerator) {
    // The draw of a generator from state s is ((s * 214013 + 2531011) >> 16) & 0x7FFF.
    Utility::CRandom random(1);
    // From state 1 the sum is 2745024, which shifted right by 16 bits gives 41.
    EXPECT_EQ(random.Next(), ((214013u + 2531011u) >> 16) & 0x7FFF);
    for (int i = 0; i < 20; ++i) {
        // The value of a fresh draw is not predictable here, so the loop checks its range alone.
        const int v = CVerifyCode::FreshDraw();
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 0x7FFF);
    }
}

// The new-card check wins over the card check, and the gift kind is what remains when neither is
// set, so the gift box needs no argument of its own.
TEST(RechargeRules, CardKindFollowsTheChecksInOrder) {
    const struct {
        bool newChecked, cardChecked;
        const char* kind;
    } cases[] = {
        {false, true, "CARD"}, {true, false, "NEW"}, {true, true, "NEW"}, {false, false, "GIT"}};
    for (const auto& c : cases) {
        EXPECT_STREQ(RechargeRules::CardKind(c.newChecked, c.cardChecked), c.kind);
    }
}

TEST(RechargeRules, AddressesCarryTheAccountPercentEncoded) {
    using namespace RechargeRules;
    // Letters, digits and -._~ pass unchanged, while other characters are encoded byte by byte;
    // the one Chinese character below is three bytes in UTF-8 and becomes three groups. The base
    // address is taken as it is, even when empty.
    EXPECT_EQ(OpenAddress("http://h/pay", "a b&c", 123),
              "http://h/pay?username=a%20b%26c&userid=123");
    EXPECT_EQ(BuildAddress("http://h/pay", ""), "http://h/pay?username=");
    EXPECT_EQ(BuildAddress("", "x"), "?username=x");
    EXPECT_EQ(OpenAddress("http://h/p", "Az09-._~", -5), "http://h/p?username=Az09-._~&userid=-5");
    EXPECT_EQ(PercentEncode("a=b?c#d/e+f%"), "a%3Db%3Fc%23d%2Fe%2Bf%25");
    EXPECT_EQ(PercentEncode("\xE4\xB8\xAD"), "%E4%B8%AD");
}

// The sum must be strictly below the threshold: 499 + 500 gives 999 and passes against 1000, 500 +
// 500 does not. The extreme rows have sums that do not fit in 32 bits: INT_MAX + 1 would wrap to a
// large negative number and wrongly allow the claim.
TEST(RechargeRules, AllowanceOnlyBelowTheThresholdWithoutWrapAround) {
    const struct {
        int32_t carried, bank, threshold;
        bool may;
    } cases[] = {
        {0, 0, 0, false},  // before the server's settings arrive
        {0, 0, 1, true},
        {499, 500, 1000, true},
        {500, 500, 1000, false},
        {INT_MAX, INT_MAX, INT_MAX, false},  // wrapped to -2 in 32 bits
        {INT_MAX, 1, INT_MAX, false},
        {-100, 50, 0, true},
        {INT_MIN, INT_MIN, INT_MIN, true},  // wrapped to 0 in 32 bits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RechargeRules::MayClaimAllowance(c.carried, c.bank, c.threshold), c.may)
            << c.carried << " + " << c.bank << " < " << c.threshold;
    }
    // The refusal names the threshold itself, also when it is still 0.
    EXPECT_EQ(RechargeRules::AllowanceRefusal(0), "很抱歉，金币少于0才能领取低保");
    EXPECT_EQ(RechargeRules::AllowanceRefusal(2000), "很抱歉，金币少于2000才能领取低保");
}

}  // namespace
