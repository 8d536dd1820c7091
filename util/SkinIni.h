// Readers of the values in skin config.ini files and the program's own INI settings. They read
// as the Windows private-profile reader the skins were written for: GBK files, section and key
// names compared without regard to ASCII case, values trimmed and stripped of one pair of
// enclosing quotes, the first matching section and key win, lines starting with ';' are
// comments. No reader reports an error: a missing file, section or key, or a malformed value,
// gives the default of its reader. Free of shared state; any thread.
//
// Number fields read as atoi reads them (optional blanks and sign, then digits, else 0); the
// composite values are split at every ',' (empty fields count) and need the exact number of
// fields, otherwise they read as zero.
#pragma once

#include <QPoint>
#include <QSize>
#include <string>
#include <vector>

#include "util/Color.h"
#include "util/Rect.h"

// The value, at most 1023 GBK bytes (UTF-8 in the result); "" when missing.
std::string IniReadString(const std::string& section, const std::string& key,
                          const std::string& file);
// The decimal value; 0 when missing.
int IniReadInt(const std::string& section, const std::string& key, const std::string& file);
// "r,g,b" as RGB(r, g, b), each part taken modulo 256; black unless there are 3 fields.
COLORREF IniReadColor(const std::string& section, const std::string& key, const std::string& file);
// "x,y,w,h" as the rectangle (x, y, x + w, y + h); empty unless there are 4 fields.
Rect IniReadRect(const std::string& section, const std::string& key, const std::string& file);
// "x,y" as a point; (0, 0) unless there are 2 fields.
QPoint IniReadPoint(const std::string& section, const std::string& key, const std::string& file);
// "w,h" as a size; (0, 0) unless there are 2 fields.
QSize IniReadSize(const std::string& section, const std::string& key, const std::string& file);

// The value as the private-profile reader gives it with a buffer of bufferSize bytes: at most
// bufferSize - 1 GBK bytes, never a split character. false when the file, section or key is
// missing (value then "").
bool ReadProfileString(const std::string& section, const std::string& key, const std::string& file,
                       size_t bufferSize, std::string& value);

struct ProfileEntry {
    std::string section;
    std::string key;
    std::string value;
};

// Sets each entry in the file as the private-profile writer does, in order: the key's line in
// the first section of its name is replaced, or the key is added at the end of that section, or
// the section is added at the end of the file; every other line stays as it was, so that what
// the reader found before it still finds. The file is replaced whole (a temporary file renamed
// over it), keeping its mode. False, and the file left as it was, when it exists but cannot be
// read, when a section or key is empty, has blanks at an end or a line break, a section holds
// ']', a key starts with '[' or ';' or holds '=', or a value holds a line break; or when it
// cannot be written.
bool WriteProfileStrings(const std::string& file, const std::vector<ProfileEntry>& entries);
// Whether WriteProfileStrings would set the entries in the file as it stands so that
// ReadProfileString, with a buffer of bufferSize bytes, reads each back as given (not trimmed,
// unquoted, cut or changed by GBK). Nothing is written.
bool ProfileStringsReadBack(const std::string& file, const std::vector<ProfileEntry>& entries,
                            size_t bufferSize);
