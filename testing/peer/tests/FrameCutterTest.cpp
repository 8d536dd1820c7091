/*
 * Checks how frames are turned into bytes and cut out of a byte stream again. The encoder is
 * compared with headers laid down field by field through CWire, so its own mistakes cannot cancel
 * out. Its output then feeds the cutter in uneven pieces, and hand-made headers try the limits of
 * the body length.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/Wire.h"
#include "testing/peer/FrameCutter.h"

namespace {

using Testing::CWire;

TEST(FrameCutter, EncodesTheHeaderAsTheTableGivesIt) {
    // A heartbeat: 02 00 01 00, sixteen zero bytes, B4 00.
    EXPECT_EQ(Peer::EncodeFrame(1, CWire().i16(180).String()),
              CWire().i16(2).i16(1).fill(16, 0).i16(180).String());
    Peer::Frame frame;
    frame.type = 13080;
    frame.param[0] = 1;
    frame.param[3] = -1;
    frame.body = "abc";
    // The length field comes from the body, 3 for abc, and the four parameters follow the type in
    // index order.
    EXPECT_EQ(Peer::EncodeFrame(frame),
              CWire().i16(3).i16(13080).i32(1).i32(0).i32(0).i32(-1).raw("abc").String());
}

TEST(FrameCutter, CutsWholeFramesAndKeepsTheRest) {
    const std::string two = Peer::EncodeFrame(11001, "") + Peer::EncodeFrame(20, "xyz");
    const std::string third = Peer::EncodeFrame(60, std::string(100, 'c'));
    Peer::CFrameCutter cutter;
    // The 30 bytes of the third frame are its 20-byte header and 10 of its 100 body bytes, so the
    // length is known but the frame is not whole.
    cutter.Append(two + third.substr(0, 30));
    Peer::Frame frame;
    ASSERT_TRUE(cutter.Next(frame));
    EXPECT_EQ(frame.type, 11001);
    EXPECT_EQ(frame.body, "");
    ASSERT_TRUE(cutter.Next(frame));
    EXPECT_EQ(frame.type, 20);
    EXPECT_EQ(frame.body, "xyz");
    EXPECT_FALSE(cutter.Next(frame));
    EXPECT_EQ(cutter.Pending(), 30u);
    // The rest byte by byte.
    for (char c : third.substr(30)) cutter.Append(std::string_view(&c, 1));
    ASSERT_TRUE(cutter.Next(frame));
    EXPECT_EQ(frame.type, 60);
    EXPECT_EQ(frame.body, std::string(100, 'c'));
    EXPECT_EQ(cutter.Pending(), 0u);
    EXPECT_FALSE(cutter.Bad());
}

TEST(FrameCutter, RefusesImpossibleBodyLengths) {
    const struct {
        const char* name;
        int length;
        bool bad;
    } cases[] = {
        {"negative", -1, true},
        {"one above the largest body", 10201, true},
        {"the largest of 16 bits", 32767, true},
        {"the largest body", 10200, false},
        {"empty", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Peer::CFrameCutter cutter;
        cutter.Append(CWire().i16(c.length).i16(20).fill(16, 0).String());
        Peer::Frame frame;
        // Only a header is sent, so length 0 alone makes a whole frame. Length 10200 is legal but
        // still waits for its body: Next gives nothing and Bad stays false.
        EXPECT_EQ(cutter.Next(frame), c.length == 0);
        EXPECT_EQ(cutter.Bad(), c.bad);
        if (c.bad) {
            EXPECT_EQ(cutter.Failure(), "frame body length " + std::to_string(c.length));
            // Nothing more is cut from a bad stream.
            cutter.Append(Peer::EncodeFrame(20, ""));
            EXPECT_FALSE(cutter.Next(frame));
        }
    }
}

}  // namespace
