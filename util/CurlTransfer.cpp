/*
 * Makes one blocking transfer and sorts its end into done, too large or failed. CurlTransfer sets
 * up a handle, and libcurl then calls TakeBody for each piece, which counts it against the cap and
 * passes it on to the caller's function. The Sink carries the count and the too-large mark back
 * out of that callback. Only after libcurl reports success is the HTTP status looked at.
 */
#include "util/CurlTransfer.h"

#include <strings.h>

#include <memory>

namespace {

struct EasyDeleter {
    // The handle is freed through the caller's function table, so the table and the loaded library
    // must outlive it.
    const CurlApi* curl;
    void operator()(CURL* handle) const { curl->easy_cleanup(handle); }
};

// Where the body goes, and what the cap allows it.
struct Sink {
    const std::function<bool(const char*, size_t)>& body;
    long long maxBytes;
    long long written = 0;
    bool tooLarge = false;
};

size_t TakeBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t bytes = size * count;
    // Counted before the piece is handed on: with a cap of 100, pieces of 60 and 50 make 110, and
    // the second is withheld whole.
    sink->written += static_cast<long long>(bytes);
    if (sink->maxBytes > 0 && sink->written > sink->maxBytes) {
        sink->tooLarge = true;
        return 0;  // ends the transfer as a failed write
    }
    // Any count other than the one offered makes libcurl end the transfer with a write error.
    return sink->body(data, bytes) ? bytes : 0;
}

}  // namespace

bool ApplyCurlOptions(const CurlApi& curl, CURL* h, const DownloadTimeouts& timeouts) {
    // Without the protocol limit no transfer is made at all.
    if (curl.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https,ftp") != CURLE_OK ||
        curl.easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp") != CURLE_OK) {
        return false;
    }
    // Keeps libcurl from using signals for its time-outs, which would be unsound in a program with
    // several threads.
    curl.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(h, CURLOPT_CONNECTTIMEOUT, timeouts.connectTimeoutSeconds);
    curl.easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, timeouts.lowSpeedBytes);
    curl.easy_setopt(h, CURLOPT_LOW_SPEED_TIME, timeouts.lowSpeedSeconds);
    return true;
}

bool IsSuccessfulCurlAnswer(const CurlApi& curl, CURL* h, long* status) {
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

FetchOutcome CurlTransfer(const CurlApi& c, const std::string& url,
                          const DownloadTimeouts& timeouts, long long maxBytes,
                          const std::function<bool(const char*, size_t)>& body,
                          std::string* reason) {
    std::unique_ptr<CURL, EasyDeleter> curl(c.easy_init(), EasyDeleter{&c});
    if (!curl) {
        *reason = "libcurl has no handle";
        return FetchOutcome::kFailed;
    }
    CURL* h = curl.get();
    // Zeroed, so that an empty text afterwards means libcurl wrote no details and easy_strerror is
    // used instead.
    char error[CURL_ERROR_SIZE] = {};
    Sink sink{body, maxBytes};
    c.easy_setopt(h, CURLOPT_URL, url.c_str());
    c.easy_setopt(h, CURLOPT_WRITEFUNCTION, &TakeBody);
    c.easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    // An announced size over the cap is refused before its body comes.
    if (maxBytes > 0) {
        c.easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
    }
    c.easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    if (!ApplyCurlOptions(c, h, timeouts)) {
        *reason = "the protocols cannot be limited";
        return FetchOutcome::kFailed;
    }
    const CURLcode code = c.easy_perform(h);
    // Tested before the general failure, because a stop by TakeBody comes back as a plain write
    // error. No reason is set here.
    if (sink.tooLarge || code == CURLE_FILESIZE_EXCEEDED) return FetchOutcome::kTooLarge;
    if (code != CURLE_OK) {
        *reason = error[0] != '\0' ? error : c.easy_strerror(code);
        return FetchOutcome::kFailed;
    }
    long status = 0;
    // A 404 also ends as CURLE_OK, and its page has already gone to body, so on failure the caller
    // must discard what it received.
    if (!IsSuccessfulCurlAnswer(c, h, &status)) {
        *reason = "HTTP status " + std::to_string(status);
        return FetchOutcome::kFailed;
    }
    return FetchOutcome::kDone;
}
