/*
 * Runs one update request on a worker thread and carries its progress back to the user interface.
 * Init stores the request and builds the parser, installer and downloader; Start hands a shared
 * reference to the worker, whose Run checks the folders, gets and parses the list, then downloads
 * and installs as the kind's bits ask. The steps put events in a locked queue that PopEvent
 * empties. Stop sets a flag and waits a bounded time. A registry at file level records the folders
 * that running workers use.
 */
#include "updater/Core/UpdateTask.h"

#include <filesystem>
#include <initializer_list>
#include <system_error>
#include <utility>

#include "updater/Core/CurlFtpDownLoader.h"
#include "updater/Core/FilePath.h"
#include "updater/Core/Installer.h"
#include "updater/Core/Logger.h"
#include "updater/Core/Parser.h"
#include "updater/Core/TaskEventNotifier.h"
#include "updater/Core/UpdateTaskManager.h"
#include "util/ReplacingFile.h"

namespace {

constexpr const char* kSource = ".\\Core\\UpdateTask";

// Raised in Start before the thread exists and lowered as the worker's last act, after it has
// dropped its task.
std::atomic<int> g_runningWorkers{0};

// The folders that running workers write into, by task: its local and temporary folders.
std::mutex g_foldersMutex;
std::vector<std::pair<const UpdateTask*, std::string>> g_foldersInUse;

// Gives a folder one spelling by text alone, so links are not resolved: "/app/./temp" and
// "/app/temp/" both become "/app/temp/". The closing '/' keeps "/app/temp" from matching as a
// prefix of "/app/temp2".
std::string Normal(const std::string& folder) {
    std::string out = std::filesystem::path(folder).lexically_normal().string();
    if (out.empty() || out.back() != '/') out += '/';
    return out;
}

void UseFolders(const UpdateTask* task, std::initializer_list<std::string> folders) {
    std::lock_guard<std::mutex> guard(g_foldersMutex);
    for (const std::string& folder : folders) g_foldersInUse.emplace_back(task, Normal(folder));
}

void ReleaseFolders(const UpdateTask* task) {
    std::lock_guard<std::mutex> guard(g_foldersMutex);
    std::erase_if(g_foldersInUse, [task](const auto& use) { return use.first == task; });
}

}  // namespace

bool UpdateTask::IsSafeFolder(const std::string& folder, bool allowEmpty) {
    if (folder.empty()) return allowEmpty;
    if (!IsSafeRelativePath(folder)) return false;
    // A path of "." parts alone names the program folder itself and gets the same answer as "". In
    // ".\mods\" the first part is ".", the search goes on at index 2, and "mods" settles it as a
    // real subfolder.
    for (size_t start = 0; start < folder.size();) {
        size_t end = folder.find_first_of("\\/", start);
        if (end == std::string::npos) end = folder.size();
        if (folder.compare(start, end - start, ".") != 0) return true;
        start = end + 1;
    }
    return allowEmpty;
}

// The notifier is shared, not borrowed: a worker that outlives the manager can still post through
// it.
UpdateTask::UpdateTask(UpdateTaskManager* manager, int id)
    : m_id(id),
      m_manager(manager),
      m_notifier(manager != nullptr ? manager->Notifier() : std::make_shared<TaskEventNotifier>()) {
}

UpdateTask::~UpdateTask() {
    // Stop has joined the worker or let it go; a worker that dropped the last reference is
    // the thread running this destructor.
    if (m_worker.joinable()) {
        if (m_worker.get_id() == std::this_thread::get_id()) {
            m_worker.detach();
        } else {
            m_worker.join();
        }
    }
}

