// CDownFile: the lobby's picture download thread. The user-interface thread queues tasks with
// AddTask; the thread, asleep while it has none, fetches them in passes at least 200 ms apart,
// one after another, each into folder + file name, and reports every task through its report
// function before it starts the next one (the main window's sends WM_LOBBY_DOWNFILEDONE, wParam
// 1 stored, 0 failed, lParam the task, and waits for it).
//
// A fetch goes through DownloadToFile, which writes a temporary file beside the target and
// renames it only after a complete 2xx transfer: a failed one leaves the previous file as it was
// and no temporary file behind; an answer larger than kMaxFileBytes fails the same way. Stop (and
// the destructor) cancels a running transfer within about a second; the destructor then waits for
// the body, so nothing is freed under it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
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
    // A banner picture is a few hundred kilobytes at most; a larger answer fails.
    static constexpr long long kMaxFileBytes = 4ll << 20;

    CDownFile();
    ~CDownFile() override;

    // Runs on the download thread for every task: result 1 stored, 0 failed; task is the
    // thread's copy, valid during the call. Set once, before Start; empty: no reports.
    using Report = std::function<void(int result, const DownFileTask& task)>;
    void SetReport(Report report) { m_report = std::move(report); }
    // Transfer settings (time-outs, a cap below kMaxFileBytes); the cancel hook is the thread's
    // own, and a picture is never larger than kMaxFileBytes. Before Start.
    void SetDownloadOptions(DownloadOptions options);

    // Queues a task of kind 0 and returns at once. Any thread.
    void AddTask(std::string url, std::string folder, std::string fileName, int parameter);

  protected:
    // Sleeps until a task or the stop comes; after a pass, kPause before the next.
    int Run() override;
    void WakeToStop() override;

  private:
    static constexpr std::chrono::milliseconds kPause{200};

    Report m_report;  // written before Start, read by the thread
    DownloadOptions m_options;
    std::mutex m_queueLock;  // guards m_queue only
    std::condition_variable m_wake;
    std::deque<DownFileTask> m_queue;
};
