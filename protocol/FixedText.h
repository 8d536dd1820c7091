// FixedText<W>: a text field of a message record. On the wire it is at most W - 1 GBK bytes;
// in memory it holds the UTF-8 form, zero-terminated, in a fixed array (no allocation, so the
// records stay plain layouts that can be copied and passed to game modules).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "util/CodePage.h"

template <size_t W>
struct FixedText {
    static_assert(W > 0, "a text field has room for its terminator");
    // GBK bytes of the field on the wire, terminator included.
    static constexpr size_t kWidth = W;
    // A GBK byte becomes at most three UTF-8 bytes (0x80 is the euro sign).
    static constexpr size_t kCapacity = 3 * (W - 1) + 1;

    char data[kCapacity] = {};

    FixedText() = default;
    FixedText(std::string_view utf8) { Set(utf8); }
    FixedText(const char* utf8) { Set(utf8); }

    std::string_view View() const { return std::string_view(data); }
    std::string Str() const { return std::string(View()); }
    bool Empty() const { return data[0] == '\0'; }

    // Sets the text from UTF-8, cut to W - 1 GBK bytes without splitting a character.
    void Set(std::string_view utf8) { SetGbk(CutGbkBytes(Utf8ToAnsi(utf8), W - 1)); }
    // Sets the text from at most W - 1 GBK bytes.
    void SetGbk(std::string_view gbk) {
        gbk = gbk.substr(0, std::min(gbk.size(), W - 1));
        if (IsAscii(gbk)) {
            Store(gbk);
        } else {
            Store(AnsiToUtf8(gbk));
        }
    }
    // The GBK form, at most W - 1 bytes.
    std::string Gbk() const {
        const std::string_view text = View();
        if (IsAscii(text)) return std::string(text.substr(0, std::min(text.size(), W - 1)));
        return CutGbkBytes(Utf8ToAnsi(text), W - 1);
    }

    // ASCII is the same in GBK and UTF-8, and needs no conversion.
    static bool IsAscii(std::string_view text) {
        for (char c : text) {
            if (static_cast<unsigned char>(c) >= 0x80) return false;
        }
        return true;
    }

    FixedText& operator=(std::string_view utf8) {
        Set(utf8);
        return *this;
    }
    FixedText& operator=(const char* utf8) {
        Set(utf8);
        return *this;
    }
    bool operator==(const FixedText& other) const { return View() == other.View(); }
    bool operator==(std::string_view utf8) const { return View() == utf8; }
    bool operator==(const char* utf8) const { return View() == utf8; }

  private:
    // The text, then zeros to the end, so that equal texts are equal records byte for byte.
    // Everything behind the old text is zero already, so only the old text's tail is cleared.
    void Store(std::string_view utf8) {
        const size_t n = std::min(utf8.size(), kCapacity - 1);
        const size_t old = strnlen(data, kCapacity);
        std::memcpy(data, utf8.data(), n);
        if (old > n) {
            std::memset(data + n, 0, old - n);
        } else {
            data[n] = '\0';
        }
    }
};
