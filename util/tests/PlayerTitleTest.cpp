/*
 * Checks the experience and score tables on both sides of their limits, where an off-by-one would
 * show. Level, percent, title and limits come back through reference parameters.
 */
#include <gtest/gtest.h>

#include "util/PlayerTitle.h"

namespace {

TEST(PlayerTitle, LevelTableAtItsBounds) {
    // The limits double from 120 upwards, and percent is the cut share of the current level: 239
    // is 119 of 120 into level 2, so 99. Level 12 is the last and reports 100 with nothing to go.
    // Negative experience counts as 0.
    const struct {
        int exp, level, percent, upper, toNext;
        const char* title;
    } cases[] = {
        {0, 1, 0, 120, 120, "百夫长"},
        {60, 1, 50, 120, 60, "百夫长"},
        {119, 1, 99, 120, 1, "百夫长"},
        {120, 2, 0, 240, 120, "千户"},
        {239, 2, 99, 240, 1, "千户"},
        {240, 3, 0, 480, 240, "参领"},
        {7679, 7, 99, 7680, 1, "总兵"},
        {7680, 8, 0, 15360, 7680, "将军"},
        {122879, 11, 99, 122880, 1, "元帅"},
        {122880, 12, 100, 245760, 0, "大元帅"},
        {2000000000, 12, 100, 245760, 0, "大元帅"},
        {-5, 1, 0, 120, 120, "百夫长"},
    };
    for (const auto& c : cases) {
        int level = 0, percent = 0, upper = 0, toNext = 0;
        std::string title;
        LevelFromExp(level, c.exp, percent, title, upper, toNext);
        EXPECT_EQ(level, c.level) << c.exp;
        EXPECT_EQ(percent, c.percent) << c.exp;
        EXPECT_EQ(upper, c.upper) << c.exp;
        EXPECT_EQ(toNext, c.toNext) << c.exp;
        EXPECT_EQ(title, c.title) << c.exp;
    }
    EXPECT_EQ(RankTitle(9), "兵部侍郎");
    // Rank 0 yields the same title as level 12 above.
    EXPECT_EQ(RankTitle(0), "大元帅");
}

TEST(PlayerTitle, ScoreTitlesAtTheirBounds) {
    // A title starts at its limit itself, and negative scores share the first one.
    const struct {
        int score;
        const char* title;
    } cases[] = {
        {-3, "初来乍到"},     {9, "初来乍到"},          {10, "勤学苦练"},    {29, "勤学苦练"},
        {30, "青年才俊"},     {149, "小有名气"},        {150, "声名鹊起"},   {5109, "藏巧于拙"},
        {5110, "大智若愚"},   {81909, "化外高人"},      {81910, "万世师表"}, {163809, "万世师表"},
        {163810, "千古一圣"}, {2147483647, "千古一圣"},
    };
    for (const auto& c : cases) EXPECT_EQ(ScoreTitle(c.score), c.title) << c.score;
}

}  // namespace
