// The text checks of the account forms (sign-up, password and bank pages, the table password
// prompt). They take a text as the lobby holds it, UTF-8; every text GBK can hold gets the same
// answer as its GBK bytes would, since a character beyond ASCII is two or more bytes of 0x80
// and above in both forms. Free of shared state; any thread.
#pragma once

#include <string>

// True when the text has two or more bytes and one of them is 0x80 or above, that is, when it
// holds a character beyond ASCII. A text of 0 or 1 byte gives false.
bool HasNonAsciiChar(std::string text);

// True when every byte is a-z, A-Z, 0-9, '@', '.' or 0x80 and above (a byte of a character
// beyond ASCII); an empty text gives true.
bool IsAccountCharset(std::string text);

// True when every byte is 0-9; an empty text gives true.
bool IsAllDigits(std::string text);

// True when some character of the text has no GBK form: on the wire it would become '?'.
bool HasCharOutsideGbk(const std::string& text);
