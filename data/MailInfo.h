// MailInfo: one mail's header, as the mail list holds it and as the 108 bytes of its header file
// (<id>.mail) hold it. Texts are UTF-8 here and GBK in the file, each cut on a character to its
// field; integers are 32-bit little-endian. Free of shared state; any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct PlayerMailEntry;

struct MailItem {
    int32_t id = 0;
    int32_t count = 0;
    bool operator==(const MailItem&) const = default;
};

struct MailInfo {
    static constexpr size_t kFileSize = 108;
    static constexpr int kMaxItems = 3;
    static constexpr size_t kTitleWidth = 33;   // 32 GBK bytes and a NUL
    static constexpr size_t kSenderWidth = 22;  // 21 GBK bytes and a NUL

    int32_t id = 0;
    std::string title;
    int32_t param1 = 0;
    int32_t param2 = 0;
    std::string sender;
    int32_t time = 0;  // seconds since 1970; 0: no time
    int32_t read = 0;  // 0 unread, 1 read
    int32_t itemCount = 0;
    std::array<MailItem, kMaxItems> items{};
    bool operator==(const MailInfo&) const = default;
};

using MailBytes = std::array<uint8_t, MailInfo::kFileSize>;

// A mail as the lobby server sends it: the header built from its entry and its body (UTF-8).
struct ReceivedMail {
    MailInfo header;
    std::string body;
};

// The header file's bytes; padding is zero, texts are cut to their fields.
MailBytes EncodeMailInfo(const MailInfo& mail);
// The first 108 bytes as a header; false (out untouched) when there are fewer. A text without
// its NUL ends at its field's end; the item count is brought into 0..3 (see ClampItems).
bool DecodeMailInfo(std::string_view bytes, MailInfo& out);
// itemCount into 0..3; the pairs at and after it become zero.
void ClampItems(MailInfo& mail);
// The header of a received mail: id, title and sender from the entry, time from its value6,
// the read flag from its value5, param1 and param2 from its value3 and value4, and the pairs
// from its attachment text ("x:item:count" parts joined by ','; the count of parts, at most 3,
// is the item count; a part without exactly three fields leaves its pair zero).
MailInfo MailInfoFromEntry(const PlayerMailEntry& entry);
