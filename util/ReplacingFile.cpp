/*
 * Replaces files by writing a temporary file in the target's own folder and renaming it over the
 * target. A CReplacingFile goes from open (m_fd set) to closed (m_closed set) to renamed, and any
 * failure or Discard ends it with the temporary file unlinked. CReplacingFiles drives many of them
 * through the same stages, closing all before it renames the first. The free functions below do
 * the raw writing, the folder flush and the mode lookup for both classes.
 */
#include "util/ReplacingFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <utility>

#include "platform/StepGate.h"

namespace {

constexpr std::string_view kTempSuffix = "XXXXXX";

// The folder part of a path (with its '/') and the name after it.
std::pair<std::string, std::string> SplitName(const std::string& path) {
    // "a/b.txt" gives "a/" and "b.txt", "b.txt" gives an empty folder, and "a/" an empty name.
    // Folder and name joined always give the path again.
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {std::string(), path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// The six characters that mkostemp puts in place of "XXXXXX".
bool IsTempSuffix(std::string_view text) {
    if (text.size() != kTempSuffix.size()) return false;
    for (const char c : text) {
        const bool alnum =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum) return false;
    }
    return true;
}

}  // namespace

bool SyncFolder(const std::string& path) {
    const std::string folder = SplitName(path).first;
    // An empty folder part means the current directory, which open needs spelled as ".".
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

CReplacingFile::CReplacingFile(std::string target, mode_t mode, Digest digest,
                               std::string_view mark)
    : m_target(std::move(target)), m_digests(digest == Digest::kMd5) {
    if (m_digests) Md5Init(m_md5);
    const auto [folder, name] = SplitName(m_target);
    if (name.empty()) {
        // Set by hand because no system call has failed yet, and callers read errno when IsOpen is
        // false.
        errno = m_target.empty() ? ENOENT : EISDIR;
        return;
    }
    // A dot name, so that folder listings and case-blind lookups pass over it.
    m_temp = folder + "." + name + "." + std::string(mark) + std::string(kTempSuffix);
    // mkostemp writes the chosen characters into m_temp itself, so afterwards it holds the real
    // name. Being in the target's folder keeps the later rename within one directory.
    m_fd = ::mkostemp(m_temp.data(), O_CLOEXEC);
    if (m_fd < 0) {
        m_temp.clear();
        return;
    }
    // mkostemp creates the file with mode 0600; fchmod sets the wanted bits without the umask
    // taking any away.
    if (::fchmod(m_fd, mode) != 0) {
        // Discard closes and unlinks, and either may overwrite the errno that the caller is to
        // see.
        const int error = errno;
        Discard();
        errno = error;
    }
}

CReplacingFile::~CReplacingFile() { Discard(); }

bool CReplacingFile::Write(const void* data, std::size_t size) {
    if (m_fd < 0 || m_failed) return false;
    if (!WriteAll(m_fd, data, size)) {
        // Part of the data may already be in the file, so the failure sticks: later writes are
        // refused and Close drops the file.
        m_failed = true;
        return false;
    }
    // Digest and size advance only after a complete write, so both cover the same bytes.
    if (m_digests) Md5Update(m_md5, data, size);
    m_size += static_cast<int64_t>(size);
    Platform::PassStep("write", m_target);
    return true;
}

std::string CReplacingFile::Md5() {
    if (!m_digests) return {};
    uint8_t digest[16];
    Md5Final(digest, m_md5);
    return DigestLowerHex(digest);
}

bool CReplacingFile::Commit() {
    // After an earlier Close the descriptor is gone and this step is skipped; Rename then checks
    // m_closed, which is also what stops a second Commit.
    if (m_fd >= 0 && !Close(true)) return false;
    // The rename made lasting too; the target is whole either way.
    return Rename() && SyncFolder(m_target);
}

bool CReplacingFile::Close(bool sync) {
    if (m_fd < 0) return false;
    bool ok = !m_failed && (!sync || ::fsync(m_fd) == 0);
    // close stands first in the condition so that it runs even when the flush failed; its own
    // error counts as a failed write too.
    ok = ::close(m_fd) == 0 && ok;
    m_fd = -1;
    if (!ok) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
        return false;
    }
    m_closed = true;
    return true;
}

bool CReplacingFile::Rename() {
    if (!m_closed) return false;
    // Cleared before the attempt, so there is just one, and the destructor's Discard finds nothing
    // left to do.
    m_closed = false;
    const bool ok = std::rename(m_temp.c_str(), m_target.c_str()) == 0;
    if (!ok) ::unlink(m_temp.c_str());
    m_temp.clear();
    if (ok) Platform::PassStep("rename", m_target);
    return ok;
}

void CReplacingFile::Discard() {
    // Either an open descriptor or m_closed means that a temporary file exists. With neither,
    // after a commit or a failure, there is nothing to remove.
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    } else if (!m_closed) {
        return;
    }
    m_closed = false;
    ::unlink(m_temp.c_str());
    m_temp.clear();
}

