/*
 * Computes MD5 digests piece by piece and writes them as hexadecimal text. A message takes one
 * Md5Init, then Md5Update for each piece in order, then one Md5Final; the Md5Context they share
 * carries the chaining state, the bit count and the bytes of an unfinished block between the
 * calls. Md5Transform mixes one full block of 64 bytes into the state. Md5Hex runs the whole
 * sequence over a text in memory, and the password digests pass it the text converted by
 * Utf8ToAnsi, so they cover those bytes and not the UTF-8 ones.
 */
#include "util/Md5.h"

#include <algorithm>
#include <cstring>

#include "util/CodePage.h"

namespace {

// n must lie between 1 and 31, since a shift by 32 is undefined for a 32-bit value; the steps
// below use 4 to 23.
inline uint32_t Rotate(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The four round functions of RFC 1321.
struct F {
    // Picks bit by bit: where x has a 1 the result is y's bit, where it has a 0 it is z's. This
    // form needs no complement of x.
    static uint32_t Apply(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }
};
struct G {
    // The same choice with z as the selector: a 1 in z takes x's bit, a 0 takes y's.
    static uint32_t Apply(uint32_t x, uint32_t y, uint32_t z) { return y ^ (z & (x ^ y)); }
};
struct H {
    static uint32_t Apply(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
};
struct I {
    static uint32_t Apply(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }
};

// One MD5 step: only a changes, and the sums wrap modulo 2^32 as the algorithm requires. The
// callers pass the four variables in turned order (a b c d, then d a b c, and so on) instead of
// moving the values, so the order of the arguments is part of the algorithm.
template <class Round>
inline void Step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t, int s) {
    a = b + Rotate(a + Round::Apply(b, c, d) + x + t, s);
}

}  // namespace

// Unrolled: the table-driven loop ran well below the speed of the system's md5sum.
void Md5Transform(uint32_t state[4], const uint8_t block[64]) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        // Assembles the words low byte first whatever the byte order of the machine: the bytes 01
        // 02 03 04 give 0x04030201. It also needs no alignment of block, which matters because
        // Md5Update passes pointers into the caller's data.
        x[i] = static_cast<uint32_t>(block[i * 4]) | static_cast<uint32_t>(block[i * 4 + 1]) << 8 |
               static_cast<uint32_t>(block[i * 4 + 2]) << 16 |
               static_cast<uint32_t>(block[i * 4 + 3]) << 24;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    // Four rounds of 16 steps follow, each using every word of the block once. The first takes the
    // words in order, the second starts at 1 and goes on by 5 modulo 16 (1, 6, 11, 0), the third
    // starts at 5 and goes on by 3, the fourth starts at 0 and goes on by 7.
    Step<F>(a, b, c, d, x[0], 0xd76aa478u, 7);
    Step<F>(d, a, b, c, x[1], 0xe8c7b756u, 12);
    Step<F>(c, d, a, b, x[2], 0x242070dbu, 17);
    Step<F>(b, c, d, a, x[3], 0xc1bdceeeu, 22);
    Step<F>(a, b, c, d, x[4], 0xf57c0fafu, 7);
    Step<F>(d, a, b, c, x[5], 0x4787c62au, 12);
    Step<F>(c, d, a, b, x[6], 0xa8304613u, 17);
    Step<F>(b, c, d, a, x[7], 0xfd469501u, 22);
    Step<F>(a, b, c, d, x[8], 0x698098d8u, 7);
    Step<F>(d, a, b, c, x[9], 0x8b44f7afu, 12);
    Step<F>(c, d, a, b, x[10], 0xffff5bb1u, 17);
    Step<F>(b, c, d, a, x[11], 0x895cd7beu, 22);
    Step<F>(a, b, c, d, x[12], 0x6b901122u, 7);
    Step<F>(d, a, b, c, x[13], 0xfd987193u, 12);
    Step<F>(c, d, a, b, x[14], 0xa679438eu, 17);
    Step<F>(b, c, d, a, x[15], 0x49b40821u, 22);
    Step<G>(a, b, c, d, x[1], 0xf61e2562u, 5);
    Step<G>(d, a, b, c, x[6], 0xc040b340u, 9);
    Step<G>(c, d, a, b, x[11], 0x265e5a51u, 14);
    Step<G>(b, c, d, a, x[0], 0xe9b6c7aau, 20);
    Step<G>(a, b, c, d, x[5], 0xd62f105du, 5);
    Step<G>(d, a, b, c, x[10], 0x02441453u, 9);
    Step<G>(c, d, a, b, x[15], 0xd8a1e681u, 14);
    Step<G>(b, c, d, a, x[4], 0xe7d3fbc8u, 20);
    Step<G>(a, b, c, d, x[9], 0x21e1cde6u, 5);
    Step<G>(d, a, b, c, x[14], 0xc33707d6u, 9);
    Step<G>(c, d, a, b, x[3], 0xf4d50d87u, 14);
    Step<G>(b, c, d, a, x[8], 0x455a14edu, 20);
    Step<G>(a, b, c, d, x[13], 0xa9e3e905u, 5);
    Step<G>(d, a, b, c, x[2], 0xfcefa3f8u, 9);
    Step<G>(c, d, a, b, x[7], 0x676f02d9u, 14);
    Step<G>(b, c, d, a, x[12], 0x8d2a4c8au, 20);
    Step<H>(a, b, c, d, x[5], 0xfffa3942u, 4);
    Step<H>(d, a, b, c, x[8], 0x8771f681u, 11);
    Step<H>(c, d, a, b, x[11], 0x6d9d6122u, 16);
    Step<H>(b, c, d, a, x[14], 0xfde5380cu, 23);
    Step<H>(a, b, c, d, x[1], 0xa4beea44u, 4);
    Step<H>(d, a, b, c, x[4], 0x4bdecfa9u, 11);
    Step<H>(c, d, a, b, x[7], 0xf6bb4b60u, 16);
    Step<H>(b, c, d, a, x[10], 0xbebfbc70u, 23);
    Step<H>(a, b, c, d, x[13], 0x289b7ec6u, 4);
    Step<H>(d, a, b, c, x[0], 0xeaa127fau, 11);
    Step<H>(c, d, a, b, x[3], 0xd4ef3085u, 16);
    Step<H>(b, c, d, a, x[6], 0x04881d05u, 23);
    Step<H>(a, b, c, d, x[9], 0xd9d4d039u, 4);
    Step<H>(d, a, b, c, x[12], 0xe6db99e5u, 11);
    Step<H>(c, d, a, b, x[15], 0x1fa27cf8u, 16);
    Step<H>(b, c, d, a, x[2], 0xc4ac5665u, 23);
    Step<I>(a, b, c, d, x[0], 0xf4292244u, 6);
    Step<I>(d, a, b, c, x[7], 0x432aff97u, 10);
    Step<I>(c, d, a, b, x[14], 0xab9423a7u, 15);
    Step<I>(b, c, d, a, x[5], 0xfc93a039u, 21);
    Step<I>(a, b, c, d, x[12], 0x655b59c3u, 6);
    Step<I>(d, a, b, c, x[3], 0x8f0ccc92u, 10);
    Step<I>(c, d, a, b, x[10], 0xffeff47du, 15);
    Step<I>(b, c, d, a, x[1], 0x85845dd1u, 21);
    Step<I>(a, b, c, d, x[8], 0x6fa87e4fu, 6);
    Step<I>(d, a, b, c, x[15], 0xfe2ce6e0u, 10);
    Step<I>(c, d, a, b, x[6], 0xa3014314u, 15);
    Step<I>(b, c, d, a, x[13], 0x4e0811a1u, 21);
    Step<I>(a, b, c, d, x[4], 0xf7537e82u, 6);
    Step<I>(d, a, b, c, x[11], 0xbd3af235u, 10);
    Step<I>(c, d, a, b, x[2], 0x2ad7d2bbu, 15);
    Step<I>(b, c, d, a, x[9], 0xeb86d391u, 21);
    // The result is added to the state from before the block, not stored over it; this chains the
    // blocks together.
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

// Takes a piece of any length; how the message is cut into pieces does not change the digest. Less
// than a block is kept in ctx.block until later input or the padding fills it.
void Md5Update(Md5Context& ctx, const void* data, size_t len) {
    const uint8_t* in = static_cast<const uint8_t*>(data);
    // The number of bytes waiting in ctx.block follows from the bit count: after 70 bytes it is
    // 560, 560 >> 3 is 70, and 70 & 63 leaves 6. The low word is enough, because a block of 512
    // bits divides 2^32.
    size_t used = (ctx.bitCount[0] >> 3) & 63;
    // Adding in 64 bits carries an overflow of the low word into the high one.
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
        // The block is still short, so nothing was transformed and the chaining state in ctx needs
        // no update.
        if (used < 64) return;
        Md5Transform(state, ctx.block);
    }
    // Whole blocks are read straight from the input, without a copy through ctx.block.
    for (; len >= 64; in += 64, len -= 64) Md5Transform(state, in);
    std::memcpy(ctx.block, in, len);
    ctx.a = state[0];
    ctx.b = state[1];
    ctx.c = state[2];
    ctx.d = state[3];
}

