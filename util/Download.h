// One-call file download over libcurl (http, https and ftp only). Blocks the calling thread for
// the whole transfer; any thread, no shared state besides libcurl's one-time global set-up.
#pragma once

#include <string>

struct DownloadOptions {
    long connectTimeoutSeconds = 10;
    // The transfer is given up when it moves fewer than lowSpeedBytes bytes per second for
    // lowSpeedSeconds seconds in a row (a stalled server).
    long lowSpeedBytes = 1;
    long lowSpeedSeconds = 15;
};

// Fetches url into the file at path. The body goes to a temporary file in the same folder,
// which replaces path only when the transfer is complete, so a failed download leaves the
// previous file as it was. An HTTP answer other than 2xx is a failure. Returns true on success.
bool DownloadToFile(const std::string& url, const std::string& path,
                    const DownloadOptions& options = DownloadOptions());
