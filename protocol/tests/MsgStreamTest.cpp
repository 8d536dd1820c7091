/*
 * Tests MsgStream below the level of message bodies: string prefixes, integers in both byte
 * orders, GBK and UTF-8 text, and reads or writes that do not fit. Expected bytes are put together
 * with Of, Text and Repeat, and Written collects what a stream really wrote. The failure tests
 * look at the exception and also at the stream's position, because a refused read or write must
 * leave cur where it was.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "protocol/MsgStream.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Takes int so that a test can mix numbers, characters and variables such as low; a list of
// uint8_t would refuse an int variable as narrowing. Values are cut to their low 8 bits.
Bytes Of(std::initializer_list<int> bytes) {
    Bytes out;
    for (int b : bytes) out.push_back(static_cast<uint8_t>(b));
    return out;
}
// The left operand is taken as a copy and extended, so the original is unchanged.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Bytes Repeat(size_t n, uint8_t c) { return Bytes(n, c); }
// Stops at the first zero byte, so zeros in expected bytes are added with Of.
Bytes Text(const char* gbk) { return Bytes(gbk, gbk + std::char_traits<char>::length(gbk)); }

// Runs write on a zeroed buffer of the given capacity and returns just the Used() bytes. An
// exception from write passes through to the test.
Bytes Written(size_t capacity, const std::function<void(MsgStream&)>& write) {
    Bytes buffer(capacity, 0);
    MsgStream s = MsgStream::ForWriting(buffer.data(), buffer.size());
    write(s);
    buffer.resize(s.Used());
    return buffer;
}

// A string of n 'a' bytes and its wire form, written from the prefix rules.
struct StringCase {
    size_t length;
    Bytes prefix;
};

// Up to 254 the length is a single byte. From 255 to 0xFFFD it is FF and 16 bits, and from 0xFFFE
// on it is FF FF FF and 32 bits, low byte first. 0xFFFE would fit in 16 bits but has to use the
// long form, since the reader takes FFFE and FFFF there as a sign that 32 bits follow.
TEST(MsgStream, StringPrefixes) {
    const StringCase cases[] = {
        {0, Of({0x00})},
        {1, Of({0x01})},
        {254, Of({0xFE})},
        {255, Of({0xFF, 0xFF, 0x00})},
        {256, Of({0xFF, 0x00, 0x01})},
        {0xFFFD, Of({0xFF, 0xFD, 0xFF})},
        {0xFFFE, Of({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
        {0x10001, Of({0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x01, 0x00})},
    };
    for (const StringCase& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string text(c.length, 'a');
        const Bytes wire = c.prefix + Repeat(c.length, 'a');
        // 0x20000 is above the longest case, 0x10001 bytes plus a 7-byte prefix.
        EXPECT_EQ(Written(0x20000, [&](MsgStream& s) { s.WriteString(text); }), wire);

        // One byte more than the text, for the terminator. Because of the '#' filling, the zero
        // that ends the text must come from ReadStringN.
        std::vector<char> field(c.length + 1, '#');
        MsgStream r = MsgStream::ForReading(wire.data(), wire.size());
        r.ReadStringN(field.data(), field.size());
        EXPECT_EQ(std::string(field.data()), text);
        EXPECT_EQ(r.Left(), 0u);
        // One byte less of room is refused, and the stream has not moved.
        r = MsgStream::ForReading(wire.data(), wire.size());
        try {
            r.ReadStringN(field.data(), c.length);
            ADD_FAILURE() << "no exception";
        } catch (const agproexception& e) {
            EXPECT_EQ(e.reason(), 2);
        }
        // The refused read must not use up the prefix either.
        EXPECT_EQ(r.cur, r.start);
    }
}

TEST(MsgStream, ReaderTakesFFFEAndFFFFAsA32BitLength) {
    for (int low : {0xFE, 0xFF}) {
        // Both wires announce 3: FF, then FE FF or FF FF in the 16-bit place, then 03 00 00 00.
        const Bytes wire = Of({0xFF, low, 0xFF, 0x03, 0x00, 0x00, 0x00}) + Text("xyz");
        char field[8] = {};
        MsgStream r = MsgStream::ForReading(wire.data(), wire.size());
        r.ReadStringN(field, sizeof field);
        EXPECT_STREQ(field, "xyz");
    }
}

TEST(MsgStream, TextsAreGbkOnTheWireAndUtf8InMemory) {
    // 中文a: the prefix counts the five GBK bytes, not the seven UTF-8 ones.
    const Bytes wire = Of({0x05}) + Text(
                                        "\xD6\xD0\xCE\xC4"
                                        "a");
    EXPECT_EQ(Written(64,
                      [](MsgStream& s) {
                          // The literal is split before the a, which is a hex digit and would
                          // become part of the \x escape.
                          s.WriteString(
                              "\xE4\xB8\xAD\xE6\x96\x87"
                              "a");
                      }),
              wire);

    // The width counts GBK bytes and a terminator: 5 + 1 = 6, although the UTF-8 text is 7 bytes
    // long.
    FixedText<6> field;
    MsgStream r = MsgStream::ForReading(wire.data(), wire.size());
    r.ReadString(field);
    EXPECT_EQ(field,
              "\xE4\xB8\xAD\xE6\x96\x87"
              "a");
    // Five GBK bytes need a field of six.
    FixedText<5> narrow;
    r = MsgStream::ForReading(wire.data(), wire.size());
    EXPECT_THROW(r.ReadString(narrow), agproexception);
    // Writing a field's text never exceeds its width and never splits a character.
    FixedText<5> cut;
    // Set already cuts: width 5 leaves room for four GBK bytes, so the two characters stay and the
    // a goes. The write below then has nothing to shorten.
    cut.Set(
        "\xE4\xB8\xAD\xE6\x96\x87"
        "a");
    EXPECT_EQ(cut, "\xE4\xB8\xAD\xE6\x96\x87");
    EXPECT_EQ(Written(64, [&](MsgStream& s) { s.WriteString(cut); }),
              Of({0x04}) + Text("\xD6\xD0\xCE\xC4"));
}

TEST(MsgStream, IntegersInBothByteOrders) {
    // The same four integers in 4 + 2 + 1 + 8 bytes: 1, -2 (0xFFFE), 0x7F and 0x0102030405060708.
    // The single byte looks alike in both orders.
    const Bytes little = Of({0x01, 0x00, 0x00, 0x00, 0xFE, 0xFF, 0x7F,  //
                             0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01});
    const Bytes big = Of({0x00, 0x00, 0x00, 0x01, 0xFF, 0xFE, 0x7F,  //
                          0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08});
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse);
        const Bytes& wire = reverse ? big : little;
        const Bytes out = Written(64, [&](MsgStream& s) {
            // reverse selects high byte first. Nothing in the bytes records it, so writer and
            // reader must be set alike before the first integer.
            s.reverse = reverse;
            s.WriteInt32(1);
            s.WriteInt16(-2);
            s.WriteByte(0x7F);
            s.WriteInt64(0x0102030405060708);
        });
        EXPECT_EQ(out, wire);
        MsgStream r = MsgStream::ForReading(wire.data(), wire.size());
        r.reverse = reverse;
        int32_t i32 = 0;
        int16_t i16 = 0;
        uint8_t byte = 0;
        int64_t i64 = 0;
        r.ReadInt32(i32);
        r.ReadInt16(i16);
        r.ReadByte(byte);
        r.ReadInt64(i64);
        EXPECT_EQ(i32, 1);
        EXPECT_EQ(i16, -2);
        EXPECT_EQ(byte, 0x7F);
        EXPECT_EQ(i64, 0x0102030405060708);
    }
}

// Which exception, with which reason, a read of each kind throws just past the data.
struct PastEnd {
    const char* name;
    Bytes data;
    std::function<void(MsgStream&)> read;
    // True for biosexception, false for agproexception.
    bool bios;
    int reason;
};

// A short integer wider than a byte gives bios 2; a missing byte, block, prefix or string text
// gives bios 1. The length behind an FF is read as an integer, hence reason 2 there. A string that
// does not fit its field gives agpro 2. With the length FFFFFFFF no text is left either, yet agpro
// wins, so the field's width is checked first.
TEST(MsgStream, ReadsPastTheEnd) {
    char field[16];
    int32_t i32;
    int16_t i16;
    int64_t i64;
    uint8_t byte;
    uint8_t block[8];
    std::string text;
    const PastEnd cases[] = {
        {"int32 of an empty body", {}, [&](MsgStream& s) { s.ReadInt32(i32); }, true, 2},
        {"int32 with 3 left", Of({1, 2, 3}), [&](MsgStream& s) { s.ReadInt32(i32); }, true, 2},
        {"int16 with 1 left", Of({1}), [&](MsgStream& s) { s.ReadInt16(i16); }, true, 2},
        {"int64 with 7 left", Repeat(7, 0), [&](MsgStream& s) { s.ReadInt64(i64); }, true, 2},
        {"byte of nothing", {}, [&](MsgStream& s) { s.ReadByte(byte); }, true, 1},
        {"block of 4 with 3 left", Of({1, 2, 3}), [&](MsgStream& s) { s.ReadBlock(block, 4); },
         true, 1},
        {"text block of 4 with 3 left", Of({1, 2, 3}),
         [&](MsgStream& s) { s.ReadTextBlock(text, 4); }, true, 1},
        {"string without prefix", {}, [&](MsgStream& s) { s.ReadStringN(field, 16); }, true, 1},
        {"string announcing more than is left", Of({5, 'a', 'b'}),
         [&](MsgStream& s) { s.ReadStringN(field, 16); }, true, 1},
        {"string with a short 16-bit length", Of({0xFF, 0x01}),
         [&](MsgStream& s) { s.ReadStringN(field, 16); }, true, 2},
        {"string with a short 32-bit length", Of({0xFF, 0xFF, 0xFF, 0x01, 0x00}),
         [&](MsgStream& s) { s.ReadStringN(field, 16); }, true, 2},
        {"string of a huge 32-bit length", Of({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
         [&](MsgStream& s) { s.ReadStringN(field, 16); }, false, 2},
        {"string into a field of width 0", Of({0}), [&](MsgStream& s) { s.ReadStringN(field, 0); },
         false, 2},
        {"string of 16 into a field of 16", Of({16}) + Repeat(16, 'a'),
         [&](MsgStream& s) { s.ReadStringN(field, 16); }, false, 2},
    };
    for (const PastEnd& c : cases) {
        SCOPED_TRACE(c.name);
        MsgStream s = MsgStream::ForReading(c.data.data(), c.data.size());
        // 0 is not an expected reason, so a read that throws nothing fails the check below.
        int reason = 0;
        bool bios = false;
        try {
            c.read(s);
        } catch (const biosexception& e) {
            bios = true;
            reason = e.reason();
        } catch (const agproexception& e) {
            reason = e.reason();
        }
        EXPECT_EQ(bios, c.bios);
        EXPECT_EQ(reason, c.reason);
        // Holds as well for strings whose prefix could be read before the failure.
        EXPECT_EQ(s.cur, s.start);
    }
}

TEST(MsgStream, WritesPastTheEndThrowReason2AndLeaveTheStream) {
    const std::function<void(MsgStream&)> writes[] = {
        [](MsgStream& s) { s.WriteInt32(1); },      [](MsgStream& s) { s.WriteInt16(1); },
        [](MsgStream& s) { s.WriteInt64(1); },      [](MsgStream& s) { s.WriteBlock("abcd", 4); },
        [](MsgStream& s) { s.WriteString("abc"); }, [](MsgStream& s) { s.WriteTextBlock("", 4); },
    };
    for (const auto& write : writes) {
        // Each write in the list needs at least two bytes and gets one. For "abc" the prefix alone
        // would fit, but the stream must not be left standing behind it.
        uint8_t buffer[1] = {};
        MsgStream s = MsgStream::ForWriting(buffer, sizeof buffer);
        try {
            write(s);
            ADD_FAILURE() << "no exception";
        } catch (const biosexception& e) {
            EXPECT_EQ(e.reason(), 2);
        }
        EXPECT_EQ(s.cur, s.start);
    }
    // A single byte would fit the buffer used above, so WriteByte gets a stream of size 0.
    uint8_t empty[1];
    MsgStream full = MsgStream::ForWriting(empty, 0);
    EXPECT_THROW(full.WriteByte(1), biosexception);
    // A 65,534-byte string cannot fit a send buffer.
    std::vector<uint8_t> body(10200);
    MsgStream send = MsgStream::ForWriting(body.data(), body.size());
    EXPECT_THROW(send.WriteString(std::string(65534, 'a')), biosexception);
    EXPECT_EQ(send.Used(), 0u);
    // A reading stream never writes into the received bytes.
    const uint8_t received[4] = {};
    MsgStream read = MsgStream::ForReading(received, sizeof received);
    // The stream spans four bytes, just what an int32 needs, so lack of room is not what stops the
    // write.
    EXPECT_THROW(read.WriteInt32(7), biosexception);
}

TEST(MsgStream, FixedTextBlocks) {
    // 中文 (D6 D0 CE C4) into a wider block, padded; into a narrower one, cut whole.
    EXPECT_EQ(Written(64, [](MsgStream& s) { s.WriteTextBlock("\xE4\xB8\xAD\xE6\x96\x87", 6); }),
              Text("\xD6\xD0\xCE\xC4") + Of({0, 0}));
    EXPECT_EQ(Written(64, [](MsgStream& s) { s.WriteTextBlock("\xE4\xB8\xAD\xE6\x96\x87", 3); }),
              Text("\xD6\xD0") + Of({0}));
    std::string text;
    // The text ends at the first zero and the x behind it is dropped, but all 6 bytes are
    // consumed, so the next field would start in the right place.
    const Bytes wide = Text("\xD6\xD0\xCE\xC4") + Of({0, 'x'});
    MsgStream r = MsgStream::ForReading(wide.data(), wide.size());
    r.ReadTextBlock(text, 6);
    EXPECT_EQ(text, "\xE4\xB8\xAD\xE6\x96\x87");
    EXPECT_EQ(r.Left(), 0u);
    // A block filled to its last byte has no zero; here the block size ends the text.
    const Bytes full = Text("ab\xD6\xD0");
    r = MsgStream::ForReading(full.data(), full.size());
    r.ReadTextBlock(text, 4);
    EXPECT_EQ(text, "ab\xE4\xB8\xAD");
}

}  // namespace
