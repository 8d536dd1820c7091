/*
 * Checks that ResourcePackage inflates zlib entries found through an index, and refuses entries
 * whose offset or sizes do not fit the file. The tests write a small package, attach it and add
 * index entries by hand, both true and false ones. Replaced global allocation functions record the
 * largest request while a flag is set, which lets the second test prove that a false size is
 * refused before memory is taken for it.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "testing/TempDir.h"
#include "updater/Core/ResourcePackage.h"

// The largest block asked of operator new while a test watches, so that a test can tell that
// nothing was allocated for a size an index made up.
namespace {
std::atomic<bool> g_watching{false};
std::atomic<std::size_t> g_largest{0};

void* Allocate(std::size_t size) {
    if (g_watching.load(std::memory_order_relaxed)) {
        std::size_t seen = g_largest.load(std::memory_order_relaxed);
        // A failed exchange reloads seen, so the loop ends once this size is stored or another
        // thread has stored one at least as large.
        while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
        }
    }
    // malloc(0) may return null, which would be mistaken for exhausted memory; operator new has to
    // return a valid pointer even for size 0.
    void* p = std::malloc(size != 0 ? size : 1);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// The nothrow forms report failure as null and bypass Allocate(), so their sizes are not recorded.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size != 0 ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size != 0 ? size : 1);
}
// All replaced forms of new take memory from malloc, so each matching delete has to give it back
// with free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

std::string Deflate(const std::string& bytes) {
    // The worst-case size going in; compress() replaces it with the size really written, to which
    // the string is then cut.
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
    // An entry's offset points at its 44-byte header, not at the packed data behind it.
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
    // Claims the whole file's length as stored size; counted from behind the first header, that
    // runs past the end.
    pack.AddEntry("short.png", {first, 5000, static_cast<uint32_t>(file.size())});
    pack.AddEntry("wrongsize.png", {first, 4000, static_cast<uint32_t>(packed.size())});

    ASSERT_TRUE(pack.ReadEntry("bg.png", out));
    EXPECT_EQ(std::string(out.begin(), out.end()), png);
    EXPECT_FALSE(pack.ReadEntry("BG.png", out));
    EXPECT_FALSE(pack.ReadEntry("bad.png", out));
    EXPECT_FALSE(pack.ReadEntry("short.png", out));
    EXPECT_FALSE(pack.ReadEntry("wrongsize.png", out));
    EXPECT_FALSE(pack.Attach(dir / "missing.pak"));
    // This entry could be read before; after a failed Attach() the earlier package no longer
    // serves it.
    EXPECT_FALSE(pack.ReadEntry("bg.png", out));
}

TEST(ResourcePackageTest, SizesTheFileCannotHoldAreRefusedUnallocated) {
    testdir::TempDir dir;
    const std::string packed = Deflate(std::string(5000, 'i'));
    const std::string file = std::string(44, 'h') + packed;
    ASSERT_TRUE(testdir::WriteFile(dir / "skin.pak", file));
    ResourcePackage pack;
    ASSERT_TRUE(pack.Attach(dir / "skin.pak"));
    const uint32_t stored = static_cast<uint32_t>(packed.size());
    const struct {
        const char* name;
        ResourcePackage::Entry entry;
    } cases[] = {
        {"stored past the end", {0, 5000, 0xFFFFFF00u}},
        {"offset past the end", {0xFFFFFFF0u, 5000, stored}},
        {"more than it inflates to", {0, 0xFFFFFFF0u, stored}},
        {"one byte past the end", {1, 5000, stored}},
    };
    std::vector<uint8_t> out;
    for (const auto& c : cases) {
        pack.AddEntry(c.name, c.entry);
        // Cleared just before the call, and watched during it alone, so that the test's own
        // allocations do not count.
        g_largest = 0;
        g_watching = true;
        const bool read = pack.ReadEntry(c.name, out);
        g_watching = false;
        EXPECT_FALSE(read) << c.name;
        // 5000 equal letters pack into very few bytes, so this limit lies below 5000: even the
        // output buffer of the modest claims would exceed it.
        EXPECT_LT(g_largest.load(), file.size() + 4096) << c.name;
    }
    // The honest entry, at the file's very end.
    pack.AddEntry("whole", {0, 5000, stored});
    // Ends exactly on the last byte, which must be accepted; the same entry moved by one byte was
    // refused above.
    EXPECT_TRUE(pack.ReadEntry("whole", out));
    EXPECT_EQ(out.size(), 5000u);
}

}  // namespace
