/*
 * Computes MD5 digests of files and memory by running Init, Update and Final over a context local
 * to each call, so calls share no state.
 */
#include "updater/Core/Md5Hasher.h"

#include <cstdio>
#include <cstring>

#include "updater/Core/FilePath.h"

std::string Md5Hasher::HashFile(const std::string& path) {
    std::FILE* file = std::fopen(ToFsPath(path).c_str(), "rb");
    if (file == nullptr) return {};
    Md5Context ctx;
    Init(ctx);
    // Larger reads than the 1 KiB blocks of old: the digest is the same, the calls far fewer.
    static constexpr size_t kBlock = 64 * 1024;
    unsigned char buffer[kBlock];
    size_t got;
    while ((got = std::fread(buffer, 1, kBlock, file)) > 0) Update(ctx, buffer, got);
    // A read error ends the loop just as the end of the file does; unchecked, the digest of a
    // partial read would pass for the file's. Asked before fclose, which ends the stream.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return {};
    uint8_t digest[16];
    Final(ctx, digest);
    return ToHex(digest);
}

std::string Md5Hasher::HashBytes(const std::string& bytes) {
    Md5Context ctx;
    Init(ctx);
    Update(ctx, bytes.data(), bytes.size());
    uint8_t digest[16];
    Final(ctx, digest);
    return ToHex(digest);
}

std::string Md5Hasher::ToHex(const uint8_t digest[16]) { return DigestLowerHex(digest); }

// The context is spent afterwards and needs Init before another Update.
void Md5Hasher::Final(Md5Context& ctx, uint8_t digest[16]) {
    Md5Final(digest, ctx);
    std::memset(&ctx, 0, sizeof ctx);
}

void Md5Hasher::Transform(Md5Context& ctx, const uint8_t block[64]) {
    uint32_t state[4] = {ctx.a, ctx.b, ctx.c, ctx.d};
    Md5Transform(state, block);
    ctx.a = state[0];
    ctx.b = state[1];
    ctx.c = state[2];
    ctx.d = state[3];
}
