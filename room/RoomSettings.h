// The table preferences of the per-user settings file UserSet\<account>.ini, section [roomset],
// read and written through one field list: the table password (kept protected in the file),
// the VIP and password options, the net, gold and score limits with their switches, the same-IP
// option and the invitation choice. Plain functions; user-interface thread (the settings file
// has no other user).
#pragma once

#include <cstddef>
#include <string>

#include "protocol/GameBodies.h"

struct RoomSettings {
    std::string password;  // clear in memory, protected in the file
    bool withVip = false;
    bool psd = false;  // the password is on
    bool flagNet = false;
    bool flagGold = false;
    bool flagScore = false;
    bool sameIp = false;
    int invite = 0;  // 0 accepted, 1 refused, 2 neither chosen; other values read as they are
    int net = 0;
    int gold = 0;
    int score = 0;

    bool operator==(const RoomSettings&) const = default;
};

// [roomset] of the file; a missing file, section or key reads as empty or 0. A "password" that
// opens as a protected value is that value; one that is not in the protected form is a clear
// password written by an older version and is taken as it is; one that does not open (no key,
// or another key) reads as empty.
RoomSettings ReadRoomSettings(const std::string& path);
// Writes every key of [roomset], keeping the rest of the file (one rename). The password goes
// in protected; without a usable key it is left out (an empty value, logged). False, and the
// file as it was, when it cannot be written.
bool WriteRoomSettings(const std::string& path, const RoomSettings& settings);

// The stored form of a table password: "" for an empty one, and when nothing can be protected.
std::string ProtectTablePassword(const std::string& plain);
// The password of a stored value, by the rules of ReadRoomSettings.
std::string OpenTablePassword(const std::string& stored);

// What keeps a typed table password from being saved. The table password prompt takes only
// passwords of 6 to 16 bytes without a double-byte character, so none other may be stored.
enum class TablePasswordFault { None, NotAscii, Length };
constexpr size_t kTablePasswordMin = 6;
constexpr size_t kTablePasswordMax = 16;
// An empty text is no password and passes.
TablePasswordFault CheckTablePassword(const std::string& text);

// A limit as the limit edits take it: empty, or decimal digits of a value from 0 to 2147483647.
bool IsLimitText(const std::string& text);

// Bits of the table preferences' first value: the watch option of the settings page, then the
// room settings' VIP option, same-IP option and the switches of the three limits.
enum RoomSetBits : int32_t {
    kRoomSetWatch = 0x1,
    kRoomSetWithVip = 0x2,
    kRoomSetSameIp = 0x4,
    kRoomSetNet = 0x8,
    kRoomSetGold = 0x10,
    kRoomSetScore = 0x20,
};

// The table preferences the game servers get, from the kept ones: the watch bit, and with the
// room settings shown (null before the room page made its dialog, when the kept ones stand)
// their bits, flag1 the VIP option, flag2 the same-IP option, flag3 invitations refused,
// value2 to value4 the net, gold and score limits and the text the table password in use
// (empty while it is off). The other fields stay as they were kept.
RoomSetInfo MakeRoomSetInfo(RoomSetInfo kept, bool watch, const RoomSettings* shown,
                            const std::string& password);