// Pads the message to whole blocks, writes the state low byte first and clears the context, which
// needs Md5Init before it can take another message.
void Md5Final(uint8_t digest[16], Md5Context& ctx) {
    // The length must be saved before the padding, because Md5Update counts the padding bytes as
    // well.
    uint8_t length[8];
    for (int i = 0; i < 4; ++i) {
        length[i] = static_cast<uint8_t>(ctx.bitCount[0] >> (8 * i));
        length[i + 4] = static_cast<uint8_t>(ctx.bitCount[1] >> (8 * i));
    }
    const size_t used = (ctx.bitCount[0] >> 3) & 63;
    static const uint8_t kPadding[64] = {0x80};
    // Fills up to 56 bytes modulo 64, leaving room for the 8 length bytes. With 3 bytes waiting it
    // adds 53 (3 + 53 + 8 = 64); with 60 it adds 60 and runs into a second block (60 + 60 + 8 =
    // 128). At least one byte, the 0x80, is always added.
    Md5Update(ctx, kPadding, used < 56 ? 56 - used : 120 - used);
    Md5Update(ctx, length, 8);
    const uint32_t state[4] = {ctx.a, ctx.b, ctx.c, ctx.d};
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 4; ++k) digest[i * 4 + k] = static_cast<uint8_t>(state[i] >> (8 * k));
    }
    std::memset(&ctx, 0, sizeof ctx);
}

// out must have room for 2 * len characters; the byte 0xAF becomes "AF".
void BytesToHex(char* out, const uint8_t* data, int len) {
    static const char kDigits[] = "0123456789ABCDEF";
    for (int i = 0; i < len; ++i) {
        out[2 * i] = kDigits[data[i] >> 4];
        out[2 * i + 1] = kDigits[data[i] & 15];
    }
}

std::string DigestLowerHex(const uint8_t digest[16]) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex(32, '0');
    for (int i = 0; i < 16; ++i) {
        hex[2 * i] = kDigits[digest[i] >> 4];
        hex[2 * i + 1] = kDigits[digest[i] & 15];
    }
    return hex;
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
    // The suffix is joined on after the conversion, so its bytes enter the digest exactly as
    // written here.
    return Md5Hex(Utf8ToAnsi(passwordUtf8) + "@vlm");
}

std::string CardPasswordDigest(std::string_view passwordUtf8) {
    return Md5Hex(Utf8ToAnsi(passwordUtf8));
}
