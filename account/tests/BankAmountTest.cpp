// The bank's reading of typed amounts and account numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "account/BankAmount.h"

namespace {

struct AmountCase {
    const char* text;
    int64_t value;
};

TEST(BankAmount, ReadsLeadingDigitsAfterBlanksAndASign) {
    const AmountCase cases[] = {
        {"", 0},     {"abc", 0},   {"500", 500},   {"0123", 123}, {"  42", 42}, {"\t\n 7", 7},
        {"+15", 15}, {"-15", -15}, {"12ab34", 12}, {"- 5", 0},    {"+-5", 0},   {"5 6", 5},
    };
    for (const AmountCase& c : cases) EXPECT_EQ(ReadBankAmount(c.text), c.value) << c.text;
}

TEST(BankAmount, ReadsBeyondInt32WithoutWrappingRound) {
    // atoi's wrap read this as 100, and 100 was deposited.
    EXPECT_EQ(ReadBankAmount("4294967396"), 4294967396LL);
    EXPECT_EQ(ReadBankAmount("2147483647"), 2147483647LL);
    EXPECT_EQ(ReadBankAmount("2147483648"), 2147483648LL);
    EXPECT_FALSE(FitsInt32(ReadBankAmount("2147483648")));
    EXPECT_TRUE(FitsInt32(ReadBankAmount("2147483647")));
    EXPECT_TRUE(FitsInt32(ReadBankAmount("-2147483648")));
    EXPECT_FALSE(FitsInt32(ReadBankAmount("-2147483649")));
}

TEST(BankAmount, SaturatesAtTheInt64Bounds) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    EXPECT_EQ(ReadBankAmount("9223372036854775807"), kMax);
    EXPECT_EQ(ReadBankAmount("9223372036854775808"), kMax);
    EXPECT_EQ(ReadBankAmount("-9223372036854775808"), kMin);
    EXPECT_EQ(ReadBankAmount("-9223372036854775809"), kMin);
    // 63 digits, as many as an edit is read with.
    EXPECT_EQ(ReadBankAmount(std::string(63, '9')), kMax);
    EXPECT_EQ(ReadBankAmount("-" + std::string(62, '9')), kMin);
    // A wrap would have come back small or negative.
    EXPECT_EQ(ReadBankAmount("18446744073709551716"), kMax);
}

}  // namespace
