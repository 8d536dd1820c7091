// Conversions between the GBK (code page 936) texts of the wire and files and the UTF-8 texts
// held in memory. Bytes that cannot be converted become '?'.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// out = the UTF-8 form of len bytes of GBK text; out is untouched when text is null or len is
// not positive.
void AnsiToUtf8(std::string& out, const char* text, int len);
// The UTF-8 form of a GBK text.
std::string AnsiToUtf8(std::string_view gbk);
// The GBK form of a UTF-8 text; "" for null.
std::string Utf8ToAnsi(const char* text);
std::string Utf8ToAnsi(std::string_view utf8);
// A text read as UTF-8 with every malformed byte replaced by '?', so that it is valid UTF-8.
std::string ValidUtf8(std::string_view text);
// The UTF-16 form of a GBK text.
std::u16string AnsiToWide(std::string_view gbk);

// Length in bytes of one GBK character starting at p (1 or 2), given the bytes left.
int GbkCharLength(const unsigned char* p, size_t left);
// The position of the first ASCII byte c that stands as a character of its own in a GBK text
// (the trail byte of a double-byte character may have the same code), from the character that
// starts at from on;
// npos when there is none.
size_t FindGbkChar(std::string_view gbk, char c, size_t from = 0);
// The GBK bytes cut to at most maxBytes without splitting a double-byte character.
std::string CutGbkBytes(std::string_view gbk, size_t maxBytes);
// The number of bytes of a UTF-8 text's GBK form.
size_t GbkLength(std::string_view utf8);
