/*
 * Loads the [set] section into a UserSetValues, builds single entries for storing it and settles
 * which folder a stored path stands for. SetEntry and ChooseFolder write nothing themselves: the
 * first returns an entry, the second a writeBack flag, for the caller to act on. Only MakeFolder
 * changes the disk.
 */
#include "account/UserSettings.h"

#include <filesystem>
#include <system_error>

#include "util/SkinIni.h"

namespace {

constexpr char kSection[] = "set";

bool Flag(const std::string& key, const std::string& path) {
    return IniReadInt(kSection, key, path) != 0;
}

}  // namespace

UserSetValues ReadUserSetValues(const std::string& path) {
    UserSetValues values;
    if (path.empty()) return values;
    values.music = Flag("music", path);
    values.sound = Flag("sound", path);
    values.watch = Flag("watch", path);
    values.bubble = Flag("bubble", path);
    values.autosave = Flag("autosave", path);
    values.volume = IniReadInt(kSection, "volume", path);
    values.savepath = IniReadString(kSection, "savepath", path);
    values.cutpath = IniReadString(kSection, "cutpath", path);
    return values;
}

// A string literal as value would pick this overload, since pointer to bool beats the conversion
// to std::string; text must come as a std::string.
IniEntry SetEntry(const std::string& key, bool on) { return {kSection, key, on ? "1" : "0"}; }

IniEntry SetEntry(const std::string& key, int value) {
    return {kSection, key, std::to_string(value)};
}

IniEntry SetEntry(const std::string& key, const std::string& value) {
    return {kSection, key, value};
}

bool IsUsableFolder(const std::string& path) {
    if (path.empty()) return false;
    const std::filesystem::path folder(path);
    if (!folder.is_absolute()) return false;
    std::error_code error;
    return std::filesystem::is_directory(folder, error);
}

FolderChoice ChooseFolder(const std::string& stored, const std::string& emptyDefault,
                          const std::string& missingDefault) {
    // Tested first, because IsUsableFolder is false for an empty text too and would give
    // missingDefault.
    if (stored.empty()) return {emptyDefault, true};
    if (!IsUsableFolder(stored)) return {missingDefault, true};
    return {stored, false};
}

bool MakeFolder(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return true;
    std::filesystem::create_directories(path, error);
    // Asked again because create_directories also returns false when it created nothing.
    return std::filesystem::is_directory(path, error);
}
