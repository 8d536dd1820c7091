// Md5Hasher: the MD5 digest of a file as 32 lower-case hexadecimal digits, over the project's one
// MD5 implementation (util/Md5.h). Reentrant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "util/Md5.h"

class Md5Hasher {
  public:
    virtual ~Md5Hasher() = default;

    // The digest of the file's bytes; empty when the file cannot be opened.
    static std::string HashFile(const std::string& path);
    // The digest of bytes in memory.
    static std::string HashBytes(const std::string& bytes);
    // 16 digest bytes as 32 lower-case hexadecimal digits.
    static std::string ToHex(const uint8_t digest[16]);

    static void Init(Md5Context& ctx) { Md5Init(ctx); }
    static void Update(Md5Context& ctx, const void* bytes, size_t count) {
        Md5Update(ctx, bytes, count);
    }
    // Writes the digest and zeroes the context.
    static void Final(Md5Context& ctx, uint8_t digest[16]);
    static void Transform(Md5Context& ctx, const uint8_t block[64]);
};
