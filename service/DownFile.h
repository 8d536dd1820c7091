// CDownFile: the lobby's picture download thread. The user-interface thread queues tasks with
// AddTask; the thread fetches them one after another, each into folder + file name, and reports
// every task to the owner with a synchronous WM_LOBBY_DOWNFILEDONE (wParam 1 stored, 0 failed;
// lParam a const DownFileTask* valid during the handling).
//
// A fetch goes through DownloadToFile, which writes a temporary file beside the target and
// renames it only after a complete 2xx transfer: a failed one leaves the previous file as it was
// and no temporary file behind. Stop (and the destructor) cancels a running transfer within
// about a second; the destructor then waits for the body, so nothing is freed under it.
#pragma once

#include <QObject>
#include <deque>
#include <mutex>
#include <string>

#include "base/Thread.h"
#include "util/Download.h"

struct DownFileTask {
    DownFileTask() = default;
    DownFileTask(int kind, std::string url, std::string folder, std::string fileName,
                 int parameter);

    int kind = 0;  // 0: a match banner
    std::string url;
    std::string folder;  // ends with a separator
    std::string fileName;
    int parameter = 0;  // the caller's value; for a banner the match item id
};

class CDownFile : public Base::CThread {
  public:
    CDownFile();
    ~CDownFile() override;

    // Set once, before Start; null sends no reports. The owner is a Platform::IMsgReceiver.
    void SetOwner(QObject* owner) { m_owner = owner; }
    // Transfer settings (time-outs); the cancel hook is the thread's own. Before Start.
    void SetDownloadOptions(DownloadOptions options);

    // Queues a task of kind 0 and returns at once. Any thread.
    void AddTask(std::string url, std::string folder, std::string fileName, int parameter);

  protected:
    int Run() override;

  private:
    // Waits up to 200 ms for a task or the stop.
    void Pause();

    QObject* m_owner = nullptr;  // written before Start, read by the thread
    DownloadOptions m_options;
    std::mutex m_queueLock;  // guards m_queue only
    std::deque<DownFileTask> m_queue;
};
