// The one writer of the lobby's own INI files (set.lock, UserSet\<account>.ini): it re-reads the
// file, changes only the keys it is given, keeps every other section, key and comment, and
// replaces the file through a temporary file renamed over it, so that a crash never leaves half
// a file. Texts are UTF-8 here and GBK on disk. User-interface thread.
#pragma once

#include <string>
#include <vector>

struct IniEntry {
    std::string section;
    std::string key;
    std::string value;
};

// Sets the entries in the file at path, in order (new sections and keys are appended in the
// order given). False, and the file left as it was, when the file exists but cannot be read as
// an INI file, or when it cannot be written.
bool WriteIniEntries(const std::string& path, const std::vector<IniEntry>& entries);
