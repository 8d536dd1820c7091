// MD5 (RFC 1321) of bytes in memory, and the hexadecimal form of a digest.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct Md5Context {
    uint32_t a, b, c, d;   // chaining state
    uint32_t bitCount[2];  // message bits so far: low word, high word
    uint8_t block[64];     // input not yet transformed
};

void Md5Init(Md5Context& ctx);
void Md5Update(Md5Context& ctx, const void* data, size_t len);
void Md5Final(uint8_t digest[16], Md5Context& ctx);
void Md5Transform(uint32_t state[4], const uint8_t block[64]);

// Writes 2 * len characters "0123456789ABCDEF", high nibble first; no terminator.
void BytesToHex(char* out, const uint8_t* data, int len);

// A digest as 32 lower-case hexadecimal characters, as the update lists write it.
std::string DigestLowerHex(const uint8_t digest[16]);

// The digest of bytes as 32 upper-case hexadecimal characters.
std::string Md5Hex(std::string_view bytes);

// What is sent in place of a password: the digest of its GBK bytes followed by "@vlm".
std::string SaltedPasswordDigest(std::string_view passwordUtf8);
// Prepaid-card passwords are digested the same way, without the salt.
std::string CardPasswordDigest(std::string_view passwordUtf8);
