/*
 * Converts texts between GBK, UTF-8 and UTF-16 and measures, cuts and searches GBK by character.
 * The byte conversions all go through Converter::Run, which copies ASCII as it is and feeds the
 * rest to iconv, putting '?' where iconv stops; a skip function chosen by the input's encoding
 * says where to resume. UTF-16 is then decoded by hand from the UTF-8 result. The GBK helpers need
 * no converter: they walk from character to character with GbkCharLength, so they must start on a
 * character boundary.
 */
#include "util/CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace {

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// One converter per thread and direction: opening one costs far more than a short text.
class Converter {
  public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter() {
        if (m_cd != reinterpret_cast<iconv_t>(-1)) iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // skip(bytes, left) says how many input bytes one '?' replaces.
    template <class Skip>
    std::string Run(std::string_view in, Skip skip) {
        std::string out;
        if (in.empty()) return out;
        if (m_cd == reinterpret_cast<iconv_t>(-1)) return std::string(in.size(), '?');
        // ASCII is the same bytes in GBK and in UTF-8, and most texts are nothing else.
        if (IsAscii(in)) return std::string(in);
        // The descriptor is reused from text to text, so it goes back to its initial state before
        // each one; an earlier text may have ended in an error.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        // A first guess only: a double-byte GBK character usually becomes three UTF-8 bytes, and
        // the E2BIG branch doubles the buffer when the guess is too small.
        out.resize(in.size() * 2 + 8);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        size_t used = 0;
        while (srcLeft > 0) {
            // Worked out anew each round, since a resize may have moved the buffer.
            char* dst = out.data() + used;
            size_t dstLeft = out.size() - used;
            const size_t rc = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
            // Counted before the result is looked at: iconv may have written good characters
            // before it stopped, and they must be kept.
            used = out.size() - dstLeft;
            if (rc != static_cast<size_t>(-1)) break;
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            // EILSEQ or EINVAL: one replacement for the bad character, then go on.
            if (out.size() - used < 1) out.resize(out.size() * 2);
            out[used++] = '?';
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
            // src now stands at the character iconv refused. The skip must be at least 1 and at
            // most srcLeft, or the loop would never end or would run past the input.
            const size_t n = skip(reinterpret_cast<const unsigned char*>(src), srcLeft);
            src += n;
            srcLeft -= n;
        }
        out.resize(used);
        return out;
    }

  private:
    iconv_t m_cd;
};

// A bad GBK byte is replaced alone.
size_t SkipGbk(const unsigned char*, size_t) { return 1; }

// A valid UTF-8 character that GBK cannot hold is replaced whole; a malformed byte alone.
size_t SkipUtf8(const unsigned char* p, size_t left) {
    size_t length = 1;
    if (p[0] >= 0xF0 && p[0] < 0xF8) {
        length = 4;
    } else if (p[0] >= 0xE0) {
        length = 3;
    } else if (p[0] >= 0xC2) {
        length = 2;
    }
    // A character cut off by the end of the text, or one lacking a continuation byte, gives up its
    // first byte only. For E4 BD 20 the lead byte asks for 3, but 20 is no continuation byte, so 1
    // is returned and the space survives.
    if (length > left) return 1;
    for (size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 1;
    }
    return length;
}

// One converter a thread: a conversion descriptor is not shared. A program that converts on one
// thread only may build this file with CODEPAGE_ONE_THREAD, and hold no thread-local storage.
#ifdef CODEPAGE_ONE_THREAD
#define CONVERTER_STORAGE static
#else
#define CONVERTER_STORAGE thread_local
#endif

Converter& GbkToUtf8() {
    // Opened on the first call and, with thread_local storage, closed when the thread ends, so the
    // reference must not be passed to another thread.
    CONVERTER_STORAGE Converter converter("UTF-8", "CP936");
    return converter;
}
Converter& Utf8ToGbk() {
    CONVERTER_STORAGE Converter converter("CP936", "UTF-8");
    return converter;
}
Converter& Utf8ToUtf8() {
    CONVERTER_STORAGE Converter converter("UTF-8", "UTF-8");
    return converter;
}

}  // namespace

