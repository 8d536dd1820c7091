// CurlFtpDownLoader: the downloader's transfers over libcurl (http, https and ftp). One easy
// handle is kept across the files of a task while its transfers succeed; a failed transfer drops
// it, and the next attempt takes the next download server. Every file is received under a
// temporary name and takes its own name only when complete (and, for an archive, when its size
// and MD5 are the listed ones).
// Runs on its task's worker thread only; the progress function runs inside curl_easy_perform.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "updater/Core/DownLoader.h"

// What the progress function sees of a transfer.
struct DownloadProgressContext {
    UpdateFileEntry* entry = nullptr;  // null for the list: no events
    UpdateTask* task = nullptr;
    int* speed = nullptr;
    int64_t* lastReport = nullptr;
    int64_t* received = nullptr;
    int64_t seen = 0;       // bytes of the current transfer so far
    int64_t startTick = 0;  // milliseconds, at the downloader's first transfer
    int64_t total = 0;      // bytes of all transfers
    int interval = 500;     // milliseconds between speed reports
};

// A file's address on a download server, split as the transfer and its log lines need it.
struct DownloadUrl {
    enum Result { kOk, kNotJoined, kNotSplit, kNoPath };
    std::string url;
    std::string host;
    std::string path;
};

class CurlFtpDownLoader : public DownLoader {
  public:
    explicit CurlFtpDownLoader(UpdateTask* task);
    ~CurlFtpDownLoader() override;

    int Init(const std::string& server) override;
    void Cleanup() override;
    int DownloadFile(const std::string& remote, const std::string& local,
                     UpdateFileEntry* entry) override;
    int IsReady() const override { return m_curl != nullptr; }

    // The libcurl progress function: reports progress and speed, and aborts the transfer (a
    // non-zero result) once the task is cancelled, whether bytes arrive or not.
    static int OnProgress(void* context, int64_t expected, int64_t received, int64_t, int64_t);

    // True when the server's address is an http, https or ftp URL: only these are used.
    static bool IsDownloadServer(const std::string& server);
    // The address of remote (a path with '/', names in UTF-8, sent percent-encoded in GBK)
    // below a server's address (with a trailing '/' added when missing).
    static DownloadUrl::Result JoinUrl(const std::string& server, const std::string& remote,
                                       DownloadUrl& out);

    // The pause between attempts to create a download folder (100 ms; tests shorten it).
    void SetRetryPause(std::chrono::milliseconds pause) { m_retryPause = pause; }

  private:
    enum class Attempt { kDone, kFailed, kNextServer };

    // One attempt of DownloadFile on the current server.
    Attempt TryCurrentServer(const std::string& remote, const std::string& local,
                             UpdateFileEntry* entry);
    bool MakeFolder(const std::string& folder);

    void* m_curl = nullptr;  // CURL*
    std::unique_ptr<DownloadProgressContext> m_progress;
    std::chrono::milliseconds m_retryPause{100};
};
