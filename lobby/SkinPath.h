// Where the lobby's skin lives: set.lock [lobby] "respath" names the skin folder below the
// program directory ("resource\" is the built-in skin), and its last folder name is the skin
// name; [lobby] "temppath" names a skin package waiting to be applied. Free of shared state.
#pragma once

#include <string>

inline constexpr char kDefaultResPath[] = "resource\\";

// A respath (or temppath) as the skin rules read it: "resource\" when empty, and a trailing
// '\' when it ends in no separator, so that its last field is the skin folder's name.
std::string NormaliseResPath(std::string path);
// The skin folder of a respath: programDir + respath in filesystem form, ending in '/'.
std::string SkinFolderOf(const std::string& programDir, const std::string& respath);
// The skin folder a respath gives, when it can be used: a folder whose lobby\bkg.png loads.
// Otherwise (no such folder, a skin whose pictures do not load) the built-in skin's folder, so
// that no window is left without its pictures and buttons.
std::string UsableSkinFolder(const std::string& programDir, const std::string& respath);
// The last folder name of a folder path (split at '\' and '/', the field before the last,
// empty one); oldName when the path has fewer than two fields.
std::string SkinNameOf(const std::string& folder, const std::string& oldName);

// A skin package waits when temppath is set and names another folder than respath.
struct PendingPackage {
    bool pending = false;
    std::string name;  // its folder name; "" when none
};
PendingPackage FindPendingPackage(const std::string& tempPath, const std::string& resPath);
