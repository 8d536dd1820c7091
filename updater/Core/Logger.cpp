/*
 * Builds log lines and writes them out on the thread that ends them, under process-wide settings
 * that a mutex guards. A LogLine puts its prefix into a stream when made, gathers what is streamed
 * into it, and in its destructor goes through Flush, which checks the minimum level, picks the
 * destination and opens the file if need be. LogInit only closes the old descriptor and records
 * the new choice, so a path that cannot be opened shows at the first line, not at the call. A
 * fatal line also shows its text to the user and ends the process.
 */
#include "updater/Core/Logger.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/ProgramDir.h"
#include "platform/CrashHandler.h"
#include "platform/Process.h"
#include "updater/Core/FilePath.h"
#include "updater/Core/IniFile.h"
#include "util/CodePage.h"

namespace Refreshkit {

namespace {

constexpr std::size_t kMaxPath = 259;

struct Settings {
    std::mutex lock;  // the file, the settings, and the order of lines
    // Atomic because Flush reads it before taking the lock, so a line below the minimum costs
    // neither the conversion nor the wait.
    std::atomic<int> minLevel{kLogInfo};
    LogPrefixItems items;
    int destination = kLogToFile;
    int lockMode = 1;
    // Empty until LogInit names a file; readers then fall back to DefaultPath.
    std::string path;
    // -1 means not open. A failed open leaves it so, and the next line tries again.
    int fd = -1;
};

Settings& Global() {
    static Settings* settings = new Settings;  // lives to the end: other threads may still log
    return *settings;
}

std::string DefaultPath() { return Base::ProgramDir("REFRESHKIT_HOME") + "debug.log"; }

// A relative path is taken below the program directory.
std::string FullPath(const std::string& path) {
    if (path.empty()) return DefaultPath();
    std::string native = path;
    for (char& c : native) {
        if (c == '\\') c = '/';
    }
    // Tested after the slashes are turned, so "\logs\a.log" counts as absolute too, while
    // "logs\a.log" becomes "logs/a.log" below the program directory.
    if (native[0] == '/') return native;
    return Base::ProgramDir("REFRESHKIT_HOME") + native;
}

std::atomic<bool (*)(const std::string&)> g_fatalHook{nullptr};

// Runs "<program folder>Notavox" with the text as its argument, as the platform starts every
// program (none of this process's descriptors, the start environment), and waits for it; the
// user interface's message (when it shows one) or standard error when it cannot be started.
void ShowFatalMessage(const std::string& text) {
    const std::string program = Base::ProgramDir("REFRESHKIT_HOME") + "Notavox";
    Platform::CProcess notavox;
    if (program.size() <= kMaxPath && access(program.c_str(), X_OK) == 0 &&
        notavox.Start(program, {text})) {
        // No upper limit: the process stays until the started program has ended.
        while (!notavox.WaitForExit(1000)) {
        }
        return;
    }
    // Loaded once, so a hook changed by another thread cannot turn null between the test and the
    // call.
    if (bool (*hook)(const std::string&) = g_fatalHook.load(); hook != nullptr && hook(text)) {
        return;
    }
    std::fprintf(stderr, "Fatal error: %s", text.c_str());
}

// The open file, opened at the first line (Global().lock held).
int OpenLogFile(Settings& s) {
    if (s.fd >= 0) return s.fd;
    const std::string path = s.path.empty() ? DefaultPath() : s.path;
    // O_APPEND puts each write at the current end of the file, even when another process has added
    // to it since.
    s.fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    return s.fd;
}

}  // namespace

const char* LogLevelName(int level) {
    switch (level) {
        case kLogInfo:
            return "INFO";
        case kLogWarning:
            return "WARNING";
        case kLogError:
            return "ERROR";
        case kLogFatal:
            return "FATAL";
        default:
            return "UNKNOWN";
    }
}

void LogInit(const std::string& path, int destination, int lockMode, bool keepOldFile) {
    Settings& s = Global();
    std::lock_guard<std::mutex> guard(s.lock);
    // Without this OpenLogFile would go on returning the old descriptor and the new path would
    // never be used.
    if (s.fd >= 0) {
        close(s.fd);
        s.fd = -1;
    }
    s.lockMode = lockMode;
    s.destination = destination;
    // Leaves the stored path as it was, so LogFilePath still reports the earlier one.
    if (destination == kLogToDebugger) return;
    s.path = FullPath(path.substr(0, kMaxPath));
    if (!keepOldFile) unlink(s.path.c_str());
}

void SetMinLogLevel(int level) { Global().minLevel.store(level); }

void SetFatalMessageHook(bool (*hook)(const std::string& text)) { g_fatalHook.store(hook); }

void SetLogItems(bool processId, bool threadId, bool timeStamp, bool tickCount) {
    Settings& s = Global();
    std::lock_guard<std::mutex> guard(s.lock);
    // Applies to lines begun after this; a line already begun has its prefix.
    s.items = {processId, threadId, timeStamp, tickCount};
}

std::string LogFilePath() {
    Settings& s = Global();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.path.empty() ? DefaultPath() : s.path;
}

int ConfiguredLogLevel() {
    CIniFile config(MakeProgramPath("Config.ini"));
    // 2 is kLogError, so a missing file gives the same level as a missing key.
    if (!config.Load()) return 2;
    return config.GetValueI("DEBUG", "Level", 2);
}

void StartRefreshkitLog(int minLevel) {
    LogInit("refreshkit.log", kLogToFile, 1, false);
    SetLogItems(true, true, true, true);
    SetMinLogLevel(minLevel);
}

std::string FormatLogPrefix(const LogPrefixItems& items, long processId, long threadId,
                            const std::tm& t, uint32_t tick, int level, std::string_view sourceFile,
                            int line) {
    std::string out = "[";
    char part[64];
    if (items.processId) {
        std::snprintf(part, sizeof part, "%ld:", processId);
        out += part;
    }
    if (items.threadId) {
        std::snprintf(part, sizeof part, "%ld:", threadId);
        out += part;
    }
    if (items.timeStamp) {
        std::snprintf(part, sizeof part, "%02d%02d/%02d%02d%02d:", t.tm_mon + 1, t.tm_mday,
                      t.tm_hour, t.tm_min, t.tm_sec);
        out += part;
    }
    if (items.tickCount) {
        std::snprintf(part, sizeof part, "%u:", tick);
        out += part;
    }
    const std::size_t cut = sourceFile.find_last_of("\\/");
    if (cut != std::string_view::npos) sourceFile.remove_prefix(cut + 1);
    out += LogLevelName(level);
    out += ":";
    out += sourceFile;
    std::snprintf(part, sizeof part, "(%d)] ", line);
    out += part;
    return out;
}

LogLine::LogLine(const char* sourceFile, int line, int level) : m_level(level) {
    WritePrefix(sourceFile, line);
}

LogLine::LogLine(const char* sourceFile, int line) : LogLine(sourceFile, line, kLogInfo) {}

LogLine::~LogLine() { Flush(); }

void LogLine::WritePrefix(const char* sourceFile, int line) {
    LogPrefixItems items;
    {
        // Copied under the lock and formatted outside it. Time and tick belong to the line's
        // start, so lines that overlap can stand in the file with ticks out of order.
        Settings& s = Global();
        std::lock_guard<std::mutex> guard(s.lock);
        items = s.items;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    timespec boot{};
    clock_gettime(CLOCK_MONOTONIC, &boot);
    // Milliseconds cut to 32 bits: 5 s and 250000000 ns give 5250, and the count wraps after about
    // 49.7 days.
    const auto tick = static_cast<uint32_t>(boot.tv_sec * 1000 + boot.tv_nsec / 1000000);
    m_stream << FormatLogPrefix(items, static_cast<long>(getpid()),
                                static_cast<long>(syscall(SYS_gettid)), local, tick, m_level,
                                sourceFile != nullptr ? sourceFile : "", line);
}

void LogLine::Flush() {
    Settings& s = Global();
    const std::string text = m_stream.str() + "\r\n";
    if (m_level >= s.minLevel.load()) {
        // The file is GBK as every file of the system; a terminal reads UTF-8.
        const std::string gbk = Utf8ToAnsi(text);
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.destination != kLogToFile) {
            (void)!write(STDERR_FILENO, text.data(), text.size());
        }
        if (s.destination != kLogToDebugger) {
            const int fd = OpenLogFile(s);
            if (fd >= 0) {
                // Lock mode 0 orders other processes too; the mutex orders this one's threads.
                if (s.lockMode == 0) flock(fd, LOCK_EX);
                (void)!write(fd, gbk.data(), gbk.size());
                if (s.lockMode == 0) flock(fd, LOCK_UN);
            }
        }
    }
    // Outside the level test: a fatal line ends the program even when the minimum kept it from
    // being written. The lock is free again here, so a hook may log. Under a debugger the process
    // traps, and if resumed carries on after the log statement.
    if (m_level == kLogFatal) {
        if (Platform::DebuggerAttached()) {
            raise(SIGTRAP);
            return;
        }
        ShowFatalMessage(text);
        // Skips static destructors and atexit handlers, which other threads still running could
        // collide with.
        std::_Exit(1);
    }
}

}  // namespace Refreshkit
