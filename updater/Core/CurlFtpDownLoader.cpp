/*
 * Fetches one file at a time for an update task, trying the download servers in turn until one
 * delivers it or none is left. DownloadFile runs the loop and m_curl steers it: a null handle
 * makes it take the next server and call Init, a live one stays with the current server.
 * TryCurrentServer joins the address, prepares the folder and the temporary file, lets libcurl
 * call WriteToFile and OnProgress during the transfer, and then decides between done, failed and
 * next server. The progress totals live in m_progress, apart from the handle, so they survive a
 * change of server.
 */
#include "updater/Core/CurlFtpDownLoader.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <thread>

#include "updater/Core/FilePath.h"
#include "updater/Core/Logger.h"
#include "updater/Core/Parser.h"
#include "updater/Core/UpdateTask.h"
#include "util/CodePage.h"
#include "util/Download.h"
#include "util/ReplacingFile.h"

namespace {

constexpr const char* kSource = ".\\Core\\CurlFtpDownLoader";
// With m_retryPause at its default of 100 ms, ten attempts have nine pauses between them, so
// MakeFolder gives up after about 0.9 seconds plus the time of the attempts.
constexpr int kFolderAttempts = 10;

using Refreshkit::kLogError;
using Refreshkit::kLogInfo;
using Refreshkit::kLogWarning;
using Refreshkit::LogLine;

// Where a transfer's body goes, and the most it may hold.
struct BodySink {
    CReplacingFile* file;
    int64_t limit;
    // Tells a body cut off at the limit from a write to disk that failed; libcurl reports
    // CURLE_WRITE_ERROR for both.
    bool overLimit = false;
};

// A result smaller than the block makes libcurl end the transfer, so 0 serves for a body over the
// limit and for a failed Write. A body of exactly limit bytes passes: with a limit of 1000 and 900
// bytes held, a block of 100 is written and one of 101 is refused whole.
size_t WriteToFile(char* bytes, size_t size, size_t count, void* context) {
    BodySink& sink = *static_cast<BodySink*>(context);
    const size_t total = size * count;
    // A body beyond what it can be ends the transfer, however long the server would go on.
    if (sink.file->Size() + static_cast<int64_t>(total) > sink.limit) {
        sink.overLimit = true;
        return 0;
    }
    return sink.file->Write(bytes, total) ? total : 0;
}

// Has the exact callback type that libcurl expects, in curl_off_t, and hands over to OnProgress,
// which is declared with int64_t.
int XferInfo(void* context, curl_off_t expected, curl_off_t received, curl_off_t upTotal,
             curl_off_t upNow) {
    return CurlFtpDownLoader::OnProgress(context, expected, received, upTotal, upNow);
}

// Names on the server are GBK, as the list gives them; bytes outside the unreserved set (and '/')
// are percent-encoded.
std::string EncodePath(const std::string& utf8) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The bytes must be unsigned: as a signed char, a byte from 0x80 up would be negative and c >>
    // 4 would index before kHex. The GBK bytes D6 D0 become "%D6%D0" and a blank becomes "%20".
    // '?', '#' and '%' are encoded too, so a name that holds them stays part of the path.
    for (unsigned char c : Utf8ToAnsi(utf8)) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                           c == '/';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// A part of a URL, or "" when it has none.
std::string UrlPart(CURLU* url, CURLUPart part) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr) return {};
    std::string out = text;
    // The text was allocated by libcurl and has to go back through curl_free, after the copy is
    // made.
    curl_free(text);
    return out;
}

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using Url = std::unique_ptr<CURLU, UrlDeleter>;

}  // namespace

bool CurlFtpDownLoader::IsDownloadServer(const std::string& server) {
    Url url(curl_url());
    // No flag asks libcurl to guess or default a scheme, so an address without one is refused
    // here.
    if (!url || curl_url_set(url.get(), CURLUPART_URL, server.c_str(), 0) != CURLUE_OK) {
        return false;
    }
    const std::string scheme = UrlPart(url.get(), CURLUPART_SCHEME);
    return scheme == "http" || scheme == "https" || scheme == "ftp";
}

