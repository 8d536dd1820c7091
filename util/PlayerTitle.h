// The fixed tables that turn experience into a level and rank title, and a game score into a
// score title.
#pragma once

#include <string>

std::string RankTitle(int level);
// level, percent of the way to the next level, rank title, upper bound of the level, and the
// experience still missing. Negative experience counts as 0.
void LevelFromExp(int& level, int exp, int& percent, std::string& title, int& upper, int& toNext);
std::string ScoreTitle(int score);
