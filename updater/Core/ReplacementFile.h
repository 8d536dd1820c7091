// ReplacementFile: a file written under a temporary name beside its target and renamed over the
// target only when complete, so that a target is always either its old or its new self. The
// bytes written are counted and digested on the way (MD5), for checks before the rename.
// Not thread safe: one object belongs to one thread.
#pragma once

#include <cstdint>
#include <string>

#include "util/Md5.h"

class ReplacementFile {
  public:
    // target: a path in filesystem form.
    explicit ReplacementFile(std::string target);
    // Removes the temporary file unless it was committed.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Creates an empty temporary file in the target's folder (which must exist), with the
    // target's permissions when it exists, else 0644; or with mode when it is not negative.
    // Once.
    bool Open(int mode = -1);
    bool Write(const void* bytes, size_t count);
    int64_t Size() const { return m_size; }
    // The MD5 of the bytes written, 32 lower-case hexadecimal digits. Once, before Commit.
    std::string Md5();
    // Flushes the file to disk and closes it, keeping it under its temporary name: so that many
    // can wait to be committed together without holding a descriptor each. Once, before Commit.
    bool Seal();
    bool IsSealed() const { return m_fd < 0 && !m_temp.empty(); }
    // Flushes the file to disk (when not sealed) and renames it over the target.
    bool Commit();
    // Removes the temporary file.
    void Discard();

    const std::string& Target() const { return m_target; }

    // Removes what a replacement of target that never ended (the process was killed) left
    // beside it: the hidden files ".<name>.XXXXXX" that this class and CReplacingFile write.
    // Only for a target that nothing else may be replacing at the time.
    static void RemoveLeftovers(const std::string& target);

  private:
    std::string m_target;
    std::string m_temp;
    int m_fd = -1;
    int64_t m_size = 0;
    Md5Context m_md5;
};
