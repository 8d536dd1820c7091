// The per-user settings file UserSet\<account>.ini under the program directory: its path (the
// account made a safe file name) and its defaults, written when the file does not exist yet.
// The settings windows read it; the main window writes the defaults and [login] "remember".
// User-interface thread.
#pragma once

#include <string>
#include <vector>

#include "data/IniWriter.h"

// The defaults of a new settings file, in the order they are written.
const std::vector<IniEntry>& UserSetDefaults();

// "<programDir>UserSet/<safe account>.ini"; "" for an empty account.
std::string UserSetPath(const std::string& programDir, const std::string& account);

struct UserSetFile {
    std::string path;       // "" when there is no file to use
    bool firstUse = false;  // the defaults were written just now
};
// Makes the UserSet folder when missing and, when the account's file does not exist, writes
// the defaults into it.
UserSetFile PrepareUserSet(const std::string& programDir, const std::string& account);