void UpdateTask::Init(const std::string& key, const std::string& displayName, int requestTag,
                      const std::string& listPath, const std::string& netFolder,
                      const std::string& localFolder, const std::string& tempFolder, int kind) {
    m_key = key;
    m_displayName = displayName;
    m_requestTag = requestTag;
    m_listPath = listPath;
    m_netFolder = netFolder;
    m_localFolder = localFolder;
    m_tempFolder = tempFolder;
    m_kind = kind;
    // Taken once here, so that the worker never reads the environment.
    m_programFolder = GetModuleFolder();
    m_parser = std::make_unique<Parser>(this);
    m_installer = std::make_unique<Installer>(this);
    // Takes the download servers known now.
    m_downloader = std::make_unique<CurlFtpDownLoader>(this);
}

std::string UpdateTask::ProgramPath(const std::string& relative) const {
    return m_programFolder + ToFsPath(relative);
}

int UpdateTask::RunningWorkers() { return g_runningWorkers.load(); }

std::vector<std::string> UpdateTask::FoldersOfOtherWorkers() const {
    std::vector<std::string> out;
    std::lock_guard<std::mutex> guard(g_foldersMutex);
    for (const auto& [task, folder] : g_foldersInUse) {
        if (task != this) out.push_back(folder);
    }
    return out;
}

int UpdateTask::Start() {
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        if (m_state != WorkerState::kIdle) return 0;
    }
    std::shared_ptr<UpdateTask> self = weak_from_this().lock();
    if (!self) return 0;
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        m_state = WorkerState::kRunning;
    }
    // Count and folders are entered before the thread exists. Entered afterwards, a worker that
    // ends at once could run ReleaseFolders first and leave its folders listed for good.
    ++g_runningWorkers;
    UseFolders(this, {ProgramPath(m_localFolder), ProgramPath(m_tempFolder)});
    try {
        // The order of the closing steps matters. The folders are released before kEnded, so a
        // Stop that saw the end finds none of them listed. The notification needs the task's
        // condition variable, so self is dropped after it; that may destroy the task on this
        // thread.
        m_worker = std::thread([self]() mutable {
            self->Run();
            ReleaseFolders(self.get());
            {
                std::lock_guard<std::mutex> lock(self->m_stateLock);
                self->m_state = WorkerState::kEnded;
            }
            self->m_stateChanged.notify_all();
            self.reset();
            --g_runningWorkers;
        });
    } catch (const std::system_error& e) {
        Refreshkit::LogLine(kSource, __LINE__, Refreshkit::kLogError)
            << "cannot start the worker of task " << m_id << ": " << e.what();
        ReleaseFolders(this);
        --g_runningWorkers;
        // Left idle for good: the task is never started again.
        std::lock_guard<std::mutex> lock(m_stateLock);
        m_state = WorkerState::kEnded;
        return 0;
    }
    return 1;
}

// A second call does nothing, since both join and detach leave m_worker not joinable.
void UpdateTask::Stop() {
    if (!m_worker.joinable()) return;
    m_cancel.store(true, std::memory_order_release);
    bool ended;
    {
        std::unique_lock<std::mutex> lock(m_stateLock);
        // The predicate also covers a worker that ended before the wait began, whose notification
        // is already past.
        ended = m_stateChanged.wait_for(lock, m_stopTimeout,
                                        [this] { return m_state == WorkerState::kEnded; });
    }
    if (ended) {
        m_worker.join();
        return;
    }
    Refreshkit::LogLine(kSource, __LINE__, Refreshkit::kLogWarning)
        << "task " << m_id << " did not stop within " << m_stopTimeout.count()
        << " ms; its worker ends by itself";
    m_worker.detach();
}

void UpdateTask::PostEvent(int code, const std::string& text, int speed, int64_t current,
                           int64_t currentTotal, int64_t done, int64_t total) {
    UpdateEvent event;
    event.taskId = m_id;
    event.code = code;
    event.speed = speed;
    event.taskName = m_displayName;
    event.text = text;
    event.current = current;
    event.currentTotal = currentTotal;
    event.done = done;
    event.total = total;
    bool announce;
    {
        std::lock_guard<std::mutex> lock(m_eventLock);
        m_events.push_back(std::move(event));
        // With three events posted before the receiver gets to the queue, the first finds
        // m_announced false and notifies; the other two are only queued.
        announce = !m_announced;
        m_announced = true;
    }
    // Once until the queue is emptied: the events of many files cost one message, and one
    // wake of the user-interface thread.
    if (announce) m_notifier->Notify(m_id, code);
}

