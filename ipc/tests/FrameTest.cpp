/*
 * Feeds hand-built wire bytes to FrameCutter and checks what comes out, then checks how Message
 * lays out and grows its buffer. The byte strings are made here without the Message class, so the
 * cutter is tested against the wire layout and not against its own writer. A table of cases goes
 * through one parameterised test, in which a recording sink turns the callbacks into short strings
 * to compare. A separate test compares payload addresses to tell frames handed on in place from
 * frames joined in the cutter's own storage.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ipc/FrameCutter.h"
#include "ipc/Message.h"

namespace {

using IPC::FrameCutter;
using IPC::Message;

// A frame as the peer writes it, built byte by byte.
std::string Frame(uint16_t type, const std::string& payload, int32_t routing = -2,
                  uint32_t sizeField = UINT32_MAX) {
    // UINT32_MAX stands for "use the real payload length". Any other value goes into the header
    // unchanged, so a test can announce a size that the bytes after it do not match.
    const uint32_t size =
        sizeField == UINT32_MAX ? static_cast<uint32_t>(payload.size()) : sizeField;
    // Sixteen zero bytes are the header: size at 0, routing at 4, type at 8, the byte 2 at 10 and
    // the sequence at 12. Byte 11 is not written and stays zero.
    std::string f(16, '\0');
    auto put32 = [&f](size_t at, uint32_t v) {
        // Shifting writes the low byte first whatever the host's byte order is: 77 becomes 4D 00
        // 00 00.
        for (int i = 0; i < 4; ++i) f[at + i] = static_cast<char>(v >> (8 * i));
    };
    put32(0, size);
    // The default -2 wraps to 0xFFFFFFFE, which goes out as FE FF FF FF.
    put32(4, static_cast<uint32_t>(routing));
    f[8] = static_cast<char>(type);
    f[9] = static_cast<char>(type >> 8);
    f[10] = 2;
    // The fixed sequence number is read back by the view test below.
    put32(12, 77);
    return f + payload;
}

// A hello is type 0xFFFF with the default routing -2 and the pid as four payload bytes, low byte
// first. Both header fields matter: the table has a 0xFFFF frame with routing 5 that must arrive
// as data.
std::string Hello(uint32_t pid) {
    std::string p(4, '\0');
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(pid >> (8 * i));
    return Frame(0xFFFF, p);
}

// Records what the cutter hands on, as "D:<payload>" and "H:<pid>".
struct Recorder : FrameCutter::ISink {
    std::vector<std::string> events;
    void OnHelloFrame(uint32_t pid) override { events.push_back("H:" + std::to_string(pid)); }
    void OnDataFrame(const Message& frame) override {
        // Copies the payload, because the frame may point into the read buffer or the cutter's
        // storage. The explicit length lets an empty payload give "D:".
        events.push_back("D:" + std::string(reinterpret_cast<const char*>(frame.Payload()),
                                            frame.PayloadSize()));
    }
};

// Cuts are offsets from the start of the whole string, in ascending order, and the last part takes
// the rest. The 24-byte "split-me" frame cut at {7, 18} gives parts of 7, 11 and 6 bytes, so the
// first cut falls inside the header and the second inside the payload.
std::vector<std::string> Split(const std::string& bytes, std::vector<size_t> cuts) {
    std::vector<std::string> parts;
    size_t at = 0;
    for (size_t cut : cuts) {
        parts.push_back(bytes.substr(at, cut - at));
        at = cut;
    }
    parts.push_back(bytes.substr(at));
    return parts;
}

// One row: the reads go to a single cutter in order. The texts in "after" are cumulative, so each
// repeats the events of earlier reads.
struct CutCase {
    const char* name;
    std::vector<std::string> reads;
    // Events after each read, joined by ' '.
    std::vector<std::string> after;
    bool ok;  // result of the last read
    // Bytes the cutter still holds after the last read; the refused rows expect 0 as well.
    size_t pending;
};

// The frame limit includes the header, so the largest payload is smaller by the header size. One
// byte more must be refused.
const size_t kMaxPayload = FrameCutter::kMaxFrameSize - Message::kHeaderSize;

std::vector<CutCase> CutCases() {
    const std::string big(kMaxPayload, 'x');
    const std::string bigFrame = Frame(0xF001, big);
    // In "incomplete frame kept" the second frame is 23 bytes long but only 20 are given, so 20
    // stay pending. The size 0xFFFFFFF8 is chosen because adding the 16 header bytes in 32 bits
    // wraps to 8, which would pass a plain limit check.
    return {
        {"two frames in one read",
         {Frame(0xF001, "abc") + Frame(0xF001, "defgh")},
         {"D:abc D:defgh"},
         true,
         0},
        {"one frame over three reads",
         Split(Frame(0xF001, "split-me"), {7, 18}),
         {"", "", "D:split-me"},
         true,
         0},
        {"header over two reads",
         Split(Frame(0xF001, "hd") + Frame(0xF001, "x"), {10}),
         {"", "D:hd D:x"},
         true,
         0},
        {"zero-length payload", {Frame(0xF001, "") + Frame(0xF001, "z")}, {"D: D:z"}, true, 0},
        {"hello after data frames",
         {Frame(0xF001, "a") + Frame(0xF001, "b") + Hello(4242)},
         {"D:a D:b H:4242"},
         true,
         0},
        {"short hello carries pid 0", {Frame(0xFFFF, "ab")}, {"H:0"}, true, 0},
        {"another type is data",
         {Frame(0x1234, "t") + Frame(0xFFFF, "r", 5)},
         {"D:t D:r"},
         true,
         0},
        {"incomplete frame kept",
         {Frame(0xF001, "full") + Frame(0xF001, "partial").substr(0, 20)},
         {"D:full"},
         true,
         20},
        {"largest frame in many reads",
         Split(bigFrame, {8192, 16384, 24576, 32768, 40960, 49152, 57344}),
         {"", "", "", "", "", "", "", "D:" + big},
         true,
         0},
        {"oversized frame refused at once",
         {Frame(0xF001, "ok") + Frame(0xF001, "", -2, kMaxPayload + 1)},
         {"D:ok"},
         false,
         0},
        {"oversized frame refused after a partial read",
         Split(Frame(0xF001, "", -2, 0x10000000), {9}),
         {"", ""},
         false,
         0},
        {"size field near 4 GiB refused", {Frame(0xF001, "", -2, 0xFFFFFFF8)}, {""}, false, 0},
    };
}

class FrameCutterTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(FrameCutterTest, CutsAsExpected) {
    const CutCase& c = GetParam();
    FrameCutter cutter;
    Recorder sink;
    bool ok = true;
    // Guards the index into "after" in the loop; a row with too few texts stops here.
    ASSERT_EQ(c.reads.size(), c.after.size());
    for (size_t i = 0; i < c.reads.size(); ++i) {
        ok = cutter.Feed(reinterpret_cast<const uint8_t*>(c.reads[i].data()), c.reads[i].size(),
                         sink);
        std::string joined;
        for (const auto& e : sink.events) joined += (joined.empty() ? "" : " ") + e;
        EXPECT_EQ(joined, c.after[i]) << "after read " << i;
    }
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(cutter.PendingSize(), c.pending);
}

INSTANTIATE_TEST_SUITE_P(Table, FrameCutterTest, ::testing::ValuesIn(CutCases()),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "zero-length payload" becomes "zero_length_payload". Row names must
                             // still differ after this replacement.
                             std::string n = info.param.name;
                             for (char& ch : n) {
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return n;
                         });

// Records where each payload lies.
struct PlaceRecorder : FrameCutter::ISink {
    // Only the addresses are kept and compared; the bytes behind them are not read later, when
    // they may be gone.
    std::vector<const uint8_t*> places;
    void OnHelloFrame(uint32_t) override {}
    void OnDataFrame(const Message& frame) override { places.push_back(frame.Payload()); }
};

TEST(FrameCutterPlaceTest, AFrameWholeInOneReadIsHandedOnInPlace) {
    const std::string bytes = Frame(0xF001, "abcd") + Frame(0xF001, "efgh") + Frame(0xF001, "ij");
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    FrameCutter cutter;
    PlaceRecorder sink;
    // The frames take 20, 20 and 18 bytes, 58 in all. Stopping at 45 leaves 5 bytes of the third,
    // less than a header, and the next call brings the other 13.
    ASSERT_TRUE(cutter.Feed(data, 45, sink));  // two whole frames and part of the third
    ASSERT_EQ(sink.places.size(), 2u);
    EXPECT_EQ(sink.places[0], data + 16);
    EXPECT_EQ(sink.places[1], data + 20 + 16);
    ASSERT_TRUE(cutter.Feed(data + 45, bytes.size() - 45, sink));
    ASSERT_EQ(sink.places.size(), 3u);
    // The joined frame comes from the cutter's own copy.
    EXPECT_TRUE(sink.places[2] < data || sink.places[2] >= data + bytes.size());
}

TEST(MessageTest, AppendPadsToFourAndGrowsInStepsOf64) {
    Message m(Message::kRoutingId, Message::kTypeData, Message::kPriority);
    m.SetSequence(0x01020304);
    // Padding does not count until something follows it: "abc" is filled up to 4 bytes when "de"
    // is added, giving a payload size of 6 and not 8.
    ASSERT_TRUE(m.Append("abc", 3));
    ASSERT_TRUE(m.Append("de", 2));
    const uint8_t head[] = {6, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0x01, 0xF0, 2, 0, 4, 3, 2, 1};
    ASSERT_EQ(m.Size(), 22u);
    EXPECT_EQ(std::memcmp(m.Data(), head, sizeof(head)), 0);
    // Reads two bytes past the counted payload to check that the padding after "de" is zero too.
    // The length 8 is needed because the text contains zero bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.Payload()), 8),
              std::string("abc\0de\0\0", 8));
    EXPECT_EQ(m.Capacity(), 64u);

    const std::string hundred(100, 'h');
    ASSERT_TRUE(m.Append(hundred.data(), hundred.size()));  // 16 + 108 -> twice 64
    EXPECT_EQ(m.PayloadSize(), 108u);
    EXPECT_EQ(m.Capacity(), 128u);
    // Doubling 128 gives only 256, too little for 424 bytes, so the capacity must come from the
    // need itself, rounded up to a multiple of 64: 7 * 64 = 448.
    const std::string more(300, 'm');
    ASSERT_TRUE(m.Append(more.data(), more.size()));  // 16 + 408 -> 424, raised to 448
    EXPECT_EQ(m.PayloadSize(), 408u);
    EXPECT_EQ(m.Capacity(), 448u);
    // The hundred bytes start at 8, after the padded "de", and must survive the second growth.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.Payload()) + 8, 100), hundred);
    EXPECT_EQ(m.Sequence(), 0x01020304u);
}

TEST(MessageTest, ViewOwnsNothingAndCannotGrow) {
    const std::string bytes = Frame(0xF001, "view");
    // Only a pointer is passed, so the payload size comes from the header in the bytes. The string
    // must outlive the view.
    Message view(reinterpret_cast<const uint8_t*>(bytes.data()));
    EXPECT_FALSE(view.OwnsBuffer());
    EXPECT_EQ(view.PayloadSize(), 4u);
    EXPECT_EQ(view.Sequence(), 77u);
    EXPECT_FALSE(view.Append("x", 1));
}

TEST(MessageTest, SequenceNumbersIncrease) {
    const uint32_t first = IPC::NextSequence();
    EXPECT_GE(first, 1u);
    // Expects a step of exactly one, so nothing else may draw a number between the two calls.
    EXPECT_EQ(IPC::NextSequence(), first + 1);
}

}  // namespace
