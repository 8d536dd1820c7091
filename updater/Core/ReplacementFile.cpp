/*
 * Builds the new content in a hidden sibling of the target and swaps it in with rename, which
 * works only within one filesystem, hence the sibling. Open creates the file, Write feeds digest
 * and disk, Seal flushes and closes, and Commit seals if needed and then renames. m_fd and m_temp
 * hold the state: both are set while writing, only m_temp once sealed, neither after a commit or
 * discard. A failing Seal or Commit deletes the temporary file, but a failing Write leaves it to
 * Discard or the destructor.
 */
#include "updater/Core/ReplacementFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <vector>

#include "updater/Core/Md5Hasher.h"

ReplacementFile::ReplacementFile(std::string target) : m_target(std::move(target)) {
    Md5Init(m_md5);
}

ReplacementFile::~ReplacementFile() { Discard(); }

bool ReplacementFile::Open(int mode) {
    if (m_fd >= 0 || m_target.empty() || m_target.back() == '/') return false;
    const size_t cut = m_target.rfind('/');
    // The folder keeps its slash: "/a/b.txt" splits into "/a/" and "b.txt", so the template
    // becomes "/a/.b.txt.XXXXXX".
    const std::string folder =
        cut == std::string::npos ? std::string() : m_target.substr(0, cut + 1);
    const std::string name = cut == std::string::npos ? m_target : m_target.substr(cut + 1);
    // Hidden, so that a folder listing of a half-done install shows the old files only.
    m_temp = folder + "." + name + ".XXXXXX";
    m_fd = ::mkstemp(m_temp.data());
    if (m_fd < 0) {
        m_temp.clear();
        return false;
    }
    struct stat old {};
    // mkstemp creates the file with mode 0600, so the permissions have to be set here; the mask
    // drops the file type bits from st_mode.
    if (mode < 0) mode = ::stat(m_target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    if (::fchmod(m_fd, static_cast<mode_t>(mode)) != 0) {
        Discard();
        return false;
    }
    return true;
}

bool ReplacementFile::Write(const void* bytes, size_t count) {
    if (m_fd < 0) return false;
    // Digest and size advance before the disk does, so they describe the file only while each
    // Write has returned true.
    Md5Update(m_md5, bytes, count);
    m_size += static_cast<int64_t>(count);
    const char* p = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t n = ::write(m_fd, p, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

std::string ReplacementFile::Md5() {
    uint8_t digest[16];
    Md5Hasher::Final(m_md5, digest);
    return Md5Hasher::ToHex(digest);
}

bool ReplacementFile::Seal() {
    if (m_fd < 0) return false;
    bool ok = ::fsync(m_fd) == 0;
    // close stands left of && so that it runs even when fsync failed.
    ok = ::close(m_fd) == 0 && ok;
    m_fd = -1;
    if (!ok) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
    return ok;
}

bool ReplacementFile::Commit() {
    if (m_fd >= 0 && !Seal()) return false;
    if (m_temp.empty()) return false;
    const bool ok = std::rename(m_temp.c_str(), m_target.c_str()) == 0;
    if (!ok) {
        ::unlink(m_temp.c_str());
    }
    // With the name cleared, the destructor's Discard has nothing left to unlink.
    m_temp.clear();
    return ok;
}

void ReplacementFile::Discard() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    if (!m_temp.empty()) ::unlink(m_temp.c_str());
    m_temp.clear();
}

namespace {

// The six characters that mkstemp puts in place of "XXXXXX".
bool IsTempSuffix(std::string_view text) {
    if (text.size() != 6) return false;
    for (const char c : text) {
        const bool alnum =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum) return false;
    }
    return true;
}

}  // namespace

void ReplacementFile::RemoveLeftovers(const std::string& target) {
    const size_t cut = target.rfind('/');
    const std::string folder = cut == std::string::npos ? "." : target.substr(0, cut + 1);
    const std::string name = cut == std::string::npos ? target : target.substr(cut + 1);
    if (name.empty()) return;
    const std::string prefix = "." + name + ".";
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> leftovers;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view found = entry->d_name;
        // The length test comes first, so both substr calls stay in range: for "b.txt" the prefix
        // ".b.txt." has 7 characters and a match has 13.
        if (found.size() == prefix.size() + 6 && found.substr(0, prefix.size()) == prefix &&
            IsTempSuffix(found.substr(prefix.size()))) {
            leftovers.emplace_back(found);
        }
    }
    ::closedir(dir);
    // Deleting waits until the folder is closed, because removing entries during a readdir scan
    // can affect what it returns.
    for (const std::string& leftover : leftovers) {
        const std::string path = (cut == std::string::npos ? "" : folder) + leftover;
        struct stat st {};
        // Files only: a folder of that name is no file of ours.
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
    }
}
