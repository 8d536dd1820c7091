// UpdateTask: one update request (a module, or the download or the install of a lobby package)
// run on a worker thread of its own: fetch the update list, compare it with the installation,
// download what is missing, install it, and report every step as an UpdateEvent.
//
// Threads:
// - User-interface thread: Init, Start, Stop, PopEvent, the setters and destruction (through
//   UpdateTaskManager, which owns the task).
// - Worker thread: Run and everything it calls (parser, downloader, installer), PostEvent,
//   IsCancelled. The worker reads the task's settings, which do not change once it is started,
//   and writes only the task's own vectors and event queue.
// - PostEvent and PopEvent meet at the event queue under its lock. An event that finds the queue
//   unannounced posts one WM_UPDATE_TASK_EVENT (after the lock is released); the queue stays
//   announced until PopEvent finds it empty. So the receiver of the message takes events until
//   PopEvent answers false, and every event is announced by a message it has not yet drained.
//
// No thread is killed: Stop raises the cancel flag and waits a bounded time; a worker that does
// not end by then is left to finish on its own, and since it shares ownership of its task, the
// task's parts stay alive until it has. Tasks are therefore always held by std::shared_ptr.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "updater/Core/UpdateEvent.h"
#include "updater/Core/UpdateFileEntry.h"

class DownLoader;
class Installer;
class Parser;
class TaskEventNotifier;
class UpdateTaskManager;

class UpdateTask : public std::enable_shared_from_this<UpdateTask> {
  public:
    // manager supplies the event target and, at Init, the download servers.
    UpdateTask(UpdateTaskManager* manager, int id);
    virtual ~UpdateTask();
    UpdateTask(const UpdateTask&) = delete;
    UpdateTask& operator=(const UpdateTask&) = delete;

    // Stores the request (folders relative to the program folder, with a trailing '\'; the list
    // path below a server address) and creates the parser, the installer and the downloader.
    // Once, before Start.
    void Init(const std::string& key, const std::string& displayName, int requestTag,
              const std::string& listPath, const std::string& netFolder,
              const std::string& localFolder, const std::string& tempFolder, int kind);

    // Starts the worker. 1 when it was started; 0 when the task was started before (a task runs
    // once), is not held by a shared_ptr, or the thread cannot be created (the task stays idle).
    int Start();
    // Raises the cancel flag and waits for the worker at most the stop time-out (3000 ms); a
    // worker still running then is logged and left to end by itself. Nothing for a task that
    // was never started. The task stays cancelled.
    void Stop();
    // The steps of the worker; returns 1 when all succeeded. Every path posts exactly one
    // terminal event. Worker thread.
    virtual int Run();

    bool IsCancelled() const { return m_cancel.load(std::memory_order_acquire); }
    // Queues an event with the task's id and name, and announces the queue when it is not
    // announced already. Worker thread.
    void PostEvent(int code, const std::string& text = {}, int speed = 0, int64_t current = 0,
                   int64_t currentTotal = 0, int64_t done = 0, int64_t total = 0);
    // The oldest queued event; false (out untouched) when there is none, and from then on the
    // next event is announced again. User-interface thread.
    bool PopEvent(UpdateEvent& out);

    // Writes the list digest to "<program folder><local folder>version.check" (through a
    // temporary file); a failure is not reported.
    void WriteVersionCheck();
    // The first package, in list order, that delivers the file of this digest; null when none.
    UpdatePackage* FindPackageForFile(const std::string& md5) const;
    // The parsed list's "Version" attribute and the MD5 of the list document; "" without one.
    std::string GetListVersion() const;
    std::string GetListDigest() const;
    std::vector<UpdateFileEntry>& GetFilesToUpdate() { return m_filesToUpdate; }
    std::vector<std::unique_ptr<UpdatePackage>>& GetPackages() { return m_packages; }

    // The task's steps; null before Init.
    DownLoader* GetDownloader() const { return m_downloader.get(); }
    Parser* GetParser() const { return m_parser.get(); }
    Installer* GetInstaller() const { return m_installer.get(); }

    // The program folder (as at Init, with a trailing '/') followed by a relative data path.
    std::string ProgramPath(const std::string& relative) const;

    int Id() const { return m_id; }
    const std::string& Key() const { return m_key; }
    const std::string& DisplayName() const { return m_displayName; }
    int RequestTag() const { return m_requestTag; }
    const std::string& ListPath() const { return m_listPath; }
    const std::string& NetFolder() const { return m_netFolder; }
    const std::string& LocalFolder() const { return m_localFolder; }
    const std::string& TempFolder() const { return m_tempFolder; }
    int Kind() const { return m_kind; }
    // The manager that made the task; may be gone once the worker runs (user-interface thread).
    UpdateTaskManager* Manager() const { return m_manager; }
    // The download-list row that shows the task; -1 until the controller sets it.
    int ListRow() const { return m_listRow; }
    void SetListRow(int row) { m_listRow = row; }
    // The list's file in the temporary folder: the last part of the list path.
    std::string ListFileName() const;
    // The list and its unpacked document stay in the temporary folder when the installer removes
    // it: for the install of the lobby, whose last steps (the recorded version) come after the
    // task and must be possible again after a kill. Before Start.
    void SetKeepsList(bool keeps) { m_keepsList = keeps; }
    bool KeepsList() const { return m_keepsList; }
    // How long Stop waits for the worker; 3000 ms unless a test shortens it.
    void SetStopTimeout(std::chrono::milliseconds timeout) { m_stopTimeout = timeout; }
    // A folder from a request names one below the program folder: relative, never climbing, and
    // not the program folder itself unless allowEmpty (then "" is the program folder).
    static bool IsSafeFolder(const std::string& folder, bool allowEmpty);
    // Worker threads of all tasks that have not yet ended, stopped or not.
    static int RunningWorkers();
    // The local and temporary folders (absolute, ending in '/') of every other task whose
    // worker runs now: nothing but that worker writes there. Any thread.
    std::vector<std::string> FoldersOfOtherWorkers() const;

  private:
    enum class WorkerState { kIdle, kRunning, kEnded };

    bool FoldersAreSafe();

    // Settings, fixed before Start.
    std::string m_netFolder;
    std::string m_localFolder;
    std::string m_tempFolder;
    std::string m_listPath;
    std::string m_key;
    std::string m_displayName;
    int m_requestTag = 0;
    const int m_id;
    int m_listRow = -1;
    int m_kind = 0;
    bool m_keepsList = false;
    std::string m_programFolder;
    std::chrono::milliseconds m_stopTimeout{3000};

    UpdateTaskManager* m_manager;  // not owned; user-interface thread only
    std::shared_ptr<TaskEventNotifier> m_notifier;
    std::unique_ptr<DownLoader> m_downloader;
    std::unique_ptr<Parser> m_parser;
    std::unique_ptr<Installer> m_installer;

    std::vector<UpdateFileEntry> m_filesToUpdate;
    std::vector<std::unique_ptr<UpdatePackage>> m_packages;

    std::mutex m_eventLock;
    std::deque<UpdateEvent> m_events;
    bool m_announced = false;  // a message for the queue is on its way or being taken

    std::atomic<bool> m_cancel{false};
    std::thread m_worker;
    std::mutex m_stateLock;
    std::condition_variable m_stateChanged;
    WorkerState m_state = WorkerState::kIdle;
};
