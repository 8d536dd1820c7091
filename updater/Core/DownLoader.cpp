/*
 * Decides which archives a task still lacks and fetches them one after another through the
 * subclass's DownloadFile. DownloadAll drives the work on the task's own file list:
 * PrepareDownloads marks entries and appends packages, ComputeTotal sums what is left, and the
 * loop passes over whatever is marked. The downloaded flag carries the decision between these
 * steps, so their order matters. m_done and m_total are then posted as progress.
 */
#include "updater/Core/DownLoader.h"

#include <chrono>

#include "updater/Core/FilePath.h"
#include "updater/Core/UpdateTask.h"
#include "updater/Core/UpdateTaskManager.h"

DownLoader::DownLoader(UpdateTask* task) : m_task(task) {
    static const std::vector<DownloadServer> kNone;
    // Without a manager the server list is built from no servers and m_timeouts keeps the default
    // from its declaration.
    const UpdateTaskManager* manager = task != nullptr ? task->Manager() : nullptr;
    m_servers = std::make_unique<DownloadServerList>(
        manager != nullptr ? manager->Servers() : kNone, task != nullptr ? task->RequestTag() : 0);
    if (manager != nullptr) m_timeouts = manager->GetDownloadTimeouts();
}

DownLoader::~DownLoader() = default;

int64_t DownLoader::NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int DownLoader::NeedsDownload(const UpdateFileEntry& entry) {
    const std::string archive =
        m_task->ProgramPath(m_task->TempFolder() + entry.folder + entry.name + ".zip");
    // The size is compared first, so the whole file is hashed only when its length already matches
    // zipSize.
    if (FileExists(archive) && GetFileSize64(archive) == static_cast<double>(entry.zipSize) &&
        m_hasher.HashFile(archive) == entry.zipMd5) {
        return 0;
    }
    return 1;
}

bool DownLoader::HasPackageEntry(const std::vector<UpdateFileEntry>& entries,
                                 const std::string& package) const {
    for (const UpdateFileEntry& e : entries) {
        if (e.isPackage && e.name == package) return true;
    }
    return false;
}

void DownLoader::PrepareDownloads(std::vector<UpdateFileEntry>& files) {
    std::vector<UpdateFileEntry> packages;
    for (UpdateFileEntry& entry : files) {
        if (const UpdatePackage* package = m_task->FindPackageForFile(entry.md5)) {
            entry.downloaded = 1;
            entry.inPackage = 1;
            entry.packageName = package->name;
            // Several files may share a package: three files found in one package append a single
            // archive entry, so it is fetched and counted once.
            if (!HasPackageEntry(packages, package->name)) {
                UpdateFileEntry archive;
                archive.name = package->name;
                archive.zipSize = package->size;
                archive.zipMd5 = package->md5;
                archive.needsUpdate = 1;
                archive.isPackage = 1;
                archive.downloaded = NeedsDownload(archive) ? 0 : 1;
                packages.push_back(std::move(archive));
            }
        } else if (entry.needsUpdate && NeedsDownload(entry) == 0) {
            entry.downloaded = 1;
        }
    }
    // Appended after the loop, because growing files while it is iterated would invalidate the
    // iterator and entry.
    files.insert(files.end(), packages.begin(), packages.end());
}

int64_t DownLoader::ComputeTotal(const std::vector<UpdateFileEntry>& files, bool recompute) {
    if (recompute) {
        m_total = 0;
        for (const UpdateFileEntry& e : files) {
            // With zip sizes 300 (already downloaded), 500 and 200, all needing an update, the
            // total is 700.
            if (e.needsUpdate && !e.downloaded) m_total += e.zipSize;
        }
    }
    return m_total;
}

int DownLoader::DownloadAll() {
    if (m_task == nullptr) return 0;
    std::vector<UpdateFileEntry>& files = m_task->GetFilesToUpdate();
    PrepareDownloads(files);
    ComputeTotal(files, true);
    m_done = 0;
    m_lastReport = NowMs();
    if (m_total == 0) m_task->PostEvent(TASKEVT_DOWNLOAD_PROGRESS);
    for (UpdateFileEntry& entry : files) {
        if (!entry.needsUpdate || entry.downloaded) continue;
        const std::string relative = entry.folder + entry.name + ".zip";
        const std::string remote = m_task->NetFolder() + ToForwardSlashes(relative);
        const std::string local = m_task->ProgramPath(m_task->TempFolder() + relative);
        // Announces the first archive at 0 of m_total; with archives of 500 and 200 the events
        // posted in this loop carry 0, then 500, then 700.
        if (m_done == 0) {
            m_task->PostEvent(TASKEVT_DOWNLOAD_PROGRESS, entry.name, 0, entry.zipSize,
                              entry.zipSize, 0, m_total);
        }
        if (!DownloadFile(remote, local, &entry)) return 0;
        m_done += entry.zipSize;
        m_task->PostEvent(TASKEVT_DOWNLOAD_PROGRESS, entry.name, 0, entry.zipSize, entry.zipSize,
                          m_done, m_total);
    }
    return 1;
}