DownloadUrl::Result CurlFtpDownLoader::JoinUrl(const std::string& server, const std::string& remote,
                                               DownloadUrl& out) {
    out = DownloadUrl();
    std::string base = server;
    if (base.empty() || base.back() != '/') base += '/';
    Url joined(curl_url());
    // The remote path is relative to the server's address.
    if (!joined || curl_url_set(joined.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK ||
        curl_url_set(joined.get(), CURLUPART_URL, EncodePath(remote).c_str(), 0) != CURLUE_OK) {
        return DownloadUrl::kNotJoined;
    }
    out.url = UrlPart(joined.get(), CURLUPART_URL);
    out.host = UrlPart(joined.get(), CURLUPART_HOST);
    out.path = UrlPart(joined.get(), CURLUPART_PATH);
    if (out.url.empty() || out.host.empty()) return DownloadUrl::kNotSplit;
    if (out.path.empty()) return DownloadUrl::kNoPath;
    return DownloadUrl::kOk;
}

CurlFtpDownLoader::CurlFtpDownLoader(UpdateTask* task)
    : DownLoader(task), m_progress(std::make_unique<DownloadProgressContext>()) {}

CurlFtpDownLoader::~CurlFtpDownLoader() {
    m_progress.reset();
    if (m_curl != nullptr) curl_easy_cleanup(static_cast<CURL*>(m_curl));
}

int CurlFtpDownLoader::Init(const std::string&) {
    // A second Init replaces the handle instead of leaking the first.
    if (m_curl != nullptr) Cleanup();
    if (!InitCurlOnce()) {
        LogLine(kSource, 113, kLogError) << "初始化cUrl库出错在调用curl_global_init";
        return 0;
    }
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        LogLine(kSource, 119, kLogError) << "初始化cUrl库出错调用curl_easy_init";
        return 0;
    }
    if (!ApplyDownloadOptions(curl, m_timeouts)) {
        LogLine(kSource, __LINE__, kLogError) << "初始化cUrl库出错: 无法限定协议";
        // m_curl does not hold the handle yet, so Cleanup would not find it and it is released
        // here.
        curl_easy_cleanup(curl);
        return 0;
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteToFile);
    // Set only once the handle is fully configured, because IsReady and DownloadFile take a
    // non-null m_curl as ready for a transfer.
    m_curl = curl;
    return 1;
}

void CurlFtpDownLoader::Cleanup() {
    if (m_curl == nullptr) return;
    // libcurl may still call the progress function while it closes connections in
    // curl_easy_cleanup, so it is switched off first.
    curl_easy_setopt(static_cast<CURL*>(m_curl), CURLOPT_NOPROGRESS, 1L);
    curl_easy_cleanup(static_cast<CURL*>(m_curl));
    m_curl = nullptr;
}

bool CurlFtpDownLoader::MakeFolder(const std::string& folder) {
    for (int attempt = 0; attempt < kFolderAttempts; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(m_retryPause);
        if (CreateDirectoryPath(folder)) return true;
    }
    return false;
}

// Returns 1 once the file has its own name, else 0. The loop ends on success, on a failure that
// another server is not tried for, or when NextServer returns an empty string. Some failures, such
// as a folder that cannot be created, leave the handle alive, and the next call then goes on with
// the same server.
int CurlFtpDownLoader::DownloadFile(const std::string& remote, const std::string& local,
                                    UpdateFileEntry* entry) {
    m_errorDetail.clear();
    for (;;) {
        if (m_curl == nullptr) {
            const std::string server = m_servers->NextServer();
            if (server.empty()) {
                m_task->PostEvent(TASKEVT_ERROR, "更新服务器连接出错! \n(" + m_errorDetail + ")");
                return 0;
            }
            if (!IsDownloadServer(server)) {
                LogLine(kSource, __LINE__, kLogWarning) << "不支持的更新服务器地址: " << server;
                continue;
            }
            // A failed Init leaves m_curl null, so the next pass moves on to another server.
            if (!Init(server)) continue;
        }
        try {
            switch (TryCurrentServer(remote, local, entry)) {
                case Attempt::kDone:
                    return 1;
                case Attempt::kFailed:
                    return 0;
                case Attempt::kNextServer:
                    // Dropping the handle is what makes the next pass ask for another server;
                    // without it the same one would be tried again.
                    Cleanup();
                    break;
            }
        } catch (const std::exception& e) {
            LogLine(kSource, 268, kLogWarning)
                << "文件下载异常,尝试重连下载服务器" << e.what() << " " << remote;
            // An exception counts as a failed server, but m_errorDetail keeps what an earlier
            // attempt left in it.
            Cleanup();
        }
    }
}

