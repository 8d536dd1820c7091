/*
 * Derives skin folders and names from settings by string rules; the disk is touched only to test
 * whether a skin can be used. NormaliseResPath comes first for folders and pending packages,
 * because names are read as the field before the last.
 */
#include "lobby/SkinPath.h"

#include <vector>

#include "base/LogThread.h"
#include "skin/DeferredImage.h"
#include "util/Path.h"
#include "util/StringUtil.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The field before the last of a path split at both separators; "" with fewer than two.
std::string LastButOneField(const std::string& path, bool* found) {
    std::string folderForm = path;
    for (char& c : folderForm) {
        if (c == '/') c = '\\';
    }
    std::vector<std::string> fields;
    SplitString(folderForm, '\\', fields);
    *found = fields.size() >= 2;
    // "skin\blue\" splits into "skin", "blue" and "", giving "blue"; without the closing separator
    // it would give "skin".
    return *found ? fields[fields.size() - 2] : std::string();
}

}  // namespace

std::string NormaliseResPath(std::string path) {
    // Returning here also keeps back() below off an empty string.
    if (path.empty()) return kDefaultResPath;
    if (!IsSeparator(path.back())) path += '\\';
    return path;
}

std::string SkinFolderOf(const std::string& programDir, const std::string& respath) {
    std::string folder = ToFsPath(programDir + NormaliseResPath(respath));
    if (folder.back() != '/') folder += '/';
    return folder;
}

std::string UsableSkinFolder(const std::string& programDir, const std::string& respath) {
    const std::string folder = SkinFolderOf(programDir, respath);
    // The picture's header names it; its pixels wait for the main window's first paint.
    if (IsDirectory(folder) && CDeferredImage().Load(folder + "lobby\\bkg.png")) return folder;
    const std::string builtIn = SkinFolderOf(programDir, kDefaultResPath);
    // When the built-in skin itself was asked for, there is no other skin to fall back to, so
    // nothing is logged.
    if (folder != builtIn) {
        LogFormat(LOG_ERROR, "UsableSkinFolder %s cannot be used, the built-in skin is",
                  folder.c_str());
    }
    return builtIn;
}

std::string SkinNameOf(const std::string& folder, const std::string& oldName) {
    bool found = false;
    std::string name = LastButOneField(folder, &found);
    return found ? name : oldName;
}

PendingPackage FindPendingPackage(const std::string& tempPath, const std::string& resPath) {
    PendingPackage package;
    if (tempPath.empty()) return package;
    const std::string temp = NormaliseResPath(tempPath);
    // Both sides are normalised, so "skin\blue" equals "skin\blue\". The comparison is by text:
    // different case or a '/' inside counts as another folder.
    if (temp == NormaliseResPath(resPath)) return package;
    package.pending = true;
    bool found = false;
    package.name = LastButOneField(temp, &found);
    return package;
}
