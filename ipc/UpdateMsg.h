// The update messages between the lobby and the updater: the payload of one data frame each,
// beginning with UpdateMsgHeader (total size, id). Every field has a fixed offset and size;
// integers are 32-bit little-endian, texts fixed GBK fields padded with zero bytes, cut so that
// at least one zero byte ends every field.
//
// In memory the texts are UTF-8. Encode gives the whole message; Decode refuses a message
// shorter than its id's fixed size or of another id, and never reads past a field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum : uint32_t {
    UPDMSG_ADD_SERVER = 0x3211,
    UPDMSG_UPDATE_MODULE = 0x3212,
    UPDMSG_MODULE_RESULT = 0x3213,
    UPDMSG_UPDATE_LOBBY = 0x3214,
    UPDMSG_LOBBY_RESULT = 0x3215,
    UPDMSG_QUIT = 0x3216,
    UPDMSG_SET_WINDOW_POS = 0x3217,
    UPDMSG_SET_LOWERCASE_KEYS = 0x3218,
    UPDMSG_SET_SKIN = 0x3219,
};

struct UpdateMsgHeader {
    static constexpr size_t kSize = 8;
    uint32_t size = 0;  // total, header included; receivers do not rely on it
    uint32_t id = 0;
};

// The header of a message; false when fewer than 8 bytes.
bool ReadUpdateMsgHeader(const void* data, size_t length, UpdateMsgHeader& out);
// The fixed size of the message of an id; 0 for an unknown id.
uint32_t UpdateMsgSize(uint32_t id);

// One download server (lobby to updater).
struct UpdMsgAddServer {
    static constexpr uint32_t kId = UPDMSG_ADD_SERVER;
    static constexpr uint32_t kSize = 1040;
    std::string address;  // 1024 bytes at 8
    int32_t group = 0;    // at 1032
    int32_t second = 0;   // at 1036
};

// Download and install one module (lobby to updater).
struct UpdMsgUpdateModule {
    static constexpr uint32_t kId = UPDMSG_UPDATE_MODULE;
    static constexpr uint32_t kSize = 3596;
    uint32_t tag = 0;         // at 8
    std::string name;         // 256 bytes at 12
    std::string key;          // 256 bytes at 268
    std::string localFolder;  // 1024 bytes at 524
    std::string netFolder;    // 1024 bytes at 1548
    std::string tempFolder;   // 1024 bytes at 2572
};

// The outcome of one module task (updater to lobby).
struct UpdMsgModuleResult {
    static constexpr uint32_t kId = UPDMSG_MODULE_RESULT;
    static constexpr uint32_t kSize = 1548;
    std::string key;     // 256 bytes at 8
    std::string name;    // 256 bytes at 264
    int32_t result = 0;  // at 520: 0 done, 1 failed, 2 cancelled
    std::string text;    // 1024 bytes at 524
};

// Download or install the lobby package (lobby to updater); the first 3596 bytes are laid out
// as UpdMsgUpdateModule.
struct UpdMsgUpdateLobby {
    static constexpr uint32_t kId = UPDMSG_UPDATE_LOBBY;
    static constexpr uint32_t kSize = 4128;
    uint32_t tag = 0;
    std::string name;
    std::string key;
    std::string localFolder;
    std::string netFolder;
    std::string tempFolder;
    int32_t followUp = 0;          // at 3596
    int32_t kind = 0;              // at 3600: 1 download only, 2 install
    int32_t stay = 0;              // at 3604
    std::string catalogueVersion;  // 260 bytes at 3608
    std::string lobbyProgram;      // 260 bytes at 3868
};

// The outcome of a download-only lobby task (updater to lobby).
struct UpdMsgLobbyResult {
    static constexpr uint32_t kId = UPDMSG_LOBBY_RESULT;
    static constexpr uint32_t kSize = 1036;
    int32_t result = 0;  // at 8
    std::string text;    // 1024 bytes at 12
};

struct UpdMsgQuit {
    static constexpr uint32_t kId = UPDMSG_QUIT;
    static constexpr uint32_t kSize = 12;
    int32_t argument = 0;
};

struct UpdMsgSetWindowPos {
    static constexpr uint32_t kId = UPDMSG_SET_WINDOW_POS;
    static constexpr uint32_t kSize = 32;
    int32_t insertAfter = 0;  // at 8, 0 = top of the z-order
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t flags = 0;  // at 28
};

struct UpdMsgSetLowercaseKeys {
    static constexpr uint32_t kId = UPDMSG_SET_LOWERCASE_KEYS;
    static constexpr uint32_t kSize = 12;
    int32_t flag = 0;
};

struct UpdMsgSetSkin {
    static constexpr uint32_t kId = UPDMSG_SET_SKIN;
    static constexpr uint32_t kSize = 12;
    int32_t skinSet = 0;
};

std::string EncodeUpdateMsg(const UpdMsgAddServer& msg);
std::string EncodeUpdateMsg(const UpdMsgUpdateModule& msg);
std::string EncodeUpdateMsg(const UpdMsgModuleResult& msg);
std::string EncodeUpdateMsg(const UpdMsgUpdateLobby& msg);
std::string EncodeUpdateMsg(const UpdMsgLobbyResult& msg);
std::string EncodeUpdateMsg(const UpdMsgQuit& msg);
std::string EncodeUpdateMsg(const UpdMsgSetWindowPos& msg);
std::string EncodeUpdateMsg(const UpdMsgSetLowercaseKeys& msg);
std::string EncodeUpdateMsg(const UpdMsgSetSkin& msg);

bool DecodeUpdateMsg(const void* data, size_t length, UpdMsgAddServer& out);
bool DecodeUpdateMsg(const void* data, size_t length, UpdMsgUpdateModule& out);
bool DecodeUpdateMsg(const void* data, size_t length, UpdMsgModuleResult& out);
bool DecodeUpdateMsg(const void* data, size_t length, UpdMsgUpdateLobby& out);
bool DecodeUpdateMsg(const void* data, size_t length, UpdMsgLobbyResult& out);
bool DecodeUpdateMsg(const void* data, size_t length, UpdMsgQuit& out);
bool DecodeUpdateMsg(const void* data, size_t length, UpdMsgSetWindowPos& out);
bool DecodeUpdateMsg(const void* data, size_t length, UpdMsgSetLowercaseKeys& out);
bool DecodeUpdateMsg(const void* data, size_t length, UpdMsgSetSkin& out);
