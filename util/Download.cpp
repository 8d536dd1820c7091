#include "util/Download.h"

#include <curl/curl.h>
#include <strings.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "base/LogThread.h"
#include "util/CurlLibrary.h"
#include "util/ReplacingFile.h"

bool InitCurlOnce() {
    // A lease for the rest of the process: the library stays loaded and set up.
    static const CCurlLease* lease = new CCurlLease();
    return static_cast<bool>(*lease);
}

namespace {

bool ApplyOptions(const CurlApi& curl, CURL* h, const DownloadTimeouts& timeouts) {
    // Without the protocol limit no transfer is made at all.
    if (curl.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https,ftp") != CURLE_OK ||
        curl.easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp") != CURLE_OK) {
        return false;
    }
    curl.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(h, CURLOPT_CONNECTTIMEOUT, timeouts.connectTimeoutSeconds);
    curl.easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, timeouts.lowSpeedBytes);
    curl.easy_setopt(h, CURLOPT_LOW_SPEED_TIME, timeouts.lowSpeedSeconds);
    return true;
}

bool SuccessfulAnswer(const CurlApi& curl, CURL* h, long* status) {
    *status = 0;
    const char* scheme = nullptr;
    curl.easy_getinfo(h, CURLINFO_SCHEME, &scheme);
    if (scheme == nullptr ||
        (strcasecmp(scheme, "http") != 0 && strcasecmp(scheme, "https") != 0)) {
        return true;
    }
    curl.easy_getinfo(h, CURLINFO_RESPONSE_CODE, status);
    return *status >= 200 && *status <= 299;
}

}  // namespace

bool ApplyDownloadOptions(void* curlEasyHandle, const DownloadTimeouts& timeouts) {
    const CCurlLease curl;
    return curl && ApplyOptions(*curl.Api(), static_cast<CURL*>(curlEasyHandle), timeouts);
}

bool IsSuccessfulAnswer(void* curlEasyHandle, long* status) {
    const CCurlLease curl;
    if (!curl) {
        *status = 0;
        return false;
    }
    return SuccessfulAnswer(*curl.Api(), static_cast<CURL*>(curlEasyHandle), status);
}

namespace {

// The address as logged: without its query, which may carry parameters of a session.
std::string LoggedUrl(const std::string& url) { return url.substr(0, url.find('?')); }

struct EasyDeleter {
    const CurlApi* curl;
    void operator()(CURL* handle) const { curl->easy_cleanup(handle); }
};

// The file being written and what the options allow it.
struct Sink {
    CReplacingFile& file;
    long long maxBytes;
    long long written = 0;
    bool tooLarge = false;
};

size_t WriteToFile(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t bytes = size * count;
    sink->written += static_cast<long long>(bytes);
    if (sink->maxBytes > 0 && sink->written > sink->maxBytes) {
        sink->tooLarge = true;
        return 0;  // ends the transfer as a failed write
    }
    return sink->file.Write(data, bytes) ? bytes : 0;
}

int PollCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* options = static_cast<const DownloadOptions*>(user);
    return options->cancel() ? 1 : 0;
}

// One transfer into file; true when it completed and, over HTTP, the answer was 2xx.
bool Transfer(const std::string& url, CReplacingFile& file, const DownloadOptions& options) {
    const CCurlLease lease;
    if (!lease) return false;
    const CurlApi& c = *lease.Api();
    std::unique_ptr<CURL, EasyDeleter> curl(c.easy_init(), EasyDeleter{&c});
    if (!curl) return false;
    CURL* h = curl.get();
    char error[CURL_ERROR_SIZE] = {};
    Sink sink{file, options.maxBytes};
    c.easy_setopt(h, CURLOPT_URL, url.c_str());
    c.easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteToFile);
    c.easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    // An announced size over the limit is refused before its body comes.
    if (options.maxBytes > 0) {
        c.easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
    }
    c.easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    if (options.cancel) {
        c.easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &PollCancel);
        c.easy_setopt(h, CURLOPT_XFERINFODATA, &options);
        c.easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    }
    if (!ApplyOptions(c, h, options)) {
        Log("DownloadToFile: the protocols cannot be limited", LOG_ERROR);
        return false;
    }
    const CURLcode code = c.easy_perform(h);
    lease.TransferEnded(h, code);
    if (sink.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        LogFormat(LOG_WARN, "DownloadToFile %s failed: larger than %lld bytes",
                  LoggedUrl(url).c_str(), options.maxBytes);
        return false;
    }
    if (code != CURLE_OK) {
        LogFormat(LOG_WARN, "DownloadToFile %s failed: %s", LoggedUrl(url).c_str(),
                  error[0] != '\0' ? error : c.easy_strerror(code));
        return false;
    }
    long status = 0;
    if (!SuccessfulAnswer(c, h, &status)) {
        LogFormat(LOG_WARN, "DownloadToFile %s failed: HTTP status %ld", LoggedUrl(url).c_str(),
                  status);
        return false;
    }
    return true;
}

}  // namespace

bool DownloadToFile(const std::string& url, const std::string& path,
                    const DownloadOptions& options) {
    if (std::filesystem::path(path).filename().empty()) return false;
    CReplacingFile file(path, ExistingMode(path, 0644));
    if (!file.IsOpen()) {
        LogFormat(LOG_WARN, "DownloadToFile cannot create a file beside %s: %s", path.c_str(),
                  std::strerror(errno));
        return false;
    }
    if (!Transfer(url, file, options)) return false;
    if (!file.Commit()) {
        LogFormat(LOG_WARN, "DownloadToFile cannot replace %s: %s", path.c_str(),
                  std::strerror(errno));
        return false;
    }
    return true;
}
