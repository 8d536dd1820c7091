#include "util/GuardMain.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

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
    const std::string folder = JoinPath(parent, m_subDir);
    Platform::SafeFormat(m_parent, sizeof m_parent, "%s", parent.c_str());
    Platform::SafeFormat(m_folder, sizeof m_folder, "%s", folder.c_str());
    const std::size_t n = strlen(m_folder);
    if (n > 1 && m_folder[n - 1] == '/') m_folder[n - 1] = '\0';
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
    Platform::SafeMakeDirs(m_parent);
    Platform::SafeMakeDirs(m_folder);
    char name[PATH_MAX];
    if (DumpFileName(name, sizeof name, m_folder, time)) WriteDump(name, info);
    return 0;
}

bool CGuardMain::DumpFileName(char* out, std::size_t size, const char* folder,
                              const Platform::SafeTime& t) {
    char name[256];
    const std::size_t n =
        Platform::SafeFormat(name, sizeof name, "%s/%d.%d.%d_%d.%d.%d.dmp", folder, t.year, t.month,
                             t.day, t.hour, t.minute, t.second);
    if (n >= sizeof name - 1 || n >= size) return false;
    memcpy(out, name, n + 1);
    return true;
}

void CGuardMain::OnCrash(const Platform::CrashInfo& info, void* self) {
    static_cast<CGuardMain*>(self)->OnException(info.signal, &info);
}

int CGuardMain::Execute(QApplication* application) {
    if (m_folder[0] == '\0') UpdateFolder();
    const bool guarded = Platform::InstallCrashHandler(&CGuardMain::OnCrash, this);
    const int result = Run(application);
    if (guarded) Platform::RemoveCrashHandler();
    return result;
}
