/*
 * Classifies a number by walking up bounds that roughly double from step to step. LevelFromExp
 * finds the level and passes it to RankTitle for the name; ScoreTitle has bounds of its own.
 */
#include "util/PlayerTitle.h"

namespace {

const char* const kRankTitles[] = {"百夫长", "千户", "参领",     "佐领",     "参将", "副将",
                                   "总兵",   "将军", "兵部侍郎", "兵部尚书", "元帅"};

const char* const kScoreTitles[] = {"初来乍到", "勤学苦练", "青年才俊", "小有名气", "声名鹊起",
                                    "初为人师", "桃李满园", "一方宗师", "藏巧于拙", "大智若愚",
                                    "小隐于野", "大隐于市", "化外高人", "万世师表", "千古一圣"};

constexpr int kTopLevel = 12;
constexpr int kFirstBound = 120;  // lower bound of level 2

}  // namespace

std::string RankTitle(int level) {
    // Every value outside 1 to 11, not just level 12, gets the title that is not in the table.
    if (level >= 1 && level <= 11) return kRankTitles[level - 1];
    return "大元帅";
}

void LevelFromExp(int& level, int exp, int& percent, std::string& title, int& upper, int& toNext) {
    if (exp < 0) exp = 0;
    if (exp < kFirstBound) {
        level = 1;
        upper = kFirstBound;
        percent = exp * 100 / kFirstBound;
        toNext = kFirstBound - exp;
    } else {
        int lower = kFirstBound;  // L(n) = 120 * 2^(n - 2)
        level = 2;
        // For exp 500 the bound goes 120, 240, 480 and the level 2, 3, 4; then upper is 960,
        // percent 20 * 100 / 480 = 4 and toNext 460.
        while (level < kTopLevel && exp >= 2 * lower) {
            lower *= 2;
            ++level;
        }
        upper = 2 * lower;
        if (level == kTopLevel) {
            percent = 100;
            toNext = 0;
        } else {
            percent = static_cast<int>(static_cast<long long>(exp - lower) * 100 / lower);
            toNext = upper - exp;
        }
    }
    title = RankTitle(level);
}

std::string ScoreTitle(int score) {
    // The lowest score of each title after the first; the last bound is 163810, not the 163830
    // that doubling would give.
    static const int kBounds[] = {10,   30,   70,    150,   310,   630,   1270,
                                  2550, 5110, 10230, 20470, 40950, 81910, 163810};
    // Counts the bounds reached: a score of 30 passes 10 and 30, so i is 2. There must be one
    // title more than bounds, as i ends at 14 for the highest scores.
    int i = 0;
    for (const int bound : kBounds) {
        if (score < bound) break;
        ++i;
    }
    return kScoreTitles[i];
}
