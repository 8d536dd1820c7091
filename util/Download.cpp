#include "util/Download.h"

#include <curl/curl.h>
#include <strings.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>

#include "base/LogThread.h"
#include "util/ReplacingFile.h"

bool InitCurlOnce() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ok;
}

bool ApplyDownloadOptions(void* curlEasyHandle, const DownloadTimeouts& timeouts) {
    CURL* h = static_cast<CURL*>(curlEasyHandle);
    // Without the protocol limit no transfer is made at all.
    if (curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https,ftp") != CURLE_OK ||
        curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp") != CURLE_OK) {
        return false;
    }
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, timeouts.connectTimeoutSeconds);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, timeouts.lowSpeedBytes);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, timeouts.lowSpeedSeconds);
    return true;
}

bool IsSuccessfulAnswer(void* curlEasyHandle, long* status) {
    CURL* h = static_cast<CURL*>(curlEasyHandle);
    *status = 0;
    const char* scheme = nullptr;
    curl_easy_getinfo(h, CURLINFO_SCHEME, &scheme);
    if (scheme == nullptr ||
        (strcasecmp(scheme, "http") != 0 && strcasecmp(scheme, "https") != 0)) {
        return true;
    }
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, status);
    return *status >= 200 && *status <= 299;
}

namespace {

// The address as logged: without its query, which may carry parameters of a session.
std::string LoggedUrl(const std::string& url) { return url.substr(0, url.find('?')); }

struct EasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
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
    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl) return false;
    CURL* h = curl.get();
    char error[CURL_ERROR_SIZE] = {};
    Sink sink{file, options.maxBytes};
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteToFile);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    // An announced size over the limit is refused before its body comes.
    if (options.maxBytes > 0) {
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
    }
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    if (options.cancel) {
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &PollCancel);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &options);
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    }
    if (!ApplyDownloadOptions(h, options)) {
        Log("DownloadToFile: the protocols cannot be limited", LOG_ERROR);
        return false;
    }
    const CURLcode code = curl_easy_perform(h);
    if (sink.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        LogFormat(LOG_WARN, "DownloadToFile %s failed: larger than %lld bytes",
                  LoggedUrl(url).c_str(), options.maxBytes);
        return false;
    }
    if (code != CURLE_OK) {
        LogFormat(LOG_WARN, "DownloadToFile %s failed: %s", LoggedUrl(url).c_str(),
                  error[0] != '\0' ? error : curl_easy_strerror(code));
        return false;
    }
    long status = 0;
    if (!IsSuccessfulAnswer(h, &status)) {
        LogFormat(LOG_WARN, "DownloadToFile %s failed: HTTP status %ld", LoggedUrl(url).c_str(),
                  status);
        return false;
    }
    return true;
}

}  // namespace

bool DownloadToFile(const std::string& url, const std::string& path,
                    const DownloadOptions& options) {
    InitCurlOnce();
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
