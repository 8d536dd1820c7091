/*
 * Turns the update structs into fixed-size byte messages and back. Encoding fills a zeroed Writer
 * at fixed offsets and moves its bytes out. Decoding first asks Accepts to check length and id,
 * and only then lets a Reader load fields straight from the caller's buffer. Messages with a
 * common layout share templates; for the others the offsets in an Encode and its Decode must be
 * changed together. No state is kept between calls.
 */
#include "ipc/UpdateMsg.h"

#include <cstring>

#include "ipc/ByteOrder.h"
#include "util/CodePage.h"

namespace {

using IPC::LoadU32;
using IPC::StoreU32;

// Fills one message of a fixed size, field by field.
class Writer {
  public:
    // The buffer starts as zeros, so the rest of a short text goes out as zero padding without
    // further work.
    Writer(uint32_t id, uint32_t size) : m_bytes(size, '\0') {
        U32(0, size);
        U32(4, id);
    }
    void U32(size_t at, uint32_t value) { StoreU32(Bytes() + at, value); }
    // The cast keeps the bit pattern: -1 travels as 0xFFFFFFFF and Reader::I32 turns it back into
    // -1.
    void I32(size_t at, int32_t value) { U32(at, static_cast<uint32_t>(value)); }
    // The GBK form of a UTF-8 text, cut to size - 1 bytes without splitting a character.
    void Text(size_t at, size_t size, const std::string& utf8) {
        // With at most size - 1 bytes copied, the last byte of the field keeps its zero from the
        // constructor: a 256-byte field carries up to 255 bytes of GBK.
        const std::string gbk = CutGbkBytes(Utf8ToAnsi(utf8), size - 1);
        std::memcpy(Bytes() + at, gbk.data(), gbk.size());
    }
    std::string Take() { return std::move(m_bytes); }

  private:
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(m_bytes.data()); }
    std::string m_bytes;
};

// Reads one message whose length and id have been checked.
class Reader {
  public:
    // Borrows the buffer, which must outlive the Reader. Offsets are not checked here, so the
    // length has to be checked before any field is read.
    explicit Reader(const void* data) : m_bytes(static_cast<const uint8_t*>(data)) {}
    uint32_t U32(size_t at) const { return LoadU32(m_bytes + at); }
    int32_t I32(size_t at) const { return static_cast<int32_t>(U32(at)); }
    // The text up to the first zero byte, or the whole field when there is none.
    std::string Text(size_t at, size_t size) const {
        const auto* field = reinterpret_cast<const char*>(m_bytes + at);
        const void* zero = std::memchr(field, 0, size);
        const size_t length =
            zero ? static_cast<size_t>(static_cast<const char*>(zero) - field) : size;
        return AnsiToUtf8(std::string_view(field, length));
    }

  private:
    const uint8_t* m_bytes;
};

template <class Msg>
bool Accepts(const void* data, size_t length) {
    // A longer message passes and its extra bytes are ignored. The size written in the header is
    // not compared; the length given by the caller decides.
    UpdateMsgHeader header;
    return data && length >= Msg::kSize && ReadUpdateMsgHeader(data, length, header) &&
           header.id == Msg::kId;
}

// The fields shared by the module and lobby requests.
template <class Msg>
void WriteModuleFields(Writer& w, const Msg& msg) {
    // Each text begins where the one before ends: 12 + 256 = 268, 268 + 256 = 524, then steps of
    // 1024 up to 2572 + 1024 = 3596, the full size of a module request. ReadModuleFields must use
    // the same offsets.
    w.U32(8, msg.tag);
    w.Text(12, 256, msg.name);
    w.Text(268, 256, msg.key);
    w.Text(524, 1024, msg.localFolder);
    w.Text(1548, 1024, msg.netFolder);
    w.Text(2572, 1024, msg.tempFolder);
}

