// Installer: writes the files that a task's list check found changed into the installation, from
// the archives that the downloader left in the task's temporary folder: from the file's own
// archive "<name>.zip", or from the package archive that delivers it. Each file is extracted to
// a temporary name beside its target (marked as the updater's: ".<name>.rk~XXXXXX") and checked
// against its listed size and MD5; once all of them are, they are renamed over their targets. A
// failure or a cancel leaves the installed version as it was, and a kill leaves every target either
// its old or its new self. Runs on its task's worker thread only.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/ReplacingFile.h"

struct UpdateFileEntry;
struct UpdatePackage;
class CUnzipper;
class UpdateTask;

class Installer {
  public:
    // What the names of the files it stages carry (CReplacingFile's mark): told from the
    // temporary files of every other writer, the lobby's among them.
    static constexpr std::string_view kStagingMark = "rk~";

    explicit Installer(UpdateTask* task) : m_task(task) {}
    virtual ~Installer() = default;

    // 1 when every file was installed (also when there was nothing to install), after writing
    // version.check and removing the temporary folder; 0 after posting the terminal event of a
    // failure (the temporary folder stays) or of a cancellation (it goes).
    virtual int Install();
    // Removes the task's temporary folder with everything in it, but for the list when the task
    // keeps it; the outcome is not examined.
    void RemoveTempFolder();

    // The pause between attempts to unpack an own archive (500 ms; tests shorten it).
    void SetRetryPause(std::chrono::milliseconds pause) { m_retryPause = pause; }
    // Attempts that found an own archive missing or unreadable (for tests, from any thread).
    int UnreadableArchives() const { return m_unreadable.load(); }

  private:
    enum class Extract { kDone, kNoEntry, kCannotOpenEntry, kCannotWrite, kMismatch };

    // The files unpacked beside their targets, waiting to take their places, and the archives
    // to delete once they have.
    struct Staging {
        std::vector<std::unique_ptr<CReplacingFile>> files;
        std::vector<std::string> archives;
    };

    // Unpacks the zip's current entry beside target when its bytes are the entry's listed ones.
    Extract ExtractChecked(CUnzipper& zip, const std::string& target, const UpdateFileEntry& entry,
                           Staging& staging);
    bool InstallFromPackage(const UpdateFileEntry& entry, const UpdatePackage& package,
                            const std::string& target, Staging& staging);
    bool InstallFromOwnArchive(const UpdateFileEntry& entry, const std::string& target,
                               Staging& staging);
    // Install's work; the files it stages are discarded by the caller.
    int InstallStaged(Staging& staging);
    // Logs the failure and keeps its terminal event for Install to post.
    void Fail(int line, const std::string& logText, const std::string& eventPath);

    UpdateTask* m_task;
    std::chrono::milliseconds m_retryPause{500};
    std::atomic<int> m_unreadable{0};
    // The terminal event of a failure or a cancel, posted once the staged files are gone, so
    // that whoever hears it finds the installation as it was.
    struct PendingEvent {
        int code = 0;
        std::string text;
    };
    std::optional<PendingEvent> m_pending;
};
