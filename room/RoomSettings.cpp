/*
 * Moves the table preferences between the settings file, memory and the record for the game
 * servers. Reading and writing both run through RoomSetFields, which hands the keys to a Reader or
 * a Writer, so the two directions share one field list. The password passes through
 * ProtectTablePassword on the way out and OpenTablePassword on the way in, and CheckTablePassword
 * decides whether a stored value that is not in protected form may count as a password. No state
 * is kept between calls.
 */
#include "room/RoomSettings.h"

#include <climits>
#include <cstdint>
#include <optional>
#include <vector>

#include "account/TextChecks.h"
#include "base/LogThread.h"
#include "data/IniWriter.h"
#include "platform/Protect.h"
#include "util/CodePage.h"
#include "util/SkinIni.h"
#include "util/StringUtil.h"

namespace {

constexpr char kSection[] = "roomset";

// The keys in the order they are written.
template <class Io, class S>
void RoomSetFields(Io& io, S& s) {
    // Io sets the direction: a Reader fills s, while a Writer gets a const s and copies from it. A
    // field added here is both read and written.
    io.Password("password", s.password);
    io.Flag("withvip", s.withVip);
    io.Flag("psd", s.psd);
    io.Flag("flagnet", s.flagNet);
    io.Flag("flaggold", s.flagGold);
    io.Flag("flagscore", s.flagScore);
    io.Flag("sameip", s.sameIp);
    io.Number("invite", s.invite);
    io.Number("net", s.net);
    io.Number("gold", s.gold);
    io.Number("score", s.score);
}

struct Reader {
    // Held by reference, so the path must outlive the Reader.
    const std::string& path;
    void Password(const char* key, std::string& value) {
        value = OpenTablePassword(IniReadString(kSection, key, path));
    }
    // Any nonzero number reads as true, although Writer stores only 1 or 0.
    void Flag(const char* key, bool& value) { value = IniReadInt(kSection, key, path) != 0; }
    void Number(const char* key, int& value) { value = IniReadInt(kSection, key, path); }
};

struct Writer {
    std::vector<IniEntry> entries;
    void Password(const char* key, const std::string& value) {
        entries.push_back({kSection, key, ProtectTablePassword(value)});
    }
    void Flag(const char* key, bool value) {
        entries.push_back({kSection, key, value ? "1" : "0"});
    }
    void Number(const char* key, int value) {
        entries.push_back({kSection, key, std::to_string(value)});
    }
};

}  // namespace

RoomSettings ReadRoomSettings(const std::string& path) {
    RoomSettings settings;
    Reader reader{path};
    RoomSetFields(reader, settings);
    return settings;
}

bool WriteRoomSettings(const std::string& path, const RoomSettings& settings) {
    Writer writer;
    RoomSetFields(writer, settings);
    if (WriteIniEntries(path, writer.entries)) return true;
    LogFormat(LOG_ERROR, "WriteRoomSettings: the room settings were not written");
    return false;
}

std::string ProtectTablePassword(const std::string& plain) {
    // An empty password never reaches the protection layer, so clearing it logs no warning.
    if (plain.empty()) return {};
    std::optional<std::string> stored = Platform::Protect(plain, Platform::ProtectForm::Base64);
    if (stored) return *stored;
    // The protection layer has logged why; the password is not kept in the clear instead.
    LogFormat(LOG_WARN, "ProtectTablePassword: the table password is not stored");
    return {};
}

std::string OpenTablePassword(const std::string& stored) {
    if (stored.empty()) return {};
    std::string plain;
    switch (Platform::Unprotect(stored, Platform::ProtectForm::Base64, plain)) {
        case Platform::UnprotectResult::Opened:
            return plain;
        case Platform::UnprotectResult::Malformed:
            // Written in the clear by an older version, which only stored what the table prompt
            // takes. Anything else is no password: it could not be shown or sent as one, and one
            // too long would, stored protected, no longer read back whole.
            if (CheckTablePassword(stored) == TablePasswordFault::None) return stored;
            LogFormat(LOG_WARN, "OpenTablePassword: a stored value is no table password");
            return {};
        case Platform::UnprotectResult::NoKey:
        case Platform::UnprotectResult::DoesNotOpen:
            break;  // protected, but not for us: never a password to show or send
    }
    return {};
}

TablePasswordFault CheckTablePassword(const std::string& text) {
    if (text.empty()) return TablePasswordFault::None;
    if (HasNonAsciiChar(text)) return TablePasswordFault::NotAscii;
    // Counted in GBK bytes, as the table password prompt counts them.
    const size_t bytes = GbkLength(text);
    // After the ASCII test a character is one byte, so 5 characters fail, 6 and 16 pass, and 17
    // fail.
    if (bytes < kTablePasswordMin || bytes > kTablePasswordMax) return TablePasswordFault::Length;
    return TablePasswordFault::None;
}

bool IsLimitText(const std::string& text) {
    // Ten digits at most keep the sum well inside int64_t, the largest being 9999999999. The last
    // test makes the exact cut: 2147483647 passes, 2147483648 does not. Leading zeros count
    // towards the ten, and an empty text skips the loop and passes.
    if (text.size() > 10) return false;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value <= INT_MAX;
}

RoomSetInfo MakeRoomSetInfo(RoomSetInfo kept, bool watch, const RoomSettings* shown,
                            const std::string& password) {
    constexpr int32_t kDialogBits =
        kRoomSetWithVip | kRoomSetSameIp | kRoomSetNet | kRoomSetGold | kRoomSetScore;
    // Replaced before the null test, so the watch bit is current even when the rest stays as kept.
    kept.value1 = (kept.value1 & ~kRoomSetWatch) | (watch ? kRoomSetWatch : 0);
    if (shown == nullptr) return kept;
    // The bits are cleared first so that an option now off drops out of the kept value. With
    // watch, withVip and flagGold on and the others off, the low six bits become 0x1 | 0x2 | 0x10
    // = 0x13; the higher bits stay.
    kept.value1 = (kept.value1 & ~kDialogBits) | (shown->withVip ? kRoomSetWithVip : 0) |
                  (shown->sameIp ? kRoomSetSameIp : 0) | (shown->flagNet ? kRoomSetNet : 0) |
                  (shown->flagGold ? kRoomSetGold : 0) | (shown->flagScore ? kRoomSetScore : 0);
    kept.flag1 = shown->withVip ? 1 : 0;
    kept.flag2 = shown->sameIp ? 1 : 0;
    kept.flag3 = shown->invite == 1 ? 1 : 0;
    // The limits are copied whether or not their switches are on; only the bits in value1 tell
    // that.
    kept.value2 = shown->net;
    kept.value3 = shown->gold;
    kept.value4 = shown->score;
    kept.text = password;
    return kept;
}