CurlFtpDownLoader::Attempt CurlFtpDownLoader::TryCurrentServer(const std::string& remote,
                                                               const std::string& local,
                                                               UpdateFileEntry* entry) {
    CURL* curl = static_cast<CURL*>(m_curl);
    std::string base = m_servers->CurrentServer();
    if (base.empty() || base.back() != '/') base += '/';
    DownloadUrl address;
    const DownloadUrl::Result joined = JoinUrl(base, remote, address);
    if (joined == DownloadUrl::kNotJoined) {
        LogLine(kSource, 155, kLogWarning)
            << "自动更新文件地址解析出错(" << base << "," << remote << ")";
        m_task->PostEvent(TASKEVT_ERROR, "自动更新文件地址解析出错 (" + base + "," + remote + ")");
        return Attempt::kFailed;
    }

    const std::string folder = GetFolderPart(local);
    // A local name without a folder part needs no folder, and an existing folder skips the
    // attempts and their pauses.
    if (!folder.empty() && !FolderExists(folder) && !MakeFolder(folder)) {
        LogLine(kSource, 172, kLogError) << "无法创建本地目录" << folder;
        m_task->PostEvent(TASKEVT_ERROR, "无法创建本地目录 (" + folder + ")");
        return Attempt::kFailed;
    }

    if (joined == DownloadUrl::kNotSplit) {
        LogLine(kSource, 192, kLogError) << "自动更新文件地址解析出错" << address.url;
        m_task->PostEvent(TASKEVT_ERROR, "自动更新文件地址解析出错 (" + address.url + ")");
        return Attempt::kFailed;
    }
    if (joined == DownloadUrl::kNoPath) {
        LogLine(kSource, 199, kLogError) << "自动更新文件地址空" << address.url;
        m_task->PostEvent(TASKEVT_ERROR, "自动更新文件地址空（" + address.url + ")");
        return Attempt::kFailed;
    }
    const std::string& url = address.url;
    const std::string& host = address.host;

    CReplacingFile file(local, ExistingMode(local, 0644), CReplacingFile::Digest::kMd5);
    if (!file.IsOpen()) {
        LogLine(kSource, 215, kLogError) << "打开本地文件出错" << local;
        m_task->PostEvent(TASKEVT_ERROR, "打开本地文件出错!(" + local + ")");
        Cleanup();
        return Attempt::kFailed;
    }

    DownloadProgressContext& progress = *m_progress;
    progress.entry = entry;
    progress.task = m_task;
    progress.speed = &m_speed;
    progress.lastReport = &m_lastReport;
    progress.received = &m_received;
    progress.interval = 500;
    // libcurl counts received bytes from 0 for each transfer, so seen restarts with it, while
    // total runs on.
    progress.seen = 0;
    // The clock starts again as long as no byte has been counted, so time spent on servers that
    // sent nothing does not lower the speed.
    if (progress.total == 0) progress.startTick = NowMs();

    // An archive is the listed size; a list is never more than a list may hold.
    BodySink sink{&file, entry != nullptr ? std::max<int64_t>(entry->zipSize, 0)
                                          : static_cast<int64_t>(Parser::kMaxListBytes)};
    // These options are set for each transfer because the handle is reused and sink is a local:
    // its address is valid only until this call returns. CURLOPT_MAXFILESIZE_LARGE stops a body
    // whose announced size is too big, and WriteToFile stops one with no announced size. A limit
    // of 0 switches the libcurl check off, and WriteToFile then refuses the first byte.
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sink.limit));
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &XferInfo);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &progress);
    const CURLcode code = curl_easy_perform(curl);

    std::string failure;
    long status = 0;
    const bool tooBig = sink.overLimit || code == CURLE_FILESIZE_EXCEEDED;
    // An oversized list ends the download at once, whereas an oversized archive goes on to the
    // next server.
    if (tooBig && entry == nullptr) {
        LogLine(kSource, __LINE__, kLogError)
            << "列表文件过大: 服务器:" << host << " 文件:" << remote;
        file.Discard();
        m_task->PostEvent(TASKEVT_ERROR, Parser::kListNotLoaded);
        Cleanup();
        return Attempt::kFailed;
    }
    if (tooBig) {
        failure = "大小或MD5与列表不符";
    } else if (code != CURLE_OK) {
        failure = curl_easy_strerror(code);
    } else if (!IsSuccessfulAnswer(curl, &status)) {
        failure = "HTTP " + std::to_string(status);
    } else if (entry != nullptr && (file.Size() != entry->zipSize || file.Md5() != entry->zipMd5)) {
        // A damaged or foreign archive never takes the archive's name.
        failure = "大小或MD5与列表不符";
    }
    if (failure.empty()) {
        // Not flushed: an archive is checked by its size and MD5 before anything takes it, so
        // one that a crash left damaged is fetched again.
        if (file.Close(false) && file.Rename()) return Attempt::kDone;
        // The body arrived complete, so this failure is a local one and no other server is tried.
        LogLine(kSource, __LINE__, kLogError) << "打开本地文件出错" << local;
        m_task->PostEvent(TASKEVT_ERROR, "打开本地文件出错!(" + local + ")");
        Cleanup();
        return Attempt::kFailed;
    }
    LogLine(kSource, 253, kLogError)
        << "libCurl 下载出错:" << failure << " 服务器:" << host << " 文件:" << remote;
    file.Discard();
    // OnProgress has already posted TASKEVT_CANCELLED when it aborted the transfer, so no event is
    // posted here and no other server is tried.
    if (code == CURLE_ABORTED_BY_CALLBACK) {
        LogLine(kSource, 256, kLogInfo) << "任务被强制取消" << failure;
        Cleanup();
        return Attempt::kFailed;
    }
    // Shown in the error event of DownloadFile if no server is left.
    m_errorDetail = remote;
    return Attempt::kNextServer;
}

