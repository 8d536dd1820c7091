// Installer: writes the files that a task's list check found changed into the installation, from
// the archives that the downloader left in the task's temporary folder: from the file's own
// archive "<name>.zip", or from the package archive that delivers it. Each file is extracted to
// a temporary name beside its target, checked against its listed size and MD5, and renamed over
// the target, so that every target is either its old or its new self, whatever happens.
// Runs on its task's worker thread only.
#pragma once

#include <chrono>
#include <string>

struct UpdateFileEntry;
struct UpdatePackage;
class CUnzipper;
class UpdateTask;

class Installer {
  public:
    explicit Installer(UpdateTask* task) : m_task(task) {}
    virtual ~Installer() = default;

    // 1 when every file was installed (also when there was nothing to install), after writing
    // version.check and removing the temporary folder; 0 after posting the terminal event of a
    // failure (the temporary folder stays) or of a cancellation (it goes).
    virtual int Install();
    // Removes the task's temporary folder with everything in it; the outcome is not examined.
    void RemoveTempFolder();

    // The pause between attempts to unpack an own archive (500 ms; tests shorten it).
    void SetRetryPause(std::chrono::milliseconds pause) { m_retryPause = pause; }

  private:
    enum class Extract { kDone, kNoEntry, kCannotOpenEntry, kCannotWrite, kMismatch };

    // Extracts the zip's current entry over target when its bytes are the entry's listed ones.
    Extract ExtractChecked(CUnzipper& zip, const std::string& target, const UpdateFileEntry& entry);
    bool InstallFromPackage(const UpdateFileEntry& entry, const UpdatePackage& package,
                            const std::string& target);
    bool InstallFromOwnArchive(const UpdateFileEntry& entry, const std::string& target);
    void Fail(int line, const std::string& logText, const std::string& eventPath);

    UpdateTask* m_task;
    std::chrono::milliseconds m_retryPause{500};
};
