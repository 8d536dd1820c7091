#include "service/DownFile.h"

#include <utility>
#include <vector>

#include "util/Download.h"
#include "util/Path.h"

DownFileTask::DownFileTask(int kind, std::string url, std::string folder, std::string fileName,
                           int parameter)
    : kind(kind),
      url(std::move(url)),
      folder(std::move(folder)),
      fileName(std::move(fileName)),
      parameter(parameter) {}

CDownFile::CDownFile() : CThread("downfile") { SetDownloadOptions(DownloadOptions()); }

CDownFile::~CDownFile() { StopAndWait(500); }

void CDownFile::SetDownloadOptions(DownloadOptions options) {
    options.cancel = [this] { return !IsRunning(); };
    // A host that streams without end would fill the disk: a smaller cap stays, none is no cap.
    if (options.maxBytes <= 0 || options.maxBytes > kMaxFileBytes) options.maxBytes = kMaxFileBytes;
    m_options = std::move(options);
}

void CDownFile::AddTask(std::string url, std::string folder, std::string fileName, int parameter) {
    DownFileTask task(0, std::move(url), std::move(folder), std::move(fileName), parameter);
    {
        std::lock_guard<std::mutex> hold(m_queueLock);
        m_queue.push_back(std::move(task));
    }
    m_wake.notify_all();
}

void CDownFile::WakeToStop() {
    { std::lock_guard<std::mutex> hold(m_queueLock); }
    m_wake.notify_all();
}

int CDownFile::Run() {
    std::unique_lock<std::mutex> hold(m_queueLock);
    while (IsRunning()) {
        m_wake.wait(hold, [this] { return !IsRunning() || !m_queue.empty(); });
        if (!IsRunning()) break;
        std::vector<DownFileTask> pass(std::make_move_iterator(m_queue.begin()),
                                       std::make_move_iterator(m_queue.end()));
        m_queue.clear();
        hold.unlock();
        {
            // A download helper for the pass; it ends while the thread waits for tasks.
            const CDownloadLease downloads;
            for (const DownFileTask& task : pass) {
                if (!IsRunning()) break;
                const DownFileTask copy = task;
                const bool ok =
                    DownloadToFile(copy.url, ToFsPath(copy.folder + copy.fileName), m_options);
                if (m_report) m_report(ok ? 1 : 0, copy);
            }
        }
        hold.lock();
        // The pause between passes: a task queued meanwhile waits for its end, the stop not.
        m_wake.wait_for(hold, kPause, [this] { return !IsRunning(); });
    }
    return 0;
}
