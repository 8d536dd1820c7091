#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "testing/TempDir.h"
#include "updater/Core/ResourcePackage.h"

namespace {

std::string Deflate(const std::string& bytes) {
    uLongf size = compressBound(bytes.size());
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size,
             reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
    out.resize(size);
    return out;
}

TEST(ResourcePackageTest, ReadsIndexedEntries) {
    testdir::TempDir dir;
    const std::string png(5000, 'i');
    const std::string packed = Deflate(png);
    // Two entries, each behind a 44-byte header.
    std::string file = "HEADER";
    const uint32_t first = static_cast<uint32_t>(file.size());
    file += std::string(44, 'h') + packed;
    const uint32_t second = static_cast<uint32_t>(file.size());
    file += std::string(44, 'h') + "not zlib data";
    ASSERT_TRUE(testdir::WriteFile(dir / "skin.pak", file));

    ResourcePackage pack;
    std::vector<uint8_t> out;
    EXPECT_FALSE(pack.ReadEntry("bg.png", out));  // no file open
    ASSERT_TRUE(pack.Attach(dir / "skin.pak"));
    pack.AddEntry("bg.png", {first, 5000, static_cast<uint32_t>(packed.size())});
    pack.AddEntry("bad.png", {second, 100, 13});
    pack.AddEntry("short.png", {first, 5000, static_cast<uint32_t>(file.size())});
    pack.AddEntry("wrongsize.png", {first, 4000, static_cast<uint32_t>(packed.size())});

    ASSERT_TRUE(pack.ReadEntry("bg.png", out));
    EXPECT_EQ(std::string(out.begin(), out.end()), png);
    EXPECT_FALSE(pack.ReadEntry("BG.png", out));
    EXPECT_FALSE(pack.ReadEntry("bad.png", out));
    EXPECT_FALSE(pack.ReadEntry("short.png", out));
    EXPECT_FALSE(pack.ReadEntry("wrongsize.png", out));
    EXPECT_FALSE(pack.Attach(dir / "missing.pak"));
    EXPECT_FALSE(pack.ReadEntry("bg.png", out));
}

}  // namespace
