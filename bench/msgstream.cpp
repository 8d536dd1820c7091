// A typical received body (a chat line) decoded and encoded with MsgStream, against a memcpy of
// its bytes; MD5 of short and long texts.
#include "lobby/protocol/MsgStream.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "util/Md5.h"

namespace {

struct Chat {
    int32_t roomId, kind, value1, value2;
    FixedText<24> sender;
    int32_t value3, value4, value5;
    FixedText<1025> text;
};

void Encode(MsgStream& s, const Chat& c) {
    s.WriteInt32(c.roomId);
    s.WriteInt32(c.kind);
    s.WriteInt32(c.value1);
    s.WriteInt32(c.value2);
    s.WriteString(c.sender);
    s.WriteInt32(c.value3);
    s.WriteInt32(c.value4);
    s.WriteInt32(c.value5);
    s.WriteString(c.text);
}

void Decode(MsgStream& s, Chat& c) {
    s.ReadInt32(c.roomId);
    s.ReadInt32(c.kind);
    s.ReadInt32(c.value1);
    s.ReadInt32(c.value2);
    s.ReadString(c.sender);
    s.ReadInt32(c.value3);
    s.ReadInt32(c.value4);
    s.ReadInt32(c.value5);
    s.ReadString(c.text);
}

Chat Sample(bool chinese) {
    Chat c{};
    c.roomId = 1001;
    c.kind = 6;
    c.sender = chinese ? "\xE7\x99\xBE\xE5\xA4\xAB\xE9\x95\xBF" : "player42";
    std::string text;
    while (text.size() < 60) text += chinese ? "\xE4\xBD\xA0\xE5\xA5\xBD" : "hello ";
    c.text = text;
    return c;
}

void BM_ChatEncode(benchmark::State& state) {
    const Chat c = Sample(state.range(0) != 0);
    std::vector<uint8_t> buffer(10200);
    for (auto _ : state) {
        MsgStream s = MsgStream::ForWriting(buffer.data(), buffer.size());
        Encode(s, c);
        benchmark::DoNotOptimize(s.cur);
    }
}
BENCHMARK(BM_ChatEncode)->Arg(0)->Arg(1)->ArgName("chinese");

void BM_ChatDecode(benchmark::State& state) {
    const Chat c = Sample(state.range(0) != 0);
    std::vector<uint8_t> buffer(10200);
    MsgStream w = MsgStream::ForWriting(buffer.data(), buffer.size());
    Encode(w, c);
    const size_t length = w.Used();
    Chat out;
    for (auto _ : state) {
        MsgStream s = MsgStream::ForReading(buffer.data(), length);
        Decode(s, out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * length));
}
BENCHMARK(BM_ChatDecode)->Arg(0)->Arg(1)->ArgName("chinese");

void BM_ChatMemcpy(benchmark::State& state) {
    const Chat c = Sample(state.range(0) != 0);
    std::vector<uint8_t> buffer(10200), copy(10200);
    MsgStream w = MsgStream::ForWriting(buffer.data(), buffer.size());
    Encode(w, c);
    const size_t length = w.Used();
    for (auto _ : state) {
        std::memcpy(copy.data(), buffer.data(), length);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * length));
}
BENCHMARK(BM_ChatMemcpy)->Arg(0)->Arg(1)->ArgName("chinese");

void BM_Md5(benchmark::State& state) {
    const std::string text(static_cast<size_t>(state.range(0)), 'x');
    for (auto _ : state) benchmark::DoNotOptimize(Md5Hex(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Md5)->Arg(12)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
