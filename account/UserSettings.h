// The player's [set] section of the per-user settings file (UserSet\<account>.ini), as the
// settings page and the game window's settings dialog read and write it, and the rule that
// decides which folder a stored save or screenshot folder stands for. Plain functions;
// user-interface thread (the file has no other user).
#pragma once

#include <string>
#include <vector>

#include "data/IniWriter.h"

struct UserSetValues {
    bool music = false;
    bool sound = false;
    bool watch = false;
    bool bubble = false;
    bool autosave = false;
    int volume = 0;
    std::string savepath;
    std::string cutpath;
};

// Flags are integers (any value but 0 is on, a missing key 0); a missing file reads as all 0
// and empty.
UserSetValues ReadUserSetValues(const std::string& path);

// A [set] entry: "1"/"0" for a flag, "%d" for a number.
IniEntry SetEntry(const std::string& key, bool on);
IniEntry SetEntry(const std::string& key, int value);
IniEntry SetEntry(const std::string& key, const std::string& value);

// A folder counts only when the text names an existing folder by an absolute path: a file, a
// missing path and a relative one (which would name a folder of the current directory) do not.
bool IsUsableFolder(const std::string& path);

struct FolderChoice {
    std::string folder;      // what the box shows
    bool writeBack = false;  // a default was chosen: it goes back into the file
};
// The folder of a stored value: an empty one gives emptyDefault, one that is not a usable
// folder missingDefault; a usable one stays.
FolderChoice ChooseFolder(const std::string& stored, const std::string& emptyDefault,
                          const std::string& missingDefault);
// Makes the folder (and its parents) when missing; false when it cannot.
bool MakeFolder(const std::string& path);
