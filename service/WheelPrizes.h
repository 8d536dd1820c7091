// ReadWheelPrizes: the lucky wheel's prizes from the config.lua of its folder (the file comes
// with the program files from the host). Any thread.
#pragma once

#include <map>
#include <string>

#include "service/WheelSpin.h"

// Prizes "awardinfo01" to "awardinfo<awardnum>" by id (a later one with the same id replaces
// the earlier); at most kMaxWheelPrizes entries are read. Empty when the file does not run or
// awardnum is not above 0.
constexpr int kMaxWheelPrizes = 10000;
std::map<int, WheelPrize> ReadWheelPrizes(const std::string& path);