void AnsiToUtf8(std::string& out, const char* text, int len) {
    if (text == nullptr || len <= 0) return;
    // The result is built apart and assigned at the end, so text may point into out itself.
    out = GbkToUtf8().Run(std::string_view(text, static_cast<size_t>(len)), SkipGbk);
}

std::string AnsiToUtf8(std::string_view gbk) { return GbkToUtf8().Run(gbk, SkipGbk); }

std::string Utf8ToAnsi(const char* text) {
    if (text == nullptr) return std::string();
    return Utf8ToGbk().Run(std::string_view(text, std::strlen(text)), SkipUtf8);
}

std::string Utf8ToAnsi(std::string_view utf8) { return Utf8ToGbk().Run(utf8, SkipUtf8); }

// Converting UTF-8 to itself makes iconv check every character. SkipGbk serves here for its step
// of one byte: a character cut to E4 BD gives two '?'.
std::string ValidUtf8(std::string_view text) { return Utf8ToUtf8().Run(text, SkipGbk); }

std::u16string AnsiToWide(std::string_view gbk) {
    const std::string utf8 = AnsiToUtf8(gbk);
    std::u16string wide;
    // Enough for any text: UTF-16 never needs more units than UTF-8 needs bytes.
    wide.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        char32_t cp;
        size_t length;
        // The lead byte alone picks the length, without checks, which relies on AnsiToUtf8
        // returning valid UTF-8.
        if (c < 0x80) {
            cp = c;
            length = 1;
        } else if (c < 0xE0) {
            cp = c & 0x1F;
            length = 2;
        } else if (c < 0xF0) {
            cp = c & 0x0F;
            length = 3;
        } else {
            cp = c & 0x07;
            length = 4;
        }
        for (size_t k = 1; k < length && i + k < utf8.size(); ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        i += length;
        if (cp >= 0x10000) {
            // Split into a surrogate pair: 0x1F600 less 0x10000 is 0xF600, giving 0xD800 + 0x3D =
            // 0xD83D and 0xDC00 + 0x200 = 0xDE00.
            cp -= 0x10000;
            wide.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            wide.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            wide.push_back(static_cast<char16_t>(cp));
        }
    }
    return wide;
}

// Whatever is not a full valid pair counts as one byte, a lead byte at the very end included, so a
// walk by this length neither stalls nor passes the end.
int GbkCharLength(const unsigned char* p, size_t left) {
    if (left >= 2 && p[0] >= 0x81 && p[0] <= 0xFE && p[1] >= 0x40 && p[1] <= 0xFE && p[1] != 0x7F)
        return 2;
    return 1;
}

std::string CutGbkBytes(std::string_view gbk, size_t maxBytes) {
    if (gbk.size() <= maxBytes) return std::string(gbk);
    const auto* p = reinterpret_cast<const unsigned char*>(gbk.data());
    size_t at = 0;
    while (at < gbk.size()) {
        const size_t n = static_cast<size_t>(GbkCharLength(p + at, gbk.size() - at));
        // With 'a' C4 E3 and a limit of 2, the pair would end at 3, so only 'a' is kept.
        if (at + n > maxBytes) break;
        at += n;
    }
    return std::string(gbk.substr(0, at));
}

size_t GbkLength(std::string_view utf8) { return Utf8ToAnsi(utf8).size(); }

size_t FindGbkChar(std::string_view gbk, char c, size_t from) {
    const auto* p = reinterpret_cast<const unsigned char*>(gbk.data());
    for (size_t i = from; i < gbk.size();) {
        if (gbk[i] == c) return i;
        // Steps over trail bytes: in 81 5C 5C a search for 5C passes the first one as part of the
        // pair and returns 2.
        i += static_cast<size_t>(GbkCharLength(p + i, gbk.size() - i));
    }
    return std::string_view::npos;
}
