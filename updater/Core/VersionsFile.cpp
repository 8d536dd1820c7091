#include "updater/Core/VersionsFile.h"

#include "util/CodePage.h"
#include "util/Path.h"
#include "util/SkinIni.h"

namespace {

constexpr const char* kVersions = "VERSIONS";
constexpr const char* kChecksum = "CHECKSUM";
// The readers' buffers of 260 bytes.
constexpr size_t kValueBuffer = 260;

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
    // As the profile reader reads it: a line it cannot place hides nothing after it. A missing
    // file, section or key reads as empty.
    ReadProfileString(kChecksum, Key(key), m_path, kValueBuffer, checksum);
    ReadProfileString(kVersions, Key(key), m_path, kValueBuffer, version);
    return 1;
}

bool VersionsFile::CanRecord(const std::string& key, const std::string& version,
                             const std::string& checksum) const {
    return !key.empty() &&
           ProfileStringsReadBack(m_path,
                                  {{kChecksum, Key(key), checksum}, {kVersions, Key(key), version}},
                                  kValueBuffer);
}

int VersionsFile::Write(const std::string& key, const std::string& version,
                        const std::string& checksum) {
    if (key.empty()) return 0;
    // Only what the readers take whole: a longer text would read back cut.
    if (Utf8ToAnsi(version).size() >= kValueBuffer || Utf8ToAnsi(checksum).size() >= kValueBuffer) {
        return 0;
    }
    // Line by line as the profile writer does: every other line stays as it stood, also one
    // that an INI load would stop at, so that nothing of the other program's entries is lost.
    return WriteProfileStrings(m_path,
                               {{kChecksum, Key(key), checksum}, {kVersions, Key(key), version}})
               ? 1
               : 0;
}
