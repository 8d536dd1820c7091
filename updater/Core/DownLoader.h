// DownLoader: fetches a task's archives into its temporary folder: decides which archives are
// already there and complete, which files come inside a package, and reports the progress of the
// whole step. The transfers themselves belong to a subclass (CurlFtpDownLoader), which takes the
// task's download servers one after another, moving on whenever a transfer fails (a server that
// does not connect, or that stalls or trickles, fails its transfer by the time-outs).
// Runs on its task's worker thread only, apart from construction (user-interface thread, inside
// UpdateTask::Init).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "updater/Core/DownloadServerList.h"
#include "updater/Core/Md5Hasher.h"
#include "updater/Core/UpdateFileEntry.h"
#include "util/Download.h"

class UpdateTask;

// The bounds of every transfer of the updater (the update list's included), unless the task
// manager was given others. A server that has not connected in 10 s is not there for us; one
// that moves less than 1 KiB a second for 30 s is stalled, or would take hours for a module,
// and the next server may do better. 30 s rides out a network's short hiccups (libcurl averages
// the speed over the last few seconds), since a transfer cut short starts again from nothing.
inline constexpr DownloadTimeouts kUpdaterTimeouts{10, 1024, 30};

class DownLoader {
  public:
    // Builds the task's order of download servers from its manager's list and its request tag,
    // and takes the manager's transfer time-outs.
    explicit DownLoader(UpdateTask* task);
    virtual ~DownLoader();
    DownLoader(const DownLoader&) = delete;
    DownLoader& operator=(const DownLoader&) = delete;

    // 1 when the transfer library is ready for the server.
    virtual int Init(const std::string& server) = 0;
    virtual void Cleanup() = 0;
    // Fetches remote (a path below a server address) into local (an absolute path); with an
    // entry, reports its progress and checks the archive against its zip size and MD5. 1 when
    // the file is in place; 0 after posting the task's terminal event.
    virtual int DownloadFile(const std::string& remote, const std::string& local,
                             UpdateFileEntry* entry) = 0;
    // 1 while a transfer handle exists.
    virtual int IsReady() const = 0;

    // Downloads every archive that the task's files to update still need: 1 on success, 0 at the
    // first archive that fails.
    int DownloadAll();
    // Marks the files whose archive is present and complete, and the files that come in a
    // package, and appends one entry per needed package.
    void PrepareDownloads(std::vector<UpdateFileEntry>& files);
    // With recompute: the zip sizes of the entries still to download, kept as the total.
    int64_t ComputeTotal(const std::vector<UpdateFileEntry>& files, bool recompute);
    // 0 when the entry's archive lies in the temporary folder with its zip size and zip MD5.
    int NeedsDownload(const UpdateFileEntry& entry);
    bool HasPackageEntry(const std::vector<UpdateFileEntry>& entries,
                         const std::string& package) const;

    int Speed() const { return m_speed; }
    int64_t Received() const { return m_received; }

  protected:
    // The steady clock in milliseconds (the tick count of speed reports).
    static int64_t NowMs();

    std::string m_errorDetail;  // the "(%s)" of the no-server error
    Md5Hasher m_hasher;
    int64_t m_done = 0;
    int64_t m_total = 0;
    int m_speed = 0;           // bytes per second
    int64_t m_received = 0;    // by every transfer of this downloader
    int64_t m_lastReport = 0;  // milliseconds of the steady clock
    std::unique_ptr<DownloadServerList> m_servers;
    DownloadTimeouts m_timeouts = kUpdaterTimeouts;
    UpdateTask* m_task;
};
