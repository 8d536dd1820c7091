#include "util/ReplacingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

CReplacingFile::CReplacingFile(std::string target, mode_t mode) : m_target(std::move(target)) {
    // A dot name, so that folder listings and case-blind lookups pass over it.
    const std::size_t slash = m_target.rfind('/');
    const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    m_temp = m_target.substr(0, nameAt) + "." + m_target.substr(nameAt) + ".XXXXXX";
    m_fd = ::mkostemp(m_temp.data(), O_CLOEXEC);
    if (m_fd < 0) {
        m_temp.clear();
        return;
    }
    if (::fchmod(m_fd, mode) != 0) m_failed = true;
}

CReplacingFile::~CReplacingFile() { Discard(); }

bool CReplacingFile::Write(const void* data, std::size_t size) {
    if (m_fd < 0 || m_failed) return false;
    if (!WriteAll(m_fd, data, size)) m_failed = true;
    return !m_failed;
}

bool CReplacingFile::Commit() { return Close(true) && Rename(); }

bool CReplacingFile::Close(bool sync) {
    if (m_fd < 0) return false;
    bool ok = !m_failed && (!sync || ::fsync(m_fd) == 0);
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
    m_closed = false;
    const bool ok = std::rename(m_temp.c_str(), m_target.c_str()) == 0;
    if (!ok) ::unlink(m_temp.c_str());
    m_temp.clear();
    return ok;
}

void CReplacingFile::Discard() {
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

CReplacingFiles::CReplacingFiles() = default;

// Files not renamed are discarded by their own destructors.
CReplacingFiles::~CReplacingFiles() = default;

bool CReplacingFiles::Add(const std::string& path, std::string_view bytes) {
    if (m_committed) return false;
    auto file = std::make_unique<CReplacingFile>(path, ExistingMode(path, 0644));
    const bool ok = file->Write(bytes.data(), bytes.size());
    if (!ok) m_failed = true;
    m_files.push_back(std::move(file));
    return ok;
}

bool CReplacingFiles::Commit() {
    if (m_committed || m_failed) return false;
    m_committed = true;
    if (m_files.empty()) return true;
    // One flush of each file system holding them (the files of a batch share a folder in
    // practice); each file alone where that is not possible.
    std::vector<dev_t> devices;
    bool flushed = true;
    for (auto& file : m_files) {
        struct stat st {};
        if (::fstat(file->Fd(), &st) != 0) {
            flushed = false;
            break;
        }
        if (std::find(devices.begin(), devices.end(), st.st_dev) != devices.end()) continue;
        devices.push_back(st.st_dev);
        if (::syncfs(file->Fd()) != 0) {
            flushed = false;
            break;
        }
    }
    for (auto& file : m_files) {
        if (!file->Close(!flushed)) return false;
    }
    if (m_hook) m_hook(0);
    for (std::size_t i = 0; i < m_files.size(); ++i) {
        if (!m_files[i]->Rename()) return false;
        if (m_hook) m_hook(i + 1);
    }
    return true;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

mode_t ExistingMode(const std::string& path, mode_t fallback) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : fallback;
}

bool ReplaceFileContents(const std::string& path, std::string_view bytes) {
    CReplacingFile file(path, ExistingMode(path, 0644));
    return file.Write(bytes.data(), bytes.size()) && file.Commit();
}
