// One-call file download over libcurl (http, https and ftp only). Blocks the calling thread for
// the whole transfer; any thread. The transfer is made by the download helper, the program
// LobbyFetch beside this one (util/fetch/), so that libcurl and what it loads never enter this
// process: a helper is started for a download and ends after it, or serves every download while a
// CDownloadLease lives. The updater, which transfers on its own handles, loads libcurl itself
// (InitCurlOnce).
#pragma once

#include <functional>
#include <string>

// How long a transfer may take to connect, and how slowly it may go on before it is given up.
struct DownloadTimeouts {
    long connectTimeoutSeconds = 10;
    // The transfer is given up when it moves fewer than lowSpeedBytes bytes per second for
    // lowSpeedSeconds seconds in a row (a stalled server, or one that trickles).
    long lowSpeedBytes = 1024;
    long lowSpeedSeconds = 15;
};

struct DownloadOptions : DownloadTimeouts {
    // Polled about ten times a second during the transfer (and at every piece of the body); true
    // gives the transfer up at once, which then fails.
    std::function<bool()> cancel;
    // Above 0: a body larger than this many bytes fails the download (announced or not).
    long long maxBytes = 0;
};

// libcurl loaded and set up for the rest of the process, for a program that makes its own easy
// handles; done once whichever thread asks first; false when it failed.
bool InitCurlOnce();
// Sets the protocol limit (http, https and ftp, for redirects too), no signals, and the time-outs
// on an easy handle; false when the protocols cannot be limited, and then the handle must not be
// used.
bool ApplyDownloadOptions(void* curlEasyHandle, const DownloadTimeouts& timeouts);
// After a completed transfer on the handle: false when it was over HTTP or HTTPS and the answer's
// status (put in *status) was not 2xx; true for every other scheme.
bool IsSuccessfulAnswer(void* curlEasyHandle, long* status);

// Keeps a download helper for the downloads made while it lives, on any thread (a few at once
// each get one of their own): a run of downloads pays the helper's start once. The first lease
// starts one at once, so that it is ready by the first download; after the last lease the
// helpers end. Any thread.
class CDownloadLease {
  public:
    CDownloadLease();
    ~CDownloadLease();
    CDownloadLease(const CDownloadLease&) = delete;
    CDownloadLease& operator=(const CDownloadLease&) = delete;
};

// The file of the download helper, beside the running program.
std::string DownloadHelperFile();

// Fetches url into the file at path. The body goes to a temporary file in the same folder,
// which replaces path only when the transfer is complete, so a failed download leaves the
// previous file as it was. An HTTP answer other than 2xx is a failure. Returns true on success.
bool DownloadToFile(const std::string& url, const std::string& path,
                    const DownloadOptions& options = DownloadOptions());
