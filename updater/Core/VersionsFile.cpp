#include "updater/Core/VersionsFile.h"

#include <filesystem>
#include <fstream>

#include "updater/Core/IniFile.h"
#include "util/Path.h"

namespace {

constexpr const char* kVersions = "VERSIONS";
constexpr const char* kChecksum = "CHECKSUM";

}  // namespace

VersionsFile::VersionsFile(std::string path, int lowerCase)
    : m_path(std::move(path)), m_lowerCase(lowerCase) {
    const std::string folder = GetDirPart(m_path);
    if (!folder.empty() && !IsDirectory(folder)) CreateDirectoryTree(folder);
}

std::string VersionsFile::LowerCaseKey(const std::string& key) {
    std::string out = key;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string VersionsFile::Key(const std::string& key) const {
    return m_lowerCase ? LowerCaseKey(key) : key;
}

int VersionsFile::Read(const std::string& key, std::string& version, std::string& checksum) const {
    version.clear();
    checksum.clear();
    if (key.empty()) return 1;
    CIniFile ini(m_path);
    // A missing or unreadable file reads as empty values.
    ini.Load();
    checksum = ini.GetValue(kChecksum, Key(key));
    version = ini.GetValue(kVersions, Key(key));
    return 1;
}

int VersionsFile::Write(const std::string& key, const std::string& version,
                        const std::string& checksum) {
    if (key.empty()) return 0;
    CIniFile ini(m_path);
    if (FileExists(m_path)) {
        // Saving over a file that is there but cannot be read would lose every other entry.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(ToFsPath(m_path), ec) ||
            !std::ifstream(ToFsPath(m_path), std::ios::binary)) {
            return 0;
        }
        ini.Load();
    }
    ini.SetValue(kChecksum, Key(key), checksum);
    ini.SetValue(kVersions, Key(key), version);
    return ini.Save() ? 1 : 0;
}
