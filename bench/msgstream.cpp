// A typical received body (a chat line) decoded and encoded with MsgStream, against a memcpy of
// its bytes; encode and decode of a chat body and of a player-list body through the message
// records against a hand-written, unchecked field-by-field copy of the same records (which for
// Chinese texts converts each string once, as the codec must); MD5 of short and long texts.
#include "protocol/MsgStream.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "protocol/CommonBodies.h"
#include "protocol/GameBodies.h"
#include "util/CodePage.h"
#include "util/Md5.h"

namespace {

using Chat = ChatInfo;
// Declared ahead because the stream benchmarks call it before its definition, which follows the
// hand-copy helpers.
ChatInfo SampleChat(bool chinese);

// Decode reads the fields in this same order, so a field added or moved here must change there
// too.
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

// Argument 0 encodes the ASCII sample and 1 the Chinese one. The buffer is allocated before the
// loop, so its cost stays out of the timing, and a new stream in each iteration starts again at
// the front of the buffer.
void BM_ChatEncode(benchmark::State& state) {
    const Chat c = SampleChat(state.range(0) != 0);
    std::vector<uint8_t> buffer(10200);
    for (auto _ : state) {
        MsgStream s = MsgStream::ForWriting(buffer.data(), buffer.size());
        Encode(s, c);
        benchmark::DoNotOptimize(s.cur);
    }
}
BENCHMARK(BM_ChatEncode)->Arg(0)->Arg(1)->ArgName("chinese");

void BM_ChatDecode(benchmark::State& state) {
    const Chat c = SampleChat(state.range(0) != 0);
    std::vector<uint8_t> buffer(10200);
    MsgStream w = MsgStream::ForWriting(buffer.data(), buffer.size());
    Encode(w, c);
    // The encoded length, not the 10200-byte capacity, bounds the reading stream and feeds the
    // bytes-per-second figure.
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

// Copies the same encoded length that BM_ChatDecode reads, so the two throughput figures compare
// directly.
void BM_ChatMemcpy(benchmark::State& state) {
    const Chat c = SampleChat(state.range(0) != 0);
    std::vector<uint8_t> buffer(10200), copy(10200);
    MsgStream w = MsgStream::ForWriting(buffer.data(), buffer.size());
    Encode(w, c);
    const size_t length = w.Used();
    for (auto _ : state) {
        std::memcpy(copy.data(), buffer.data(), length);
        benchmark::DoNotOptimize(copy.data());
        // Makes the compiler treat the copied bytes as observed; without it the memcpy could be
        // dropped as a dead store.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * length));
}
BENCHMARK(BM_ChatMemcpy)->Arg(0)->Arg(1)->ArgName("chinese");

// ---------------------------------------------------------------- records against a hand copy

// An unchecked writer and reader of the wire forms: no bounds, no exceptions.
struct HandOut {
    // Next byte to write. The caller must supply room for the whole record, as no method here
    // compares it with an end.
    uint8_t* p;
    void Int32(int32_t v) {
        // memcpy rather than a cast store, because after a text of odd length p need not be
        // aligned for an int32_t.
        std::memcpy(p, &v, 4);
        p += 4;
    }
    void Byte(uint8_t v) { *p++ = v; }
    template <size_t W>
    void Text(const FixedText<W>& t) {
        const std::string_view text = t.View();
        // ASCII bytes are the same in UTF-8 and GBK, so such a text goes out unconverted; other
        // texts pay for one conversion.
        if (FixedText<W>::IsAscii(text)) {
            Bytes(text);
        } else {
            Bytes(Utf8ToAnsi(text));
        }
    }
    void Bytes(std::string_view gbk) {
        // A text is one length byte followed by its bytes, without a terminator: "fast" takes 5
        // bytes. Longer texts are cut to 254 bytes, which keeps the length within that single
        // byte.
        const size_t n = std::min<size_t>(gbk.size(), 254);
        *p++ = static_cast<uint8_t>(n);
        std::memcpy(p, gbk.data(), n);
        p += n;
    }
};
struct HandIn {
    const uint8_t* p;
    void Int32(int32_t& v) {
        std::memcpy(&v, p, 4);
        p += 4;
    }
    void Byte(uint8_t& v) { v = *p++; }
    template <size_t W>
    void Text(FixedText<W>& t) {
        const size_t n = *p++;
        // A view into the wire buffer, so the text is not copied before it is known whether it
        // needs converting.
        const std::string_view gbk(reinterpret_cast<const char*>(p), n);
        p += n;
        if (FixedText<W>::IsAscii(gbk)) {
            std::memcpy(t.data, gbk.data(), n);
            t.data[n] = '\0';
        } else {
            // Converted text grows, so the terminator goes at the UTF-8 length and not at n: "快速"
            // is 4 bytes on the wire and 6 in the record. The field must have room for the longer
            // form plus the terminator.
            const std::string utf8 = AnsiToUtf8(gbk);
            std::memcpy(t.data, utf8.data(), utf8.size());
            t.data[utf8.size()] = '\0';
        }
    }
};

// One field list serves both directions. HandOut and HandIn have the same method names, but
// HandOut takes values and HandIn takes references, so the type of io decides whether the record
// is read or filled, and the two orders cannot drift apart.
template <class Io, class R>
void HandChat(Io& io, R& c) {
    io.Int32(c.roomId);
    io.Int32(c.kind);
    io.Int32(c.value1);
    io.Int32(c.value2);
    io.Text(c.sender);
    io.Int32(c.value3);
    io.Int32(c.value4);
    io.Int32(c.value5);
    io.Text(c.text);
}

// A player takes 32 integers, 5 single bytes and 2 texts. Sample player 0 in ASCII is 128 + 5 + 8
// ("player0") + 5 ("fast") = 146 bytes.
template <class Io, class R>
void HandPlayer(Io& io, R& r) {
    io.Int32(r.areaId);
    io.Int32(r.userNumber);
    io.Text(r.nickname);
    io.Byte(r.flag);
    io.Int32(r.value1);
    io.Int32(r.value2);
    io.Int32(r.value3);
    io.Int32(r.value4);
    io.Int32(r.value5);
    io.Byte(r.kind);
    auto& g = r.game;
    // The order of this list is the wire order. The braced list deduces one pointer type, so the
    // listed fields must share the same integer type.
    for (auto* v : {&g.score, &g.wins, &g.results2, &g.results3, &g.value5, &g.value6, &g.status,
                    &g.value8, &g.value9, &g.tableIndex, &g.seatIndex, &g.value12, &g.value13,
                    &g.value14, &g.value15, &g.value16, &g.value17}) {
        io.Int32(*v);
    }
    auto& e = r.ext;
    io.Int32(e.value1);
    io.Byte(e.flag1);
    io.Byte(e.flag2);
    io.Byte(e.flag3);
    io.Int32(e.value2);
    io.Int32(e.value3);
    io.Int32(e.value4);
    io.Int32(e.value5);
    io.Text(e.text);
    io.Int32(e.value6);
    io.Int32(e.value7);
    io.Int32(e.value8);
}

template <class Io, class R>
void HandPlayerList(Io& io, R& l) {
    io.Int32(l.value1);
    io.Int32(l.value2);
    io.Int32(l.value3);
    // Must come before the players: when reading, this call sets the count that bounds the loop
    // below.
    io.Int32(l.count);
    for (int i = 0; i < l.count; ++i) HandPlayer(io, l.players[i]);
}

ChatInfo SampleChat(bool chinese) {
    ChatInfo c{};
    c.roomId = 1001;
    c.kind = 6;
    c.sender = chinese ? "百夫长" : "player42";
    // Both samples reach 60 bytes in UTF-8 after ten repeats, but the Chinese one shrinks to 40
    // bytes on the wire, at 2 bytes a character instead of 3.
    std::string text;
    while (text.size() < 60) text += chinese ? "你好" : "hello ";
    c.text = text;
    return c;
}

// Seats the 20 players four to a table: player 13 gets table 3, seat 1. In ASCII the hand-written
// form is 16 + 10 * 146 + 10 * 147 = 2946 bytes, well within the 10200-byte buffers.
RoomPlayerList SamplePlayers(bool chinese) {
    RoomPlayerList l{};
    l.value1 = 7;
    l.count = 20;
    for (int i = 0; i < l.count; ++i) {
        RoomPlayerInfo& p = l.players[i];
        p.areaId = 1;
        p.userNumber = 1000 + i;
        p.nickname = (chinese ? "玩家" : "player") + std::to_string(i);
        p.flag = '1';
        p.value4 = 50000 + i;
        p.game.score = i * 10;
        p.game.tableIndex = i / 4;
        p.game.seatIndex = i % 4;
        p.ext.text = chinese ? "快速" : "fast";
    }
    return l;
}

// Both ways through the codec.
template <class R, MsgStream& (*Write)(MsgStream&, const R&), MsgStream& (*Read)(MsgStream&, R&)>
void CodecRoundTrip(benchmark::State& state, const R& record) {
    // The buffer and the output record are reused across iterations, so the loop times the codec
    // and not their setup.
    std::vector<uint8_t> buffer(10200);
    R out{};
    for (auto _ : state) {
        MsgStream w = MsgStream::ForWriting(buffer.data(), buffer.size());
        Write(w, record);
        MsgStream r = MsgStream::ForReading(buffer.data(), w.Used());
        Read(r, out);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}

// Calls fields twice per iteration, first with a HandOut over the buffer, then with a HandIn over
// the same bytes, so it must accept either type.
template <class R, class Fields>
void HandRoundTrip(benchmark::State& state, const R& record, Fields fields) {
    std::vector<uint8_t> buffer(10200);
    R out{};
    for (auto _ : state) {
        HandOut w{buffer.data()};
        // The field lists take one non-const reference for both directions. HandOut takes integers
        // by value and texts by const reference, so the record is not changed through it.
        fields(w, const_cast<R&>(record));
        HandIn r{buffer.data()};
        fields(r, out);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}

void BM_ChatCodec(benchmark::State& state) {
    CodecRoundTrip<ChatInfo, WriteChatInfo, ReadChatInfo>(state, SampleChat(state.range(0) != 0));
}
void BM_ChatHand(benchmark::State& state) {
    // HandChat is a template and cannot be passed by name; the generic lambda lets it be
    // instantiated once for writing and once for reading.
    HandRoundTrip(state, SampleChat(state.range(0) != 0),
                  [](auto& io, auto& r) { HandChat(io, r); });
}
void BM_PlayerListCodec(benchmark::State& state) {
    CodecRoundTrip<RoomPlayerList, WriteRoomPlayerList, ReadRoomPlayerList>(
        state, SamplePlayers(state.range(0) != 0));
}
void BM_PlayerListHand(benchmark::State& state) {
    HandRoundTrip(state, SamplePlayers(state.range(0) != 0),
                  [](auto& io, auto& r) { HandPlayerList(io, r); });
}
BENCHMARK(BM_ChatCodec)->Name("chat_codec_round_trip")->Arg(0)->Arg(1)->ArgName("chinese");
BENCHMARK(BM_ChatHand)->Name("chat_hand_round_trip")->Arg(0)->Arg(1)->ArgName("chinese");
BENCHMARK(BM_PlayerListCodec)->Name("players_codec_round_trip")->Arg(0)->Arg(1)->ArgName("chinese");
BENCHMARK(BM_PlayerListHand)->Name("players_hand_round_trip")->Arg(0)->Arg(1)->ArgName("chinese");

void BM_Md5(benchmark::State& state) {
    const std::string text(static_cast<size_t>(state.range(0)), 'x');
    for (auto _ : state) benchmark::DoNotOptimize(Md5Hex(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
// 12 bytes fit in a single 64-byte MD5 block with the padding, so that case shows the fixed cost
// per call; 1 MiB is 16384 blocks plus one of padding, so it shows the cost per byte.
BENCHMARK(BM_Md5)->Arg(12)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
