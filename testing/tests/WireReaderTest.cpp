/*
 * Checks a byte reader against the builder that writes the same format, and against byte strings
 * spelled out by hand. The first test is a round trip through the value kinds, the second fixes
 * the length prefix at the sizes where its form changes, and the third feeds the reader input that
 * is too short or too long for its field. A reader moves through one buffer and remembers its
 * first fault, so the reads in a test must follow the order of the writes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "testing/Wire.h"
#include "testing/WireReader.h"

namespace {

using Testing::CWire;
using Testing::CWireReader;

TEST(WireReader, ReadsWhatTheBuilderWrites) {
    const std::string bytes = CWire()
                                  .i32(-2)
                                  .i16(-3)
                                  .i64(0x0102030405060708LL)
                                  .u8(0xFE)
                                  .str("abc")
                                  .str(std::string(300, 'x'))
                                  .raw("raw")
                                  .String();
    CWireReader r(bytes);
    EXPECT_EQ(r.i32(), -2);
    EXPECT_EQ(r.i16(), -3);
    EXPECT_EQ(r.i64(), 0x0102030405060708LL);
    EXPECT_EQ(r.u8(), 0xFE);
    // The argument is the width of the receiving field, which must be greater than the length: 3
    // characters need a width of 4.
    EXPECT_EQ(r.str(4), "abc");
    EXPECT_EQ(r.str(301), std::string(300, 'x'));
    EXPECT_EQ(r.raw(3), "raw");
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.Left(), 0u);
}

TEST(WireReader, WritesEachLengthPrefixAsTheCodecDoes) {
    // Lengths up to 254 take one byte. From 255 on 0xFF comes first, then a 16-bit length, low
    // byte first: 65533 is 0xFFFD, so FF FD FF. At 65534 the 16-bit part becomes the marker FF FF
    // and a 32-bit length follows, 7 bytes in all. The prefixes with zero bytes are built with an
    // explicit size, since a plain literal would end at the first zero.
    const struct {
        size_t length;
        std::string prefix;
    } cases[] = {
        {254, "\xFE"},
        {255, std::string("\xFF\xFF\x00", 3)},
        {65533, "\xFF\xFD\xFF"},
        {65534, std::string("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string bytes = CWire().str(std::string(c.length, 'a')).String();
        EXPECT_EQ(bytes.substr(0, c.prefix.size()), c.prefix);
        EXPECT_EQ(bytes.size(), c.prefix.size() + c.length);
        CWireReader r(bytes);
        EXPECT_EQ(r.str(c.length + 1).size(), c.length);
        EXPECT_TRUE(r.ok()) << r.Failure();
    }
    // A 16-bit 0xFFFE announces a 32-bit length too.
    const std::string wide = CWire().u8(0xFF).i16(0xFFFE).i32(2).raw("hi").String();
    CWireReader r(wide);
    EXPECT_EQ(r.str(3), "hi");
    EXPECT_TRUE(r.ok());
}

TEST(WireReader, KeepsTheFirstFaultAndReadsNothingAfterIt) {
    const struct {
        const char* name;
        std::string bytes;
        std::function<void(CWireReader&)> read;
        const char* failure;
    } cases[] = {
        {"short int32", "abc", [](CWireReader& r) { r.i32(); },
         "short int32: 4 bytes wanted, 3 left"},
        {"short int16", "a", [](CWireReader& r) { r.i16(); },
         "short int16: 2 bytes wanted, 1 left"},
        {"no byte", "", [](CWireReader& r) { r.u8(); }, "short byte: 1 bytes wanted, 0 left"},
        {"short block", "ab", [](CWireReader& r) { r.raw(3); },
         "short block: 3 bytes wanted, 2 left"},
        {"string as long as its field", CWire().str("abcd").String(),
         [](CWireReader& r) { r.str(4); }, "string of 4 bytes for a field of 4"},
        {"a field of width 0", CWire().str("").String(), [](CWireReader& r) { r.str(0); },
         "string of 0 bytes for a field of 0"},
        {"string cut short", CWire().u8(5).raw("ab").String(), [](CWireReader& r) { r.str(10); },
         "short block: 5 bytes wanted, 2 left"},
        {"cut 16-bit prefix", CWire().u8(0xFF).u8(1).String(), [](CWireReader& r) { r.str(10); },
         "short int16: 2 bytes wanted, 1 left"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new reader for each case, because a fault stays with the reader that met it.
        CWireReader r(c.bytes);
        c.read(r);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.Failure(), c.failure);
        // Later reads give nothing and keep the first fault.
        EXPECT_EQ(r.i32(), 0);
        // The empty result comes from the earlier fault, not from the width: 100 would be wide
        // enough for the strings in this table.
        EXPECT_EQ(r.str(100), "");
        EXPECT_EQ(r.Failure(), c.failure);
    }
}

}  // namespace