void CReplacingFile::RemoveLeftovers(const std::string& target) {
    const auto [folder, name] = SplitName(target);
    if (name.empty()) return;
    const std::string prefix = "." + name + ".";
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return;
    // Names are copied first and unlinked after the listing: a dirent may be overwritten by the
    // next readdir, and the folder does not change while it is read.
    std::vector<std::string> leftovers;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view found = entry->d_name;
        // Exactly six characters must follow the prefix, so files made with a mark are longer and
        // stay.
        if (found.size() > prefix.size() && found.substr(0, prefix.size()) == prefix &&
            IsTempSuffix(found.substr(prefix.size()))) {
            leftovers.emplace_back(found);
        }
    }
    ::closedir(dir);
    for (const std::string& leftover : leftovers) {
        const std::string path = folder + leftover;
        struct stat st {};
        // Files only: a folder of that name is no file of ours.
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
    }
}

bool CReplacingFile::IsTempName(std::string_view fileName, std::string_view mark) {
    // '.', a name of at least one character, '.', the mark, the suffix.
    const std::size_t tail = mark.size() + kTempSuffix.size();
    // The 3 stands for the two dots and a name of one character. ".a.Ab12Cd" has 9 characters and
    // tail 6, so markAt is 3 and the dot before it is at 2.
    if (fileName.size() < tail + 3 || fileName.front() != '.') return false;
    const std::size_t markAt = fileName.size() - tail;
    return fileName[markAt - 1] == '.' && fileName.substr(markAt, mark.size()) == mark &&
           IsTempSuffix(fileName.substr(markAt + mark.size()));
}

CReplacingFiles::CReplacingFiles() = default;

// Files not renamed are discarded by their own destructors.
CReplacingFiles::~CReplacingFiles() = default;

bool CReplacingFiles::Add(const std::string& path, std::string_view bytes) {
    if (m_committed) return false;
    auto file = std::make_unique<CReplacingFile>(path, ExistingMode(path, 0644));
    const bool ok = file->Write(bytes.data(), bytes.size());
    // One failed file blocks the whole batch; it is still kept in the list, like the others, until
    // the batch is destroyed.
    if (!ok) m_failed = true;
    m_files.push_back(std::move(file));
    return ok;
}

bool CReplacingFiles::Commit() {
    if (m_committed || m_failed) return false;
    // Set before any work, so a commit that fails halfway cannot be run again.
    m_committed = true;
    if (m_files.empty()) return true;
    // Each file flushed on its own: nothing else the file system holds waits for them.
    for (auto& file : m_files) {
        // A failure here comes before the first rename, so every target still has its old content.
        if (!file->Close(true)) return false;
    }
    if (m_hook) m_hook(0);
    for (std::size_t i = 0; i < m_files.size(); ++i) {
        // Stopping here leaves the targets before this one replaced and those after it untouched.
        if (!m_files[i]->Rename()) return false;
        if (m_hook) m_hook(i + 1);
    }
    // The renames made lasting, each folder once.
    std::vector<std::string> folders;
    bool ok = true;
    for (const auto& file : m_files) {
        std::string folder = SplitName(file->Target()).first;
        if (std::find(folders.begin(), folders.end(), folder) != folders.end()) continue;
        // SyncFolder comes before ok so that the remaining folders are flushed even after one has
        // failed.
        ok = SyncFolder(file->Target()) && ok;
        folders.push_back(std::move(folder));
    }
    return ok;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        // A write may take only part: if 4 of 10 bytes go out, the next round offers the other 6.
        // A return of 0 counts as an error, or the loop might never end.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

mode_t ExistingMode(const std::string& path, mode_t fallback) {
    struct stat st {};
    // stat follows symbolic links, so a link yields its target's mode. Any failure of stat, not
    // just a missing file, gives the fallback.
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : fallback;
}

bool ReplaceFileContents(const std::string& path, std::string_view bytes) {
    CReplacingFile file(path, ExistingMode(path, 0644));
    // No check of IsOpen is needed, since Write returns false without a descriptor.
    return file.Write(bytes.data(), bytes.size()) && file.Commit();
}
