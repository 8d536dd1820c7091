#include "util/Download.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "base/LogThread.h"
#include "platform/Process.h"
#include "util/CurlLibrary.h"
#include "util/CurlTransfer.h"
#include "util/FetchStream.h"
#include "util/ReplacingFile.h"

bool InitCurlOnce() {
    // A lease for the rest of the process: the library stays loaded and set up.
    static const CCurlLease* lease = new CCurlLease();
    return static_cast<bool>(*lease);
}

bool ApplyDownloadOptions(void* curlEasyHandle, const DownloadTimeouts& timeouts) {
    const CCurlLease curl;
    return curl && ApplyCurlOptions(*curl.Api(), static_cast<CURL*>(curlEasyHandle), timeouts);
}

bool IsSuccessfulAnswer(void* curlEasyHandle, long* status) {
    const CCurlLease curl;
    if (!curl) {
        *status = 0;
        return false;
    }
    return IsSuccessfulCurlAnswer(*curl.Api(), static_cast<CURL*>(curlEasyHandle), status);
}

std::string DownloadHelperFile() {
    const std::string program = Platform::RunningProgramFile();
    if (program.empty()) return {};
    return (std::filesystem::path(program).parent_path() /
            (std::string("LobbyFetch") + Platform::kExeSuffix))
        .string();
}

namespace {

using Clock = std::chrono::steady_clock;

// The address as logged: without its query, which may carry parameters of a session.
std::string LoggedUrl(const std::string& url) { return url.substr(0, url.find('?')); }

// One running helper and this process's end of the socket to it. Closing the socket ends the
// helper's input, and so the helper.
class CHelper {
  public:
    CHelper() = default;
    ~CHelper() {
        if (m_socket >= 0) ::close(m_socket);
    }
    CHelper(const CHelper&) = delete;
    CHelper& operator=(const CHelper&) = delete;

    bool Start() {
        const std::string program = DownloadHelperFile();
        if (program.empty()) {
            Log("DownloadToFile: the program's folder is unknown: no download helper", LOG_ERROR);
            return false;
        }
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
            LogFormat(LOG_ERROR, "DownloadToFile: no socket to a download helper: %s",
                      std::strerror(errno));
            return false;
        }
        const bool started = m_process.Start(program, {}, {}, {pair[1], pair[1]});
        ::close(pair[1]);
        if (!started) {
            ::close(pair[0]);
            return false;
        }
        m_socket = pair[0];
        return true;
    }
    // The whole line; false when the helper is gone.
    bool Send(const std::string& line) const {
        for (size_t at = 0; at < line.size();) {
            const ssize_t sent = ::send(m_socket, line.data() + at, line.size() - at, MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR) continue;
            if (sent <= 0) return false;
            at += static_cast<size_t>(sent);
        }
        return true;
    }
    // Ends it in the middle of a transfer.
    void Kill() { m_process.Kill(); }
    int Socket() const { return m_socket; }

  private:
    Platform::CProcess m_process;  // reaped when it ends
    int m_socket = -1;
};

struct Helpers {
    std::mutex lock;
    int leases = 0;
    std::vector<std::unique_ptr<CHelper>> idle;  // kept for the leases' downloads
};

Helpers& TheHelpers() {
    static Helpers* helpers = new Helpers();  // never destroyed: a lease may end at exit
    return *helpers;
}

std::unique_ptr<CHelper> StartHelper() {
    auto helper = std::make_unique<CHelper>();
    if (!helper->Start()) return nullptr;
    return helper;
}

// An idle helper, else a new one; *fresh tells which.
std::unique_ptr<CHelper> TakeHelper(bool* fresh) {
    Helpers& helpers = TheHelpers();
    {
        std::lock_guard<std::mutex> guard(helpers.lock);
        if (!helpers.idle.empty()) {
            std::unique_ptr<CHelper> helper = std::move(helpers.idle.back());
            helpers.idle.pop_back();
            *fresh = false;
            return helper;
        }
    }
    *fresh = true;
    return StartHelper();
}

// A helper that answered its download whole: kept while a lease lives, else ended.
void GiveBack(std::unique_ptr<CHelper> helper) {
    Helpers& helpers = TheHelpers();
    std::unique_ptr<CHelper> ending;  // closed outside the lock
    std::lock_guard<std::mutex> guard(helpers.lock);
    if (helpers.leases > 0) {
        helpers.idle.push_back(std::move(helper));
    } else {
        ending = std::move(helper);
    }
}

bool Cancelled(const DownloadOptions& options) { return options.cancel && options.cancel(); }

// How one download on a helper went.
enum class Run {
    kDone,
    kFailed,   // told and logged; the helper may serve again
    kGivenUp,  // logged; the helper was ended
    kNotSent,  // the helper was gone before it had the request
};

