/*
 * Checks MD5 digests of whole files against known values, then drives the Init, Update and Final
 * steps by hand to see that the context is wiped at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "testing/TempDir.h"
#include "updater/Core/Md5Hasher.h"

namespace {

TEST(Md5HasherTest, HashFileGivesLowerCaseRfcDigests) {
    // RFC 1321, appendix A.5.
    const struct {
        std::string bytes;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        // Longer than one read.
        {std::string(200000, 'a'), "561b1994f6baacd6e5eaf4baaa12849f"},
    };
    testdir::TempDir dir;
    for (const auto& c : cases) {
        // Cut to 20 characters because the last input is 200000 bytes long.
        SCOPED_TRACE(c.bytes.substr(0, 20));
        ASSERT_TRUE(testdir::WriteFile(dir / "f", c.bytes));
        EXPECT_EQ(Md5Hasher::HashFile(dir / "f"), c.digest);
    }
    // A missing file and a directory both give an empty string, which can't be mistaken for the 32
    // digits of an empty file.
    EXPECT_EQ(Md5Hasher::HashFile(dir / "missing"), "");
    EXPECT_EQ(Md5Hasher::HashFile(dir.path()), "");
}

TEST(Md5HasherTest, FinalZeroesTheContext) {
    Md5Context ctx;
    Md5Hasher::Init(ctx);
    Md5Hasher::Update(ctx, "abc", 3);
    uint8_t digest[16];
    Md5Hasher::Final(ctx, digest);
    // The first and last byte of the "abc" digest in the table above.
    EXPECT_EQ(digest[0], 0x90);
    EXPECT_EQ(digest[15], 0x72);
    const Md5Context zero{};
    // Compares the whole object byte by byte, so input or state left behind by Final fails here.
    EXPECT_EQ(std::memcmp(&ctx, &zero, sizeof ctx), 0);
}

}  // namespace
