// LobbyFetch: the program's downloads, made in a process of their own. libcurl pulls in TLS
// libraries that stay loaded once they were (they cannot be unloaded), so a program that
// downloaded once would hold them to its end; here they go with this process. It reads requests
// on its standard input and answers each on its standard output (util/FetchStream.h), one at a
// time, and ends at the end of its input. It links only libcurl and the C++ library, so that it
// starts in a few milliseconds.
#include <curl/curl.h>
#include <errno.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "util/CurlTransfer.h"
#include "util/FetchStream.h"

namespace {

bool WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t wrote = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(wrote));
    }
    return true;
}

// The next line of the standard input, without its '\n'; false at its end.
bool ReadLine(std::string& pending, std::string* line) {
    for (;;) {
        const size_t end = pending.find('\n');
        if (end != std::string::npos) {
            line->assign(pending, 0, end);
            pending.erase(0, end + 1);
            return true;
        }
        // A request is a line of a few hundred bytes: more without an end is no request.
        if (pending.size() > 64 * 1024) return false;
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        pending.append(buffer, static_cast<size_t>(got));
    }
}

const CurlApi kCurl{&curl_global_init,  &curl_global_cleanup, &curl_easy_init,
                    &curl_easy_setopt,  &curl_easy_perform,   &curl_easy_getinfo,
                    &curl_easy_cleanup, &curl_easy_strerror};

}  // namespace

int main() {
    const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    std::string pending, line;
    while (ReadLine(pending, &line)) {
        FetchRequest request;
        if (!ParseFetchRequest(line, &request)) {
            if (!WriteAll(FetchEndRecord(FetchOutcome::kFailed, "no request"))) return 1;
            continue;
        }
        if (!ready) {
            if (!WriteAll(FetchEndRecord(FetchOutcome::kFailed, "libcurl cannot be set up"))) {
                return 1;
            }
            continue;
        }
        DownloadTimeouts timeouts;
        timeouts.connectTimeoutSeconds = request.connectTimeoutSeconds;
        timeouts.lowSpeedBytes = request.lowSpeedBytes;
        timeouts.lowSpeedSeconds = request.lowSpeedSeconds;
        bool told = true;  // whether the other side still takes what is written
        std::string reason;
        const FetchOutcome outcome = CurlTransfer(
            kCurl, request.url, timeouts, request.maxBytes,
            [&told](const char* data, size_t size) {
                for (size_t at = 0; told && at < size; at += kFetchMaxPayload) {
                    const size_t piece = std::min(size - at, kFetchMaxPayload);
                    told = WriteAll(FetchRecord(kFetchBody, std::string_view(data + at, piece)));
                }
                return told;
            },
            &reason);
        if (!told || !WriteAll(FetchEndRecord(outcome, reason))) return 1;
    }
    return 0;
}
