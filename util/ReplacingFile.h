// CReplacingFile: a file that replaces its target whole or not at all. It is written under a
// hidden temporary name in the target's folder (".<name>.XXXXXX"), flushed to disk, and renamed
// over the target only when every write succeeded (the folder then flushed, so that the rename
// lasts), so that a crash or a failure never leaves a
// half-written target; a file that is not committed is removed, and what a killed process left
// is removed by RemoveLeftovers. Not thread safe: one object belongs to one thread.
//
//   CReplacingFile out(path, ExistingMode(path, 0644));
//   ok = out.Write(bytes.data(), bytes.size()) && out.Commit();
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "util/Md5.h"

class CReplacingFile {
  public:
    // kMd5 digests the bytes on their way, for checks before the commit.
    enum class Digest { kNone, kMd5 };

    // Creates the temporary file beside target (a filesystem path) with the given mode; none
    // for a target without a file name. A mark (no letters or digits at its end, such as "rk~")
    // goes before the random part (".<name>.<mark>XXXXXX"), so that the files of one writer
    // are told from every other's.
    CReplacingFile(std::string target, mode_t mode, Digest digest = Digest::kNone,
                   std::string_view mark = {});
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
    // The bytes written so far.
    int64_t Size() const { return m_size; }
    // With Digest::kMd5: the MD5 of the bytes written, 32 lower-case hexadecimal digits; "" else.
    // Once, when the writing is done.
    std::string Md5();
    // Flushes to disk and closes (unless Close did), then renames over the target and flushes
    // its folder; false on any failure, the temporary file removed then. Once.
    bool Commit();
    // Commit's halves: closed, flushed first when sync, keeping the temporary name (for files
    // flushed together by CReplacingFiles, or many waiting to be committed together without a
    // descriptor each); then renamed over the target. A failure removes the temporary file.
    bool Close(bool sync);
    bool Rename();
    // Closes and removes the temporary file.
    void Discard();

    // Removes what a replacement of target that never ended (its process was killed) left
    // beside it: the regular files ".<name>.XXXXXX". Only for a target that nothing else may be
    // replacing at the time.
    static void RemoveLeftovers(const std::string& target);
    // Whether a file name has the form of a temporary file of a replacement (".<name>.XXXXXX"),
    // or with a mark, of one made with that mark (".<name>.<mark>XXXXXX").
    static bool IsTempName(std::string_view fileName, std::string_view mark = {});

  private:
    std::string m_target;
    std::string m_temp;
    int m_fd = -1;
    bool m_failed = false;
    bool m_closed = false;  // closed whole, waiting for its rename
    int64_t m_size = 0;
    bool m_digests = false;
    Md5Context m_md5{};
};

// CReplacingFiles: files that replace their targets in one go. Each is written under a temporary
// name beside its target; the commit flushes each file (and nothing else of the file system),
// then renames the files over their targets in the order they were added, then flushes each of
// their folders once. A crash at any moment leaves each target as it was or whole, and
// the earlier targets replaced no later than the later ones. Not thread safe.
class CReplacingFiles {
  public:
    CReplacingFiles();
    ~CReplacingFiles();
    CReplacingFiles(const CReplacingFiles&) = delete;
    CReplacingFiles& operator=(const CReplacingFiles&) = delete;

    // The bytes for path (an existing file keeps its mode, a new one gets 0644); false when
    // they could not be written, and then the batch commits nothing.
    bool Add(const std::string& path, std::string_view bytes);
    // The flushes, then every rename, then the folders' flushes; false when anything failed.
    // Nothing is renamed unless every file was written and flushed. Once.
    bool Commit();

    // Tests: called after the flush with 0 and after each rename with the number done.
    using StepHook = std::function<void(std::size_t renamed)>;
    void SetStepHook(StepHook hook) { m_hook = std::move(hook); }

  private:
    std::vector<std::unique_ptr<CReplacingFile>> m_files;
    bool m_failed = false;
    bool m_committed = false;
    StepHook m_hook;
};

// Writes every byte to fd, going on after interruptions; false on an error. (The crash
// handlers have their own in platform/CrashHandler.h.)
bool WriteAll(int fd, const void* data, std::size_t size);
// Flushes the folder that holds path to disk, so that what was renamed or made in it lasts;
// false when it cannot be opened or flushed.
bool SyncFolder(const std::string& path);
// The permission bits of an existing file, or fallback when there is none.
mode_t ExistingMode(const std::string& path, mode_t fallback);
// The whole content of path replaced by bytes through a CReplacingFile; an existing file keeps
// its mode, a new one gets 0644.
bool ReplaceFileContents(const std::string& path, std::string_view bytes);
