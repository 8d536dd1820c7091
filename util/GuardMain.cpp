/*
 * Runs the application's main work with a crash handler installed and writes a dump file when it
 * crashes. The folder paths are built beforehand into fixed arrays, where strings and logging may
 * still be used. The crash path then goes from OnCrash through OnException and WriteDump to
 * DumpMiniDump, working from those arrays and stack buffers, because allocating or locking inside
 * a signal handler could hang the dying process.
 */
#include "util/GuardMain.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "base/LogThread.h"
#include "platform/SafeFormat.h"
#include "util/Path.h"

CGuardMain::~CGuardMain() = default;

void CGuardMain::SetDumpDir(const std::string& dir) {
    m_dumpDir = dir;
    UpdateFolder();
}

void CGuardMain::SetSubDir(const std::string& dir) {
    m_subDir = dir;
    UpdateFolder();
}

void CGuardMain::UpdateFolder() {
    const std::string parent = JoinPath(GetExeDir(), m_dumpDir);
    std::string folder = JoinPath(parent, m_subDir);
    // DumpFileName puts its own '/' after the folder; the size check keeps a bare "/" intact.
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // The longest name a dump can get ("/65535.12.31_23.59.59.dmp") must still fit the path.
    constexpr std::size_t kLongestName = 26;
    if (folder.size() + kLongestName >= sizeof m_folder) {
        // An empty m_folder is the mark by which OnException skips the dump and Execute tries
        // UpdateFolder once more.
        m_parent[0] = '\0';
        m_folder[0] = '\0';
        static std::atomic<bool> logged{false};
        if (!logged.exchange(true)) {
            LogFormat(LOG_ERROR,
                      "CGuardMain: the dump folder is too long, crashes make no dump: %s",
                      folder.c_str());
        }
        return;
    }
    Platform::SafeFormat(m_parent, sizeof m_parent, "%s", parent.c_str());
    Platform::SafeFormat(m_folder, sizeof m_folder, "%s", folder.c_str());
}

bool CGuardMain::DumpMiniDump(int fd, const Platform::CrashInfo* info) {
    // The log writer queues and locks, so these lines go to standard error.
    if (info == nullptr) {
        static const char kNoInfo[] = "CGuardMain::DumpMiniDump pExceptPtr = NULL\n";
        Platform::SafeWriteAll(STDERR_FILENO, kNoInfo, sizeof kNoInfo - 1);
        return false;
    }
    static const char kDump[] = "CGuardMain::DumpMiniDump\n";
    Platform::SafeWriteAll(STDERR_FILENO, kDump, sizeof kDump - 1);
    return Platform::WriteCoreDump(fd, *info);
}

bool CGuardMain::WriteDump(const char* path, const Platform::CrashInfo* info) {
    // O_SYNC makes each write wait for the disk, since the process is about to end. Mode 0600
    // keeps the dump, which holds process memory, to its owner.
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_SYNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    DumpMiniDump(fd, info);
    close(fd);
    const timespec wait{0, 100 * 1000 * 1000};
    nanosleep(&wait, nullptr);
    return true;
}

int CGuardMain::OnException(int /*code*/, const Platform::CrashInfo* info) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const Platform::SafeTime time = Platform::SafeLocalTime(now.tv_sec);
    char name[PATH_MAX];
    bool made = false;
    if (m_folder[0] != '\0') {
        Platform::SafeMakeDirs(m_parent);
        // The chain stops at the first step that fails, and made then stays false, which leads to
        // the message below.
        made = Platform::SafeMakeDirs(m_folder) &&
               DumpFileName(name, sizeof name, m_folder, time) && WriteDump(name, info);
    }
    if (!made) {
        // Once: the handler runs once per process. The log writer cannot be used here.
        static const char kNoDump[] = "CGuardMain::OnException: no dump could be made\n";
        Platform::SafeWriteAll(STDERR_FILENO, kNoDump, sizeof kNoDump - 1);
    }
    return 0;
}

bool CGuardMain::DumpFileName(char* out, std::size_t size, const char* folder,
                              const Platform::SafeTime& t) {
    // Holds one character past the limit plus the terminator, so an overlong name still shows as n
    // above 255 even when it is cut.
    char name[kMaxNameLength + 2];
    const std::size_t n = Platform::SafeFormat(name, sizeof name, "%d.%d.%d_%d.%d.%d.dmp", t.year,
                                               t.month, t.day, t.hour, t.minute, t.second);
    if (n > kMaxNameLength || size == 0) return false;
    const std::size_t length = Platform::SafeFormat(out, size, "%s/%s", folder, name);
    // With folder "/a/d" and name "2024.1.5_9.3.7.dmp" the length must be 4 + 1 + 18 = 23.
    return length == strlen(folder) + 1 + n;  // not cut
}

void CGuardMain::OnCrash(const Platform::CrashInfo& info, void* self) {
    static_cast<CGuardMain*>(self)->OnException(info.signal, &info);
}

int CGuardMain::Execute(QApplication* application) {
    // Covers a guard whose folder names were never set, for which no path has been built yet.
    if (m_folder[0] == '\0') UpdateFolder();
    const bool guarded = Platform::InstallCrashHandler(&CGuardMain::OnCrash, this);
    const int result = Run(application);
    // The handler holds a plain pointer to this object, so it must be gone before the object can
    // be destroyed.
    if (guarded) Platform::RemoveCrashHandler();
    return result;
}
