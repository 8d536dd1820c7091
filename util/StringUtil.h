// Small string operations on the UTF-8 texts held in memory: printf-style formatting, the one
// field splitter, truncation counted in GBK bytes, the host part of an address and ASCII case
// folding.
// Free of shared state; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// out = the printf-style formatting of the arguments. The format must be the program's own
// text, never one that came from outside.
void FormatString(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Clears out and fills it with the fields of text between separators, empty fields included:
// "a,,b" gives a, "", b and "a," gives a, "". An empty text has no field. Returns the count.
int SplitString(const std::string& text, char separator, std::vector<std::string>& out);

// The text cut so that its GBK form takes at most maxBytes bytes, never splitting a character.
// A character that GBK cannot hold counts as one byte, and comes back as '?' when the text has
// to be cut.
std::string TruncateGbk(const std::string& text, int maxBytes);

// The host of an "http://" address, with its port when it has one ("host:8080"); "" for any
// other address. Leading blanks are skipped and the address ends at the next blank.
std::string GetUrlHost(const std::string& url);

// The value of a decimal number as the C library's atoi reads it: optional blanks and sign,
// then digits; anything else reads as 0. Out-of-range values are clamped to int.
int AtoiText(std::string_view text);

// ASCII letters folded to lower case; every other byte (UTF-8 and GBK bytes included) as it is,
// whatever the process's locale.
char AsciiLower(char c);
std::string AsciiLower(std::string_view text);
// Equal with ASCII letter case ignored. On UTF-8 texts no byte of a longer character is ASCII,
// so this compares them exactly; GBK texts, whose trail bytes may be, need their own loop.
bool EqualNoCaseAscii(std::string_view a, std::string_view b);
