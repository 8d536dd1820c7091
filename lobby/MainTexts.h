// The texts the main window makes from the player's values: gold and online time, the tips of
// its title buttons, of the member badge and of the level. Free of shared state; any thread.
#pragma once

#include <cstdint>
#include <string>

// Gold carried above this asks the player to put some into the bank.
inline constexpr int kGoldWarnLimit = 500000000;
inline constexpr char kGoldWarnText[] = "您携带金币已超过5亿\n为了安全，请将一部分存入银行";
bool GoldOverLimit(int gold);

// "在线时间: %d小时 %d分钟" from 60 minutes on, "在线时间: %d分钟" below; "" for none (≤ 0).
std::string OnlineTimeText(int minutes);

// The tip of a title-bar button; "" for ids without one.
std::string TitleButtonTip(int id);

// The member badge's tip: membership ends at endTime (seconds since 1970), it is nowSeconds, the
// player has been a member for memberDays days.
std::string MemberTipText(int64_t endTime, int64_t nowSeconds, int memberDays);

// The level's tip: the player's title and level, and the hours still needed for the next one.
std::string LevelTipText(const std::string& title, int level, int minutesToNext);