template <class Msg>
void ReadModuleFields(const Reader& r, Msg& msg) {
    msg.tag = r.U32(8);
    msg.name = r.Text(12, 256);
    msg.key = r.Text(268, 256);
    msg.localFolder = r.Text(524, 1024);
    msg.netFolder = r.Text(1548, 1024);
    msg.tempFolder = r.Text(2572, 1024);
}

// The messages whose body is one integer at 8.
template <class Msg>
std::string EncodeOneInt(int32_t value) {
    Writer w(Msg::kId, Msg::kSize);
    w.I32(8, value);
    return w.Take();
}

// On refusal value is left as it was.
template <class Msg>
bool DecodeOneInt(const void* data, size_t length, int32_t& value) {
    if (!Accepts<Msg>(data, length)) return false;
    value = Reader(data).I32(8);
    return true;
}

}  // namespace

bool ReadUpdateMsgHeader(const void* data, size_t length, UpdateMsgHeader& out) {
    if (!data || length < UpdateMsgHeader::kSize) return false;
    const Reader r(data);
    out.size = r.U32(0);
    out.id = r.U32(4);
    return true;
}

// A new message type needs a case here besides its struct, or its id counts as unknown.
uint32_t UpdateMsgSize(uint32_t id) {
    switch (id) {
        case UPDMSG_ADD_SERVER:
            return UpdMsgAddServer::kSize;
        case UPDMSG_UPDATE_MODULE:
            return UpdMsgUpdateModule::kSize;
        case UPDMSG_MODULE_RESULT:
            return UpdMsgModuleResult::kSize;
        case UPDMSG_UPDATE_LOBBY:
            return UpdMsgUpdateLobby::kSize;
        case UPDMSG_LOBBY_RESULT:
            return UpdMsgLobbyResult::kSize;
        case UPDMSG_QUIT:
            return UpdMsgQuit::kSize;
        case UPDMSG_SET_WINDOW_POS:
            return UpdMsgSetWindowPos::kSize;
        case UPDMSG_SET_LOWERCASE_KEYS:
            return UpdMsgSetLowercaseKeys::kSize;
        case UPDMSG_SET_SKIN:
            return UpdMsgSetSkin::kSize;
        default:
            return 0;
    }
}

std::string EncodeUpdateMsg(const UpdMsgAddServer& msg) {
    Writer w(msg.kId, msg.kSize);
    w.Text(8, 1024, msg.address);
    w.I32(1032, msg.group);
    w.I32(1036, msg.second);
    return w.Take();
}

// The struct is written only after the message is accepted, so a refused one leaves out unchanged.
// The other overloads keep the same rule.
bool DecodeUpdateMsg(const void* data, size_t length, UpdMsgAddServer& out) {
    if (!Accepts<UpdMsgAddServer>(data, length)) return false;
    const Reader r(data);
    out.address = r.Text(8, 1024);
    out.group = r.I32(1032);
    out.second = r.I32(1036);
    return true;
}

std::string EncodeUpdateMsg(const UpdMsgUpdateModule& msg) {
    Writer w(msg.kId, msg.kSize);
    WriteModuleFields(w, msg);
    return w.Take();
}

bool DecodeUpdateMsg(const void* data, size_t length, UpdMsgUpdateModule& out) {
    if (!Accepts<UpdMsgUpdateModule>(data, length)) return false;
    ReadModuleFields(Reader(data), out);
    return true;
}

std::string EncodeUpdateMsg(const UpdMsgModuleResult& msg) {
    Writer w(msg.kId, msg.kSize);
    // Key comes before name here, the reverse of the module request. The last text ends at 524 +
    // 1024 = 1548, the message size.
    w.Text(8, 256, msg.key);
    w.Text(264, 256, msg.name);
    w.I32(520, msg.result);
    w.Text(524, 1024, msg.text);
    return w.Take();
}

bool DecodeUpdateMsg(const void* data, size_t length, UpdMsgModuleResult& out) {
    if (!Accepts<UpdMsgModuleResult>(data, length)) return false;
    const Reader r(data);
    out.key = r.Text(8, 256);
    out.name = r.Text(264, 256);
    out.result = r.I32(520);
    out.text = r.Text(524, 1024);
    return true;
}