bool UpdateTask::PopEvent(UpdateEvent& out) {
    std::lock_guard<std::mutex> lock(m_eventLock);
    // Test and reset share the lock under which PostEvent adds, so an event either lands before
    // this look and is taken, or after it and is announced. A receiver that stops before it gets
    // false gets no further message.
    if (m_events.empty()) {
        // Seen empty: the next event is announced again.
        m_announced = false;
        return false;
    }
    out = std::move(m_events.front());
    m_events.pop_front();
    return true;
}

void UpdateTask::WriteVersionCheck() {
    ReplaceFileContents(ProgramPath(m_localFolder + "version.check"), GetListDigest());
}

UpdatePackage* UpdateTask::FindPackageForFile(const std::string& md5) const {
    for (const auto& package : m_packages) {
        if (package->fileDigests.count(md5) != 0) return package.get();
    }
    return nullptr;
}

std::string UpdateTask::GetListVersion() const { return m_parser ? m_parser->Version() : ""; }

std::string UpdateTask::GetListDigest() const { return m_parser ? m_parser->ListDigest() : ""; }

bool UpdateTask::FoldersAreSafe() {
    struct Folder {
        const std::string& path;
        bool allowEmpty;
    } const folders[] = {{m_localFolder, true}, {m_tempFolder, false}};
    // An empty local folder means the program folder, but the temporary folder must lie below it,
    // because the installer removes that one. The loop ends at the first refusal, which keeps it
    // to one terminal event.
    for (const Folder& f : folders) {
        if (IsSafeFolder(f.path, f.allowEmpty)) continue;
        Refreshkit::LogLine(kSource, __LINE__, Refreshkit::kLogError)
            << "task " << m_id << " refused the folder (" << f.path << ")";
        PostEvent(TASKEVT_ERROR, "更新目录无效 (" + f.path + ")");
        return false;
    }
    return true;
}

std::string UpdateTask::ListFileName() const {
    // The key and ".xml.zip": the list path's last part.
    return GetFileNamePart(ToBackslashes(m_listPath));
}

int UpdateTask::Run() {
    if (!FoldersAreSafe()) return 0;
    const std::string listName = ListFileName();
    // The name is appended to the temporary folder, so anything but a single name could lead the
    // path out of it.
    if (!IsSingleName(listName)) {
        PostEvent(TASKEVT_ERROR, "更新目录无效 (" + m_listPath + ")");
        return 0;
    }
    const std::string localList = ProgramPath(m_tempFolder + listName);
    // No entry: the list's own transfer posts no progress.
    if ((m_kind & kTaskDownload) != 0 &&
        !m_downloader->DownloadFile(m_listPath, localList, nullptr)) {
        return 0;
    }
    // A kind-2 task reads the list that its kind-1 task left in the temporary folder.
    if (!m_parser->Parse(localList)) {
        // Parse answers false for a failure as well as for an installation that is up to date;
        // after a failure Run adds no event of its own.
        if (!m_parser->UpToDate()) return 0;
        // Nothing to install: a task that would have installed leaves nothing downloaded behind.
        // The terminal event comes last: its receiver may remove the folder itself.
        if ((m_kind & kTaskInstall) != 0) m_installer->RemoveTempFolder();
        PostEvent(TASKEVT_UP_TO_DATE);
        return 0;
    }
    if ((m_kind & kTaskDownload) != 0 && !m_downloader->DownloadAll()) return 0;
    if ((m_kind & kTaskInstall) != 0 && !m_installer->Install()) return 0;
    PostEvent(TASKEVT_DONE);
    return 1;
}
