#include "util/ReplacingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool CReplacingFile::Commit() {
    if (m_fd < 0) return false;
    bool ok = !m_failed && ::fsync(m_fd) == 0;
    ok = ::close(m_fd) == 0 && ok;
    m_fd = -1;
    if (ok) ok = std::rename(m_temp.c_str(), m_target.c_str()) == 0;
    if (!ok) ::unlink(m_temp.c_str());
    m_temp.clear();
    return ok;
}

void CReplacingFile::Discard() {
    if (m_fd < 0) return;
    ::close(m_fd);
    m_fd = -1;
    ::unlink(m_temp.c_str());
    m_temp.clear();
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