int CurlFtpDownLoader::OnProgress(void* context, int64_t expected, int64_t received, int64_t,
                                  int64_t) {
    DownloadProgressContext& c = *static_cast<DownloadProgressContext*>(context);
    const int64_t now = received;
    // Without a known size (expected is 0) nothing is counted or reported; calls that bring no new
    // bytes are skipped as well.
    if (now != c.seen && expected > 0 && received > 0) {
        const int64_t delta = now - c.seen;
        c.seen = now;
        // Bytes of a failed attempt stay in both sums, so a file fetched again from another server
        // counts twice.
        c.total += delta;
        *c.received += delta;
        const int64_t tick = NowMs();
        if (tick - *c.lastReport >= c.interval) {
            *c.lastReport = tick;
            // The speed is the average since startTick over all transfers, in bytes per second,
            // rounded: 3,000,000 bytes in 2000 ms give 1,500,000.
            const int64_t elapsed = tick - c.startTick;
            // Within the first millisecond there is no time to divide by: the speed stays.
            if (elapsed > 0) {
                *c.speed = static_cast<int>(
                    static_cast<double>(c.total) / static_cast<double>(elapsed) * 1000.0 + 0.5);
            }
            if (c.entry != nullptr) {
                c.task->PostEvent(TASKEVT_SPEED, c.entry->name, *c.speed, now, c.entry->zipSize);
            }
        }
        // Posted for each change in the byte count, not only once per interval, with the speed
        // last worked out.
        if (c.entry != nullptr) {
            c.task->PostEvent(TASKEVT_FILE_PROGRESS, c.entry->name, *c.speed, now,
                              c.entry->zipSize);
        }
    }
    // Checked on every call, so that a stalled transfer ends on cancel too.
    if (c.task->IsCancelled()) {
        c.task->PostEvent(TASKEVT_CANCELLED, "任务被终止!");
        // libcurl turns a non-zero result into CURLE_ABORTED_BY_CALLBACK, by which
        // TryCurrentServer tells a cancel from a failed server.
        return 1;
    }
    return 0;
}
