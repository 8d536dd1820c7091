#include <gtest/gtest.h>

#include <climits>

#include "lobby/MainTexts.h"
#include "lobby/VipCountdown.h"
#include "lobby/WordFilter.h"

namespace {

TEST(MainTexts, GoldWarningStartsAboveFiveHundredMillion) {
    EXPECT_FALSE(GoldOverLimit(500000000));
    EXPECT_TRUE(GoldOverLimit(500000001));
    EXPECT_FALSE(GoldOverLimit(-1));
    EXPECT_TRUE(GoldOverLimit(INT_MAX));
}

TEST(MainTexts, OnlineTime) {
    struct Case {
        int minutes;
        const char* text;
    };
    const Case cases[] = {
        {0, ""},
        {-5, ""},
        {1, "在线时间: 1分钟"},
        {59, "在线时间: 59分钟"},
        {60, "在线时间: 1小时 0分钟"},
        {61, "在线时间: 1小时 1分钟"},
        {1500, "在线时间: 25小时 0分钟"},
    };
    for (const Case& c : cases) EXPECT_EQ(OnlineTimeText(c.minutes), c.text) << c.minutes;
}

TEST(MainTexts, MemberTips) {
    const int64_t now = 1800000000;
    struct Case {
        int64_t secondsLeft;
        int days;
        const char* tip;
    };
    const Case cases[] = {
        // A started hour counts whole: 90 minutes are 2 hours.
        {90 * 60, 12, "已成为会员12天\n会员还剩下2小时"},
        {3600, 12, "已成为会员12天\n会员还剩下1小时"},
        {1, 12, "已成为会员12天\n会员还剩下1小时"},
        {86400 + 3600, 30, "已成为会员30天\n会员还剩下1天1小时"},
        {2 * 86400 + 30 * 60, 30, "已成为会员30天\n会员还剩下2天1小时"},
        {0, 12, "已成为会员12天\n您的会员已过期"},
        {-100, 3, "已成为会员3天\n您的会员已过期"},
        {0, 0, "尚未开通会员，点击了解更多会员特权"},
        {-100, 0, "尚未开通会员，点击了解更多会员特权"},
        // Far ends do not overflow.
        {int64_t{400} * 86400, 1, "已成为会员1天\n会员还剩下400天0小时"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MemberTipText(now + c.secondsLeft, now, c.days), c.tip) << c.secondsLeft;
    }
}

TEST(MainTexts, LevelTipNamesTheNextTitle) {
    EXPECT_EQ(LevelTipText("百夫长", 1, 0), "百夫长(1级)，离下一级：\n千户(2级)大约还有1小时");
    EXPECT_EQ(LevelTipText("千户", 2, 150), "千户(2级)，离下一级：\n参领(3级)大约还有3小时");
    EXPECT_EQ(LevelTipText("元帅", 11, 59), "元帅(11级)，离下一级：\n大元帅(12级)大约还有1小时");
}

TEST(MainTexts, TitleButtonTips) {
    EXPECT_EQ(TitleButtonTip(1001), "关闭");
    EXPECT_EQ(TitleButtonTip(1004), "解除帐号绑定本机");
    EXPECT_EQ(TitleButtonTip(1018), "刷新");
    EXPECT_EQ(TitleButtonTip(1006), "");
    EXPECT_EQ(TitleButtonTip(0), "");
}

TEST(VipCountdown, ArmsWithinATimersRange) {
    const int64_t now = 1800000000;
    struct Case {
        int64_t endTime;
        bool expired;
        int delayMs;
    };
    const Case cases[] = {
        {now + 1, false, 11000},
        {now + 60, false, 70000},
        // 30 days are more than a timer holds: it waits the longest it can and is re-armed.
        {now + 30 * 86400, false, INT_MAX},
        {now + int64_t{INT_MAX}, false, INT_MAX},
        {now, true, 0},
        {now - 86400, true, 0},
        {0, true, 0},
    };
    for (const Case& c : cases) {
        const VipCountdown countdown = ComputeVipCountdown(c.endTime, now);
        EXPECT_EQ(countdown.expired, c.expired) << c.endTime - now;
        EXPECT_EQ(countdown.delayMs, c.delayMs) << c.endTime - now;
    }
    // The last stretch of a long wait arms for the rest exactly.
    const int64_t end = now + 30 * 86400;
    const int64_t later = now + INT_MAX / 1000;
    EXPECT_EQ(ComputeVipCountdown(end, later).delayMs,
              static_cast<int>((end - later) * 1000 + 10000));
}

TEST(WordFilter, MasksEachCharacterOnce) {
    CWordFilter filter;
    filter.SetWords({"赌博", "", "abc", "**"});
    struct Case {
        const char* text;
        const char* masked;
        bool changed;
    };
    const Case cases[] = {
        // A word of four GBK bytes becomes two stars.
        {"来赌博吧", "来**吧", true},
        {"赌博赌博", "****", true},
        {"xabcx abc", "x***x ***", true},
        {"abab", "abab", false},
        // A word that holds stars masks itself without looping.
        {"a**b", "a**b", true},
        {"", "", false},
        {"平安", "平安", false},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(filter.Filter(text), c.changed) << c.text;
        EXPECT_EQ(text, c.masked) << c.text;
    }
    // The empty word was left out.
    EXPECT_EQ(filter.Words().size(), 3u);
    // No words: nothing changes.
    CWordFilter none;
    std::string text = "赌博";
    EXPECT_FALSE(none.Filter(text));
    EXPECT_EQ(text, "赌博");
}

TEST(WordFilter, NeverMatchesAcrossCharacters) {
    // In GBK "赌博" is B6 C4 B2 A9, and its middle bytes C4 B2 spell "牟": a byte search on
    // the GBK form would mask half of each character.
    CWordFilter filter;
    filter.SetWords({"牟"});
    std::string text = "赌博";
    EXPECT_FALSE(filter.Filter(text));
    EXPECT_EQ(text, "赌博");
}

}  // namespace
