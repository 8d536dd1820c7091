/*
 * Runs the wheel's Lua config and collects its numbered prize tables into a map keyed by prize id.
 */
#include "service/WheelPrizes.h"

#include "base/LogThread.h"
#include "util/LuaWrapper.h"
#include "util/Path.h"
#include "util/StringUtil.h"

std::map<int, WheelPrize> ReadWheelPrizes(const std::string& path) {
    std::map<int, WheelPrize> prizes;
    CLuaWrapper lua;
    int count = 0;
    // The script has to run before awardnum can be read; if either fails, or the count is below 1,
    // the map stays empty.
    if (!lua.DoFile(ToFsPath(path)) || !lua.GetInt("awardnum", count) || count <= 0) return prizes;
    if (count > kMaxWheelPrizes) {
        // A count near INT_MAX would keep the start-up reading for hours.
        LogFormat(LOG_ERROR, "ReadWheelPrizes awardnum %d, read %d", count, kMaxWheelPrizes);
        count = kMaxWheelPrizes;
    }
    for (int i = 1; i <= count; ++i) {
        std::string key;
        // The width is a minimum: 1 gives awardinfo01, 100 gives awardinfo100.
        FormatString(key, "awardinfo%02d", i);
        WheelPrize prize;
        lua.GetInt(key + ".id", prize.id);
        lua.GetInt(key + ".angle", prize.angle);
        lua.GetString(key + ".name", prize.name);
        lua.GetString(key + ".dsp", prize.dsp);
        prizes[prize.id] = prize;
    }
    return prizes;
}
