#include "updater/Core/Installer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "updater/Core/FilePath.h"
#include "updater/Core/Logger.h"
#include "updater/Core/Unzipper.h"
#include "updater/Core/UpdateTask.h"
#include "util/ReplacingFile.h"

namespace {

constexpr const char* kSource = ".\\Core\\Installer";
constexpr int kUnpackAttempts = 20;
constexpr unsigned kBlock = 64 * 1024;

bool Installs(const UpdateFileEntry& e) { return e.needsUpdate && !e.isPackage; }

// A rename puts a file in place of a file or a link, never of a folder: found out only at the
// commit, once the files before it had taken their places, it would leave the module half new.
bool IsFolder(const std::string& target) {
    struct stat st {};
    return ::lstat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void Installer::Fail(int line, const std::string& logText, const std::string& eventPath) {
    Refreshkit::LogLine(kSource, line, Refreshkit::kLogError) << logText;
    m_pending = PendingEvent{TASKEVT_ERROR, "安装文件出错!(" + eventPath + ")"};
}

void Installer::RemoveTempFolder() {
    // Never the program folder itself, whatever the request said.
    if (!UpdateTask::IsSafeFolder(m_task->TempFolder(), false)) return;
    const std::string folder = m_task->ProgramPath(m_task->TempFolder());
    if (!m_task->KeepsList()) {
        RemoveDirectoryTree(folder, nullptr, false);
        return;
    }
    const std::string list = m_task->ListFileName();
    const std::string document = list.size() > 4 ? list.substr(0, list.size() - 4) : list;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = item.path().filename().string();
        if (name == list || name == document) continue;
        if (item.is_directory(error) && !item.is_symlink(error)) {
            RemoveDirectoryTree(item.path().string(), nullptr, false);
        } else {
            std::filesystem::remove(item.path(), error);
        }
    }
}

Installer::Extract Installer::ExtractChecked(CUnzipper& zip, const std::string& target,
                                             const UpdateFileEntry& entry, Staging& staging) {
    ZipEntryInfo info;
    if (!zip.GetEntryInfo(info) || !zip.OpenEntry()) return Extract::kCannotOpenEntry;
    if (IsFolder(target)) {
        zip.CloseEntry();
        return Extract::kCannotWrite;
    }
    // A file the update adds takes its mode from the archive; an installed one keeps its own.
    auto file = std::make_unique<CReplacingFile>(target, ExistingMode(target, info.NewFileMode()),
                                                 CReplacingFile::Digest::kMd5, kStagingMark);
    if (!file->IsOpen()) {
        zip.CloseEntry();
        return Extract::kCannotWrite;
    }
    std::vector<char> block(kBlock);
    int got;
    bool written = true;
    while ((got = zip.ReadEntry(block.data(), kBlock)) > 0) {
        // More than the listed file is not the listed file: the rest is never written.
        if (file->Size() + got > entry.size) break;
        if (!file->Write(block.data(), static_cast<size_t>(got))) {
            written = false;
            break;
        }
    }
    // A read error or a bad CRC is a damaged archive, as a wrong digest is.
    const bool intact = zip.CloseEntry() && got == 0;
    if (!written) return Extract::kCannotWrite;
    if (!intact || file->Size() != entry.size || file->Md5() != entry.md5) {
        return Extract::kMismatch;
    }
    // Flushed and closed, to wait for the others without a descriptor each.
    if (!file->Close(true)) return Extract::kCannotWrite;
    staging.files.push_back(std::move(file));
    return Extract::kDone;
}

bool Installer::InstallFromPackage(const UpdateFileEntry& entry, const UpdatePackage& package,
                                   const std::string& target, Staging& staging) {
    const std::string archive = m_task->ProgramPath(m_task->TempFolder() + package.name + ".zip");
    const std::string name = entry.folder + entry.name;
    CUnzipper zip;
    // Found without regard to case or to '/' and '\', so that packages made either way serve.
    if (!zip.Open(archive) || !zip.FindEntry(name, false)) {
        Fail(72, "没有找到(" + name + ")文件在(" + archive + ")压缩包文件中.", target);
        return false;
    }
    switch (ExtractChecked(zip, target, entry, staging)) {
        case Extract::kDone:
            return true;
        case Extract::kCannotOpenEntry:
            Fail(81, "无法打开(" + name + "在" + archive + "压缩包文件中.", target);
            return false;
        case Extract::kCannotWrite:
            Fail(91, "打开本地文件(" + target + ")出错", target);
            return false;
        case Extract::kNoEntry:
        case Extract::kMismatch:
            break;
    }
    Fail(__LINE__, "(" + name + ")在(" + archive + ")压缩包中的大小或MD5与列表不符", target);
    return false;
}

bool Installer::InstallFromOwnArchive(const UpdateFileEntry& entry, const std::string& target,
                                      Staging& staging) {
    const std::string archive =
        m_task->ProgramPath(m_task->TempFolder() + entry.folder + entry.name + ".zip");
    const std::string folder = GetFolderPart(target);
    Extract result = Extract::kCannotOpenEntry;
    // Retried only while the archive cannot be read; a wrong or missing entry stays so.
    for (int attempt = 0; attempt < kUnpackAttempts; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(m_retryPause);
        CUnzipper zip;
        if (!zip.Open(archive)) {
            ++m_unreadable;
            continue;
        }
        // Only the listed file is taken: the archive holds it at its top level.
        result = zip.FindEntry(entry.name, false) ? ExtractChecked(zip, target, entry, staging)
                                                  : Extract::kNoEntry;
        if (result != Extract::kCannotOpenEntry) break;
    }
    if (result != Extract::kDone) {
        Fail(119, "无法解压文件(" + archive + ")到目录(" + folder + ")", archive);
        return false;
    }
    // Deleted once the file has its place.
    staging.archives.push_back(archive);
    return true;
}

int Installer::Install() {
    if (m_task == nullptr) return 0;
    int installed = 0;
    {
        Staging staging;
        installed = InstallStaged(staging);
    }
    if (m_pending) {
        m_task->PostEvent(m_pending->code, m_pending->text);
        m_pending.reset();
    }
    return installed;
}

int Installer::InstallStaged(Staging& staging) {
    const std::vector<UpdateFileEntry>& files = m_task->GetFilesToUpdate();
    int64_t total = 0;
    bool any = false;
    for (const UpdateFileEntry& e : files) {
        if (!Installs(e)) continue;
        total += e.zipSize;
        any = true;
    }
    if (!any) {
        m_task->WriteVersionCheck();
        RemoveTempFolder();
        return 1;
    }
    // Every file is unpacked and checked beside its target first; only when all are, do they
    // take their places, so that a bad archive or a cancel leaves the installed version whole.
    // (What goes unfinished is removed with the staging.)
    int64_t done = 0;
    for (const UpdateFileEntry& entry : files) {
        if (!Installs(entry)) continue;
        const std::string target =
            m_task->ProgramPath(m_task->LocalFolder() + entry.folder + entry.name);
        const std::string folder = GetFolderPart(target);
        // A folder that cannot be made shows when the file cannot be written.
        if (!folder.empty() && !FolderExists(folder)) CreateDirectoryPath(folder);
        const UpdatePackage* package = m_task->FindPackageForFile(entry.md5);
        const bool installed = package != nullptr
                                   ? InstallFromPackage(entry, *package, target, staging)
                                   : InstallFromOwnArchive(entry, target, staging);
        if (!installed) return 0;
        done += entry.zipSize;
        m_task->PostEvent(TASKEVT_INSTALL_PROGRESS, entry.name, 0, 0, 0, done, total);
        if (m_task->IsCancelled()) {
            m_pending = PendingEvent{TASKEVT_CANCELLED, "任务被终止!"};
            RemoveTempFolder();
            return 0;
        }
    }
    // Each file was flushed when it was staged; the renames are made lasting with one flush of
    // each folder they went to.
    std::vector<std::string> folders;
    for (const auto& file : staging.files) {
        const std::string target = file->Target();
        if (!file->Rename()) {
            Fail(91, "打开本地文件(" + target + ")出错", target);
            return 0;
        }
        std::string folder = GetFolderPart(target);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            folders.push_back(std::move(folder));
        }
    }
    for (const std::string& folder : folders) {
        if (!SyncFolder(folder)) {
            Fail(91, "打开本地文件(" + folder + ")出错", folder);
            return 0;
        }
    }
    for (const std::string& archive : staging.archives) std::remove(archive.c_str());
    m_task->WriteVersionCheck();
    RemoveTempFolder();
    return 1;
}
