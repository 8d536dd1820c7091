/*
 * Checks the MD5 functions against known digests, in one call and in pieces, and the password
 * digests built on them. Hex digests are compared as upper case text. The password tests pass
 * UTF-8 and expect the digest of the GBK bytes, so they depend on the text conversion as well.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "util/Md5.h"

namespace {

struct Vector {
    std::string text;
    const char* hex;
};

TEST(Md5, Rfc1321Vectors) {
    const Vector vectors[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "90DAD17FCFF9DC007EECF3757E79146E"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const Vector& v : vectors) EXPECT_EQ(Md5Hex(v.text), v.hex) << v.text;
}

TEST(Md5, UpdatesInPiecesGiveTheSameDigest) {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += static_cast<char>('a' + i % 26);
    const std::string whole = Md5Hex(text);
    // MD5 works in blocks of 64 bytes and pads the last one from byte 56 on, so the sizes lie on
    // and around both borders.
    for (size_t piece : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 200u}) {
        Md5Context ctx;
        Md5Init(ctx);
        for (size_t at = 0; at < text.size(); at += piece) {
            // The last piece may be shorter: 1000 bytes in pieces of 65 end with 25.
            Md5Update(ctx, text.data() + at, std::min(piece, text.size() - at));
        }
        uint8_t digest[16];
        Md5Final(digest, ctx);
        // Zeroed and one longer than the 32 digits, because BytesToHex adds no terminator.
        char hex[33] = {};
        BytesToHex(hex, digest, 16);
        EXPECT_EQ(hex, whole) << piece;
    }
}

TEST(Md5, BytesToHexWritesNoTerminator) {
    const uint8_t bytes[] = {0x00, 0x9F, 0xA0, 0xFF};
    char out[10];
    // Four bytes fill eight places; the two '#' left over show that nothing was written behind
    // them.
    std::memset(out, '#', sizeof out);
    BytesToHex(out, bytes, 4);
    EXPECT_EQ(std::string(out, 10), "009FA0FF##");
}

TEST(Md5, PasswordDigestsAreTakenOverGbkBytes) {
    // The salt alone, then 密码 (GBK C3 DC C2 EB) with and without it.
    EXPECT_EQ(SaltedPasswordDigest(""), Md5Hex("@vlm"));
    EXPECT_EQ(SaltedPasswordDigest(""), "C62EB51CCB85CC1FCA56D36A559C126F");
    EXPECT_EQ(SaltedPasswordDigest("\xE5\xAF\x86\xE7\xA0\x81"), "9427919BB466605C9C5617B526607B37");
    EXPECT_EQ(SaltedPasswordDigest("\xE5\xAF\x86\xE7\xA0\x81"), Md5Hex("\xC3\xDC\xC2\xEB@vlm"));
    // Card passwords get the GBK conversion but no salt, so "abc" gives the plain MD5 of "abc".
    EXPECT_EQ(CardPasswordDigest("\xE5\xAF\x86\xE7\xA0\x81"), "D2F24F1A4894E2C493E11FFA4052E0CA");
    EXPECT_EQ(CardPasswordDigest("abc"), "90DAD17FCFF9DC007EECF3757E79146E");
}

}  // namespace
