#include "util/Md5.h"

#include <algorithm>
#include <cstring>

#include "util/CodePage.h"

namespace {

constexpr uint32_t kT[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

inline uint32_t Rotate(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

void Md5Transform(uint32_t state[4], const uint8_t block[64]) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        x[i] = static_cast<uint32_t>(block[i * 4]) | static_cast<uint32_t>(block[i * 4 + 1]) << 8 |
               static_cast<uint32_t>(block[i * 4 + 2]) << 16 |
               static_cast<uint32_t>(block[i * 4 + 3]) << 24;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) & 15;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) & 15;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) & 15;
        }
        const uint32_t next = d;
        d = c;
        c = b;
        b = b + Rotate(a + f + kT[i] + x[g], kShift[i]);
        a = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void Md5Init(Md5Context& ctx) {
    ctx.a = 0x67452301;
    ctx.b = 0xefcdab89;
    ctx.c = 0x98badcfe;
    ctx.d = 0x10325476;
    ctx.bitCount[0] = ctx.bitCount[1] = 0;
    std::memset(ctx.block, 0, sizeof ctx.block);
}

void Md5Update(Md5Context& ctx, const void* data, size_t len) {
    const uint8_t* in = static_cast<const uint8_t*>(data);
    size_t used = (ctx.bitCount[0] >> 3) & 63;
    const uint64_t bits = (static_cast<uint64_t>(ctx.bitCount[1]) << 32 | ctx.bitCount[0]) +
                          (static_cast<uint64_t>(len) << 3);
    ctx.bitCount[0] = static_cast<uint32_t>(bits);
    ctx.bitCount[1] = static_cast<uint32_t>(bits >> 32);
    uint32_t state[4] = {ctx.a, ctx.b, ctx.c, ctx.d};
    if (used > 0) {
        const size_t take = std::min(len, 64 - used);
        std::memcpy(ctx.block + used, in, take);
        in += take;
        len -= take;
        used += take;
        if (used < 64) return;
        Md5Transform(state, ctx.block);
    }
    for (; len >= 64; in += 64, len -= 64) Md5Transform(state, in);
    std::memcpy(ctx.block, in, len);
    ctx.a = state[0];
    ctx.b = state[1];
    ctx.c = state[2];
    ctx.d = state[3];
}

void Md5Final(uint8_t digest[16], Md5Context& ctx) {
    uint8_t length[8];
    for (int i = 0; i < 4; ++i) {
        length[i] = static_cast<uint8_t>(ctx.bitCount[0] >> (8 * i));
        length[i + 4] = static_cast<uint8_t>(ctx.bitCount[1] >> (8 * i));
    }
    const size_t used = (ctx.bitCount[0] >> 3) & 63;
    static const uint8_t kPadding[64] = {0x80};
    Md5Update(ctx, kPadding, used < 56 ? 56 - used : 120 - used);
    Md5Update(ctx, length, 8);
    const uint32_t state[4] = {ctx.a, ctx.b, ctx.c, ctx.d};
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 4; ++k) digest[i * 4 + k] = static_cast<uint8_t>(state[i] >> (8 * k));
    }
    std::memset(&ctx, 0, sizeof ctx);
}

void BytesToHex(char* out, const uint8_t* data, int len) {
    static const char kDigits[] = "0123456789ABCDEF";
    for (int i = 0; i < len; ++i) {
        out[2 * i] = kDigits[data[i] >> 4];
        out[2 * i + 1] = kDigits[data[i] & 15];
    }
}

std::string Md5Hex(std::string_view bytes) {
    Md5Context ctx;
    Md5Init(ctx);
    Md5Update(ctx, bytes.data(), bytes.size());
    uint8_t digest[16];
    Md5Final(digest, ctx);
    std::string hex(32, '\0');
    BytesToHex(hex.data(), digest, 16);
    return hex;
}

std::string SaltedPasswordDigest(std::string_view passwordUtf8) {
    return Md5Hex(Utf8ToAnsi(passwordUtf8) + "@vlm");
}

std::string CardPasswordDigest(std::string_view passwordUtf8) {
    return Md5Hex(Utf8ToAnsi(passwordUtf8));
}
