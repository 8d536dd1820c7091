// CReplacingFile: a file that replaces its target whole or not at all. It is written under a
// temporary name in the target's folder, flushed to disk, and renamed over the target only when
// every write succeeded, so that a crash or a failure never leaves a half-written target; a file
// that is not committed is removed. Not thread safe: one object belongs to one thread.
//
//   CReplacingFile out(path, ExistingMode(path, 0644));
//   ok = out.Write(bytes.data(), bytes.size()) && out.Commit();
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

class CReplacingFile {
  public:
    // Creates the temporary file beside target (a filesystem path) with the given mode.
    CReplacingFile(std::string target, mode_t mode);
    // Removes the temporary file unless it was committed.
    ~CReplacingFile();
    CReplacingFile(const CReplacingFile&) = delete;
    CReplacingFile& operator=(const CReplacingFile&) = delete;

    // False when the temporary file could not be made (errno tells why).
    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    const std::string& Target() const { return m_target; }
    const std::string& TempPath() const { return m_temp; }

    // Every byte, or false (and the file will not be committed).
    bool Write(const void* data, std::size_t size);
    // Flushes to disk, closes and renames over the target; false on any failure, the temporary
    // file removed then. Once.
    bool Commit();
    // Closes and removes the temporary file.
    void Discard();

  private:
    std::string m_target;
    std::string m_temp;
    int m_fd = -1;
    bool m_failed = false;
};

// Writes every byte to fd, going on after interruptions; false on an error. (The crash
// handlers have their own in platform/CrashHandler.h.)
bool WriteAll(int fd, const void* data, std::size_t size);
// The permission bits of an existing file, or fallback when there is none.
mode_t ExistingMode(const std::string& path, mode_t fallback);
// The whole content of path replaced by bytes through a CReplacingFile; an existing file keeps
// its mode, a new one gets 0644.
bool ReplaceFileContents(const std::string& path, std::string_view bytes);
