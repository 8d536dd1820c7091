// Cutting the pipe's byte stream into frames: the cutter (whole frames in place, only a split
// frame copied) against appending every read to one buffer and erasing what was cut; and the
// update messages written and read field by field.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ipc/ByteOrder.h"
#include "ipc/FrameCutter.h"
#include "ipc/Message.h"
#include "ipc/UpdateMsg.h"

namespace {

// 64 module requests as frames, the stream of a busy lobby.
std::string Stream() {
    UpdMsgUpdateModule msg;
    msg.name = "斗地主";
    msg.key = "ddz";
    msg.localFolder = "games\\ddz\\";
    msg.netFolder = "games/ddz/";
    msg.tempFolder = "temp\\ddz\\";
    // Encoded once, because all the frames carry the same payload.
    const std::string payload = EncodeUpdateMsg(msg);
    std::string stream;
    for (int i = 0; i < 64; ++i) {
        IPC::Message frame(IPC::Message::kRoutingId, IPC::Message::kTypeData,
                           IPC::Message::kPriority);
        frame.Append(payload.data(), payload.size());
        stream.append(reinterpret_cast<const char*>(frame.Data()), frame.Size());
    }
    return stream;
}

// Adds up payload sizes only, without headers, so both cutting benchmarks do the same small work
// per frame and differ in the cutting alone.
struct CountingSink : IPC::FrameCutter::ISink {
    size_t bytes = 0;
    void OnHelloFrame(uint32_t) override {}
    void OnDataFrame(const IPC::Message& frame) override { bytes += frame.PayloadSize(); }
};

void BM_FrameCutter(benchmark::State& state) {
    const std::string stream = Stream();
    const auto* data = reinterpret_cast<const uint8_t*>(stream.data());
    for (auto _ : state) {
        // Made anew for each pass but kept across its reads: a frame that crosses a multiple of
        // 8192 arrives in two Feed calls, and the cutter has to hold its first part in between.
        IPC::FrameCutter cutter;
        CountingSink sink;
        for (size_t at = 0; at < stream.size(); at += 8192) {
            cutter.Feed(data + at, std::min<size_t>(8192, stream.size() - at), sink);
        }
        benchmark::DoNotOptimize(sink.bytes);
    }
    // Counts the whole stream, headers included, unlike the sink's sum.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_FrameCutter)->Name("cut_in_place");

// The obvious alternative: every read goes through one growing buffer.
void BM_AppendAndErase(benchmark::State& state) {
    const std::string stream = Stream();
    const auto* data = reinterpret_cast<const uint8_t*>(stream.data());
    for (auto _ : state) {
        std::vector<uint8_t> pending;
        CountingSink sink;
        for (size_t at = 0; at < stream.size(); at += 8192) {
            pending.insert(pending.end(), data + at,
                           data + at + std::min<size_t>(8192, stream.size() - at));
            size_t used = 0;
            // The length is read only once a full 16-byte header is there. With 100 bytes pending
            // and a first length of 60, the frame takes 76 and is cut; the 24 left hold a header,
            // but if that also says 60 the loop stops and keeps them for the next read.
            while (pending.size() - used >= 16) {
                const size_t size = 16 + IPC::LoadU32(pending.data() + used);
                if (pending.size() - used < size) break;
                // No look at the frame's type is needed, as Stream() makes data frames only.
                sink.OnDataFrame(IPC::Message(pending.data() + used));
                used += size;
            }
            // Erased once per read, after the loop, so the unfinished tail moves to the front a
            // single time and not once per frame.
            pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used));
        }
        benchmark::DoNotOptimize(sink.bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_AppendAndErase)->Name("cut_append_erase");

void BM_UpdateLobbyRoundTrip(benchmark::State& state) {
    UpdMsgUpdateLobby msg;
    msg.name = "游戏大厅更新包";
    msg.key = "Lobby";
    msg.netFolder = "Update/Lobby/";
    msg.tempFolder = "Update\\Lobby\\";
    msg.kind = 1;
    msg.lobbyProgram = "/opt/lobby/Lobby";
    for (auto _ : state) {
        const std::string bytes = EncodeUpdateMsg(msg);
        // A new target each pass, so no field decoded earlier is carried over; its construction is
        // part of the time.
        UpdMsgUpdateLobby back;
        benchmark::DoNotOptimize(DecodeUpdateMsg(bytes.data(), bytes.size(), back));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_UpdateLobbyRoundTrip)->Name("update_lobby_encode_decode");

}  // namespace

BENCHMARK_MAIN();
