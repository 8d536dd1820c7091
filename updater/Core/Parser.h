// Parser: reads a task's update list ("<key>.xml", zipped as "<key>.xml.zip"), an XML document
// in GBK that names every file of a module with its size and MD5 and the packages that deliver
// them, compares each listed file with the installation and hands the task the files that must
// be updated. It keeps the list's attributes and the MD5 of the list document.
// Runs on its task's worker thread only; it posts the task's events and writes the task's
// files-to-update and packages.
#pragma once

#include <string>
#include <vector>

#include "updater/Core/Md5Hasher.h"
#include "updater/Core/UpdateFileEntry.h"

class TiXmlElement;
class UpdateTask;

class Parser {
  public:
    // The most a list document may hold, and its archive on the way: a real module's list is a
    // small fraction of it, and nothing bigger is downloaded, unpacked or parsed.
    static constexpr size_t kMaxListBytes = 4 * 1024 * 1024;
    // The error text of a list that does not load.
    static constexpr const char* kListNotLoaded = "无法加载列表文件!";

    explicit Parser(UpdateTask* task) : m_task(task) {}
    virtual ~Parser() = default;

    // 1 when at least one listed file needs an update; 0 otherwise: a failure or cancellation
    // (after its terminal event) or nothing to update (UpToDate, after writing version.check;
    // the task posts TASKEVT_UP_TO_DATE once it has done its own work after it). A path ending in
    // ".zip" is unpacked first beside itself: only its entry
    // "<key>.xml". A document (or archive entry) above kMaxListBytes does not load.
    virtual int Parse(const std::string& path);
    // 1 when the installed copy differs from the listed file (missing, other size, other MD5);
    // 0 when it matches or the task is cancelled.
    int NeedsUpdate(const UpdateFileEntry& entry);
    // Appends the files of element to files: 0 after posting the terminal event (cancelled, or a
    // name that cannot be a file or folder name), else 1.
    int WalkDirectory(const TiXmlElement* element, std::vector<UpdateFileEntry>& files,
                      const std::string& prefix);
    // Appends the top directory's packages to the task; false after posting TASKEVT_ERROR for a
    // package name that cannot be a file name.
    bool ReadPackages(const TiXmlElement* topDirectory);

    const std::string& Name() const { return m_name; }
    const std::string& AppKey() const { return m_appKey; }
    const std::string& Version() const { return m_version; }
    const std::string& InstallPath() const { return m_installPath; }
    const std::string& TempPath() const { return m_tempPath; }
    const std::string& NetPath() const { return m_netPath; }
    // The MD5 of the list document, 32 lower-case hexadecimal digits; "" when it was not read.
    const std::string& ListDigest() const { return m_listDigest; }
    // Parse found every listed file installed as listed.
    bool UpToDate() const { return m_upToDate; }

  private:
    // Logs the name and posts TASKEVT_ERROR.
    void RefuseName(const std::string& what, const std::string& name);
    // Removes what an install that was killed left in the folders the list names (the module's
    // folder and the folders of its files, each one alone, not what lies below it): the files
    // the installer staged (Installer::kStagingMark) and the module's version.check's
    // temporary files, but no file the list names, nothing behind a link, nothing in the folders
    // of the other tasks that run now, and no other writer's temporary file (the lobby's, in a
    // program folder that is its own).
    void RemoveStagedFiles(const std::vector<UpdateFileEntry>& entries);

    UpdateTask* m_task;
    std::string m_name;
    std::string m_appKey;
    std::string m_version;
    std::string m_installPath;
    std::string m_tempPath;
    std::string m_netPath;
    std::string m_listDigest;
    bool m_upToDate = false;
    Md5Hasher m_hasher;
};