std::string EncodeUpdateMsg(const UpdMsgUpdateLobby& msg) {
    Writer w(msg.kId, msg.kSize);
    WriteModuleFields(w, msg);
    // The lobby's own fields start at 3596, right behind the shared block. Three integers take 12
    // bytes, and the two 260-byte texts end at 3868 + 260 = 4128, the message size.
    w.I32(3596, msg.followUp);
    w.I32(3600, msg.kind);
    w.I32(3604, msg.stay);
    w.Text(3608, 260, msg.catalogueVersion);
    w.Text(3868, 260, msg.lobbyProgram);
    return w.Take();
}

bool DecodeUpdateMsg(const void* data, size_t length, UpdMsgUpdateLobby& out) {
    if (!Accepts<UpdMsgUpdateLobby>(data, length)) return false;
    const Reader r(data);
    ReadModuleFields(r, out);
    out.followUp = r.I32(3596);
    out.kind = r.I32(3600);
    out.stay = r.I32(3604);
    out.catalogueVersion = r.Text(3608, 260);
    out.lobbyProgram = r.Text(3868, 260);
    return true;
}

std::string EncodeUpdateMsg(const UpdMsgLobbyResult& msg) {
    Writer w(msg.kId, msg.kSize);
    w.I32(8, msg.result);
    w.Text(12, 1024, msg.text);
    return w.Take();
}

bool DecodeUpdateMsg(const void* data, size_t length, UpdMsgLobbyResult& out) {
    if (!Accepts<UpdMsgLobbyResult>(data, length)) return false;
    const Reader r(data);
    out.result = r.I32(8);
    out.text = r.Text(12, 1024);
    return true;
}

std::string EncodeUpdateMsg(const UpdMsgSetWindowPos& msg) {
    Writer w(msg.kId, msg.kSize);
    // Six 32-bit fields follow the 8-byte header: 8 + 6 * 4 = 32 bytes.
    w.I32(8, msg.insertAfter);
    w.I32(12, msg.x);
    w.I32(16, msg.y);
    w.I32(20, msg.width);
    w.I32(24, msg.height);
    w.U32(28, msg.flags);
    return w.Take();
}

bool DecodeUpdateMsg(const void* data, size_t length, UpdMsgSetWindowPos& out) {
    if (!Accepts<UpdMsgSetWindowPos>(data, length)) return false;
    const Reader r(data);
    out.insertAfter = r.I32(8);
    out.x = r.I32(12);
    out.y = r.I32(16);
    out.width = r.I32(20);
    out.height = r.I32(24);
    out.flags = r.U32(28);
    return true;
}

// The three one-integer messages are all 12 bytes long, so only the id tells them apart, and the
// template argument supplies it.
std::string EncodeUpdateMsg(const UpdMsgQuit& msg) {
    return EncodeOneInt<UpdMsgQuit>(msg.argument);
}
std::string EncodeUpdateMsg(const UpdMsgSetLowercaseKeys& msg) {
    return EncodeOneInt<UpdMsgSetLowercaseKeys>(msg.flag);
}
std::string EncodeUpdateMsg(const UpdMsgSetSkin& msg) {
    return EncodeOneInt<UpdMsgSetSkin>(msg.skinSet);
}

bool DecodeUpdateMsg(const void* data, size_t length, UpdMsgQuit& out) {
    return DecodeOneInt<UpdMsgQuit>(data, length, out.argument);
}
bool DecodeUpdateMsg(const void* data, size_t length, UpdMsgSetLowercaseKeys& out) {
    return DecodeOneInt<UpdMsgSetLowercaseKeys>(data, length, out.flag);
}
bool DecodeUpdateMsg(const void* data, size_t length, UpdMsgSetSkin& out) {
    return DecodeOneInt<UpdMsgSetSkin>(data, length, out.skinSet);
}