// Sends the request line to the helper and writes the answer's body into file.
Run RunOn(CHelper& helper, const std::string& line, const std::string& url, CReplacingFile& file,
          const DownloadOptions& options) {
    if (!helper.Send(line)) return Run::kNotSent;
    const std::string logged = LoggedUrl(url);
    const auto giveUp = [&](const char* why) {
        helper.Kill();
        LogFormat(LOG_WARN, "DownloadToFile %s failed: %s", logged.c_str(), why);
        return Run::kGivenUp;
    };
    // The helper's own time-outs end a transfer that stalls: a helper silent for longer hangs.
    const auto silence =
        std::chrono::seconds(options.connectTimeoutSeconds + options.lowSpeedSeconds + 30);
    Clock::time_point heard = Clock::now();
    CFetchRecordReader reader;
    CFetchRecordReader::Record record;
    long long written = 0;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        while (reader.Next(&record)) {
            if (record.type == kFetchBody) {
                written += static_cast<long long>(record.payload.size());
                if (options.maxBytes > 0 && written > options.maxBytes) {
                    helper.Kill();
                    LogFormat(LOG_WARN, "DownloadToFile %s failed: larger than %lld bytes",
                              logged.c_str(), options.maxBytes);
                    return Run::kGivenUp;
                }
                if (!file.Write(record.payload.data(), record.payload.size())) {
                    return giveUp("the file cannot be written");
                }
                if (Cancelled(options)) return giveUp("given up");
                continue;
            }
            FetchOutcome outcome = FetchOutcome::kFailed;
            std::string reason;
            if (!CFetchRecordReader::ReadEnd(record, &outcome, &reason)) {
                return giveUp("the download helper's answer is broken");
            }
            if (outcome == FetchOutcome::kDone) return Run::kDone;
            if (outcome == FetchOutcome::kTooLarge) {
                LogFormat(LOG_WARN, "DownloadToFile %s failed: larger than %lld bytes",
                          logged.c_str(), options.maxBytes);
            } else {
                LogFormat(LOG_WARN, "DownloadToFile %s failed: %s", logged.c_str(), reason.c_str());
            }
            return Run::kFailed;
        }
        if (reader.Broken()) return giveUp("the download helper's answer is broken");
        if (Cancelled(options)) return giveUp("given up");
        pollfd ready{helper.Socket(), POLLIN, 0};
        const int polled = ::poll(&ready, 1, 100);
        if (polled < 0 && errno != EINTR) return giveUp("the download helper cannot be heard");
        if (polled <= 0) {
            if (Clock::now() - heard > silence) return giveUp("the download helper is silent");
            continue;
        }
        const ssize_t got = ::recv(helper.Socket(), buffer.data(), buffer.size(), 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return giveUp("the download helper ended");
        heard = Clock::now();
        reader.Feed(buffer.data(), static_cast<size_t>(got));
    }
}

}  // namespace

CDownloadLease::CDownloadLease() {
    Helpers& helpers = TheHelpers();
    bool first = false;
    {
        std::lock_guard<std::mutex> guard(helpers.lock);
        first = ++helpers.leases == 1 && helpers.idle.empty();
    }
    // Started now, it loads its libraries while the caller gets ready for its first download.
    if (!first) return;
    if (std::unique_ptr<CHelper> helper = StartHelper()) GiveBack(std::move(helper));
}

CDownloadLease::~CDownloadLease() {
    Helpers& helpers = TheHelpers();
    std::vector<std::unique_ptr<CHelper>> ending;  // closed outside the lock
    std::lock_guard<std::mutex> guard(helpers.lock);
    if (--helpers.leases == 0) ending.swap(helpers.idle);
}

bool DownloadToFile(const std::string& url, const std::string& path,
                    const DownloadOptions& options) {
    if (std::filesystem::path(path).filename().empty()) return false;
    const std::string line = FetchRequestLine(
        FetchRequest{options.connectTimeoutSeconds, options.lowSpeedBytes, options.lowSpeedSeconds,
                     options.maxBytes > 0 ? options.maxBytes : 0, url});
    if (line.empty()) {
        LogFormat(LOG_WARN, "DownloadToFile %s failed: no address", LoggedUrl(url).c_str());
        return false;
    }
    if (Cancelled(options)) return false;
    CReplacingFile file(path, ExistingMode(path, 0644));
    if (!file.IsOpen()) {
        LogFormat(LOG_WARN, "DownloadToFile cannot create a file beside %s: %s", path.c_str(),
                  std::strerror(errno));
        return false;
    }
    bool fresh = false;
    std::unique_ptr<CHelper> helper = TakeHelper(&fresh);
    if (!helper) return false;
    Run run = RunOn(*helper, line, url, file, options);
    // A kept helper that ended meanwhile: once more on a new one.
    if (run == Run::kNotSent && !fresh) {
        helper = StartHelper();
        if (!helper) return false;
        run = RunOn(*helper, line, url, file, options);
    }
    if (run == Run::kNotSent) {
        LogFormat(LOG_WARN, "DownloadToFile %s failed: the download helper ended",
                  LoggedUrl(url).c_str());
        return false;
    }
    if (run == Run::kDone || run == Run::kFailed) GiveBack(std::move(helper));
    if (run != Run::kDone) return false;
    if (!file.Commit()) {
        LogFormat(LOG_WARN, "DownloadToFile cannot replace %s: %s", path.c_str(),
                  std::strerror(errno));
        return false;
    }
    return true;
}
