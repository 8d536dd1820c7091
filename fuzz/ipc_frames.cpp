// Feeds arbitrary bytes to the pipe's frame cutter in reads of varying sizes, and every payload
// it cuts (and the input itself) to the update-message readers.
#include <cstddef>
#include <cstdint>

#include "ipc/FrameCutter.h"
#include "ipc/UpdateMsg.h"

namespace {

void DecodeAll(const uint8_t* data, size_t size) {
    UpdateMsgHeader header;
    if (!ReadUpdateMsgHeader(data, size, header)) return;
    UpdMsgAddServer addServer;
    UpdMsgUpdateModule updateModule;
    UpdMsgModuleResult moduleResult;
    UpdMsgUpdateLobby updateLobby;
    UpdMsgLobbyResult lobbyResult;
    UpdMsgQuit quit;
    UpdMsgSetWindowPos windowPos;
    UpdMsgSetLowercaseKeys lowercase;
    UpdMsgSetSkin skin;
    DecodeUpdateMsg(data, size, addServer);
    DecodeUpdateMsg(data, size, updateModule);
    DecodeUpdateMsg(data, size, moduleResult);
    DecodeUpdateMsg(data, size, updateLobby);
    DecodeUpdateMsg(data, size, lobbyResult);
    DecodeUpdateMsg(data, size, quit);
    DecodeUpdateMsg(data, size, windowPos);
    DecodeUpdateMsg(data, size, lowercase);
    DecodeUpdateMsg(data, size, skin);
    // What was read must encode again to a message of the fixed size.
    if (DecodeUpdateMsg(data, size, updateLobby) &&
        EncodeUpdateMsg(updateLobby).size() != UpdMsgUpdateLobby::kSize) {
        __builtin_trap();
    }
}

struct Sink : IPC::FrameCutter::ISink {
    void OnHelloFrame(uint32_t) override {}
    void OnDataFrame(const IPC::Message& frame) override {
        if (frame.Size() != IPC::Message::kHeaderSize + frame.PayloadSize()) __builtin_trap();
        DecodeAll(frame.Payload(), frame.PayloadSize());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DecodeAll(data, size);
    if (size == 0) return 0;
    // The first byte chooses the read size, as a socket would split the stream.
    const size_t step = 1 + data[0] % 64;
    IPC::FrameCutter cutter;
    Sink sink;
    for (size_t at = 1; at < size; at += step) {
        const size_t n = size - at < step ? size - at : step;
        if (!cutter.Feed(data + at, n, sink)) break;
        if (cutter.PendingSize() > IPC::FrameCutter::kMaxFrameSize) __builtin_trap();
    }
    return 0;
}
