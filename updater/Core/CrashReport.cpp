/*
 * Writes a text report and a core dump when the program crashes, then starts a separate reporter
 * program. InstallCrashHandler does all work that needs memory or library lookups in advance and
 * leaves the results in fixed global buffers. At crash time CrashFilter calls WriteCrashReport,
 * which works only from those buffers, the stack and direct system calls, since the heap may be
 * damaged or locked. The report is collected in a Report buffer and goes out in the order header,
 * system, registers, code bytes, stack, modules. A flag allows one report per process.
 */
#include "updater/Core/CrashReport.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstring>
#include <string>

#include "base/ProgramDir.h"
#include "platform/Process.h"
#include "platform/SafeFormat.h"
#include "util/CodePage.h"

// Handed to the reporter in StartReporter, so it runs with this program's environment.
extern char** environ;

namespace Refreshkit {

namespace {

// All three names are appended directly to g_folder, which therefore has to end in a slash.
constexpr char kReportName[] = "ERRORLOG.TXT";
constexpr char kDumpName[] = "CRASH.DMP";
constexpr char kReporterName[] = "Crash";
// At 16 bytes a line this limits the stack dump to 768 lines.
constexpr std::size_t kStackLimit = 12288;

// Prepared by InstallCrashHandler: the handler cannot build strings.
// The folder and the reporter's argument are file names (UTF-8); what the report shows is GBK.
char g_folder[PATH_MAX] = "./";
char g_programFile[PATH_MAX] = "Unknown";  // without folder
char g_programPath[PATH_MAX] = "Unknown";  // GBK
char g_programName[PATH_MAX] = "Unknown";  // GBK, without folder and extension
char g_user[198] = "Unknown";              // GBK
// Stays empty until InstallCrashHandler fills it with GBK text; the conversion builds strings and
// so cannot wait for the crash.
char g_filterText[256] = "";
long g_processors = 0;
// Used to turn the page count of /proc/self/statm into bytes; InstallCrashHandler replaces it with
// the system's value.
uint64_t g_pageSize = 4096;
// Set by the first call of WriteCrashReport and never cleared.
std::atomic<bool> g_written{false};
// Called in the middle of crash handling, so it has to keep to what a signal handler may do.
void (*g_hook)() = nullptr;

// The report's buffer; written out when more than 7168 bytes wait.
struct Report {
    int fd = -1;
    // Kept inside the struct, and so on the handler's stack, because nothing may be allocated
    // during a crash.
    char buffer[8192];
    std::size_t used = 0;
};

// Has to be called once more at the end of the report, as ReportPrintf flushes only when the
// buffer fills up.
void FlushReport(Report& r) {
    Platform::SafeWriteAll(r.fd, r.buffer, r.used);
    r.used = 0;
}

// The attribute makes the compiler check the arguments against the format, which is argument 2,
// with the values starting at 3.
void ReportPrintf(Report& r, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ReportPrintf(Report& r, const char* format, ...) {
    // At most 7168 bytes are waiting after this check, so at least 1024 of the 8192 are free for
    // the next piece. Longer text is cut by the limit below.
    if (r.used > 7168) FlushReport(r);
    va_list args;
    va_start(args, format);
    const std::size_t room = sizeof r.buffer - r.used;
    // The count added must be the bytes stored, since used is both the place of the next text and
    // the length FlushReport writes.
    r.used += Platform::SafeFormatV(r.buffer + r.used, room < 1025 ? room : 1025, format, args);
    va_end(args);
}

// Goes through "%s" so that a percent sign in a path or user name is copied and not taken as a
// format.
void CopyText(char* out, std::size_t size, const char* text) {
    Platform::SafeFormat(out, size, "%s", text);
}

// Returns a pointer into path, not a copy: "/opt/app/prog" gives its tail "prog", and a path
// without a slash is returned whole.
const char* AfterLastSlash(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// Gives 0 without a context or on another processor, so callers can print registers without
// checking first.
uintptr_t Register(const ucontext_t* context, int index) {
#if defined(__x86_64__)
    return context != nullptr ? static_cast<uintptr_t>(context->uc_mcontext.gregs[index]) : 0;
#else
    (void)context;
    (void)index;
    return 0;
#endif
}

unsigned CodeSegment(const ucontext_t* context) {
#if defined(__x86_64__)
    // The saved field packs several segment registers together; CS is its lowest 16 bits.
    return static_cast<unsigned>(Register(context, REG_CSGSFS) & 0xFFFF);
#else
    (void)context;
    return 0;
#endif
}

// Each source that cannot be read costs only its own lines or is replaced by a fallback, so the
// rest of the report still appears.
void WriteSystemInfo(Report& r) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    char when[64];
    FormatFileTime(when, sizeof when, Platform::SafeLocalTime(now.tv_sec));
    ReportPrintf(r, "Error occurred at %s.\r\n", when);
    ReportPrintf(r, "%s, run by %s.\r\n", g_programPath, g_user);
    utsname names{};
    if (uname(&names) == 0) {
        ReportPrintf(r, "Operating system:  %s (%s).\r\n", names.sysname, names.release);
    } else {
        ReportPrintf(r, "Operating system:  %s (%s).\r\n", "Unknown", "");
    }
#if defined(__x86_64__)
    const int type = 8664;  // the processor type number of x86-64
#else
    const int type = 0;
#endif
    ReportPrintf(r, "%d processor(s), type %d.\r\n", static_cast<int>(g_processors), type);

    struct sysinfo memory {};
    if (sysinfo(&memory) == 0) {
        // The kernel gives the memory sizes as multiples of mem_unit. A unit of 0 is taken as 1,
        // which keeps the sizes from all becoming 0.
        const uint64_t unit = memory.mem_unit != 0 ? memory.mem_unit : 1;
        const uint64_t total = memory.totalram * unit;
        const uint64_t free = (memory.freeram + memory.bufferram) * unit;
        // Buffers count as free. With 8000 units in total and 2000 free this gives 6000 * 100 /
        // 8000 = 75 percent, rounded down; a total of 0 would divide by zero and is caught.
        const int inUse = total != 0 ? static_cast<int>((total - free) * 100 / total) : 0;
        ReportPrintf(r, "%d%% memory in use.\r\n", inUse);
        ReportPrintf(r, "%d MBytes physical memory.\r\n", static_cast<int>(MegaBytes(total)));
        ReportPrintf(r, "%d MBytes physical memory free.\r\n", static_cast<int>(MegaBytes(free)));
        // The two paging file lines show the swap space.
        ReportPrintf(r, "%d MBytes paging file.\r\n",
                     static_cast<int>(MegaBytes(memory.totalswap * unit)));
        ReportPrintf(r, "%d MBytes paging file free.\r\n",
                     static_cast<int>(MegaBytes(memory.freeswap * unit)));
    }
    // The user address space: 47 bits on x86-64; what is mapped from /proc/self/statm.
    const uint64_t space = uint64_t{1} << 47;
    uint64_t used = 0;
    // Read with plain system calls, because stdio would allocate a buffer.
    const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char text[128];
        const ssize_t n = read(fd, text, sizeof text - 1);
        close(fd);
        // Only the first number is wanted, the program's total size in pages; the loop ends at the
        // space after it. A text starting with "2500 " gives 2500 * 4096 = 10240000 bytes,
        // reported as 10 MBytes.
        for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
            used = used * 10 + static_cast<uint64_t>(text[i] - '0');
        }
        used *= g_pageSize;
    }
    // 2^47 bytes come out as 134217728 MBytes.
    ReportPrintf(r, "%lu MBytes user address space.\r\n",
                 static_cast<unsigned long>(MegaBytes(space)));
    ReportPrintf(r, "%lu MBytes user address space free.\r\n",
                 static_cast<unsigned long>(MegaBytes(used < space ? space - used : 0)));
}

// Without a context every register taken from it prints as zero. On other processors only the
// heading is written, so the report keeps its sections.
void WriteRegisters(Report& r, const ucontext_t* c) {
#if defined(__x86_64__)
    ReportPrintf(r, "\r\n");
    ReportPrintf(r, "Context:\r\n");
    ReportPrintf(r, "RDI:    0x%016lx  RSI: 0x%016lx  RAX:   0x%016lx\r\n", Register(c, REG_RDI),
                 Register(c, REG_RSI), Register(c, REG_RAX));
    ReportPrintf(r, "RBX:    0x%016lx  RCX: 0x%016lx  RDX:   0x%016lx\r\n", Register(c, REG_RBX),
                 Register(c, REG_RCX), Register(c, REG_RDX));
    ReportPrintf(r, "R8:     0x%016lx  R9:  0x%016lx  R10:   0x%016lx\r\n", Register(c, REG_R8),
                 Register(c, REG_R9), Register(c, REG_R10));
    ReportPrintf(r, "R11:    0x%016lx  R12: 0x%016lx  R13:   0x%016lx\r\n", Register(c, REG_R11),
                 Register(c, REG_R12), Register(c, REG_R13));
    ReportPrintf(r, "R14:    0x%016lx  R15: 0x%016lx\r\n", Register(c, REG_R14),
                 Register(c, REG_R15));
    ReportPrintf(r, "RIP:    0x%016lx  RBP: 0x%016lx  SegCs: 0x%08lx\r\n", Register(c, REG_RIP),
                 Register(c, REG_RBP), static_cast<unsigned long>(CodeSegment(c)));
    ReportPrintf(r, "EFlags: 0x%08lx  RSP: 0x%016lx  SegSs: 0x%08x\r\n", Register(c, REG_EFL),
                 Register(c, REG_RSP), 0x2Bu);
#else
    (void)c;
    ReportPrintf(r, "\r\nContext:\r\n");
#endif
}

void WriteCodeBytes(Report& r, uintptr_t ip) {
    ReportPrintf(r, "\r\nBytes at CS:EIP:\r\n");
    const uintptr_t end = ip != 0 ? Platform::MappingEnd(ip) : 0;
    for (uintptr_t a = ip; a < ip + 16; ++a) {
        if (end != 0 && a < end) {
            ReportPrintf(r, "%02x ", Platform::ReadByte(a));
        } else {
            ReportPrintf(r, "?? ");
        }
    }
}

void WriteStackDump(Report& r, uintptr_t sp) {
    ReportPrintf(r, "\r\n\r\nStack:\r\n");
    const uintptr_t end = sp != 0 ? Platform::MappingEnd(sp) : 0;
    // Without a known mapping the section keeps its heading and stays empty.
    if (end == 0) return;
    // Compares the distance end - sp with the limit rather than adding to sp first, so the sum is
    // formed only when it lies inside the mapping.
    uintptr_t stop = end - sp > kStackLimit ? sp + kStackLimit : end;
    // FormatStackLine prints whole 4-byte words only, so a ragged end is cut: 30 bytes become 28,
    // one line of 16 and one of 12.
    stop -= (stop - sp) % 4;
    for (uintptr_t line = sp; line < stop; line += 16) {
        uint8_t bytes[16];
        const std::size_t count = stop - line < 16 ? stop - line : 16;
        // Copies the line out first, so the formatting works on a local array and not on the
        // crashed stack.
        for (std::size_t i = 0; i < count; ++i) bytes[i] = Platform::ReadByte(line + i);
        char text[160];
        FormatStackLine(text, sizeof text, line, bytes, count);
        ReportPrintf(r, "%s", text);
    }
    ReportPrintf(r, "\r\n");
}

// Carries the report and the running number through the untyped user pointer of ForEachModule.
struct ModuleWalk {
    Report* report;
    int number;
};

void WriteModuleEntry(const char* path, uintptr_t start, uintptr_t end, void* user) {
    auto* walk = static_cast<ModuleWalk*>(user);
    // Only programs and libraries: files that start with the ELF magic.
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char magic[4] = {};
    const ssize_t n = read(fd, magic, sizeof magic);
    struct stat st {};
    const bool statted = fstat(fd, &st) == 0;
    close(fd);
    // Files shorter than 4 bytes fail the first test. The literal is split because "\x7fE" would
    // be read as one longer hex number, E being a hex digit.
    if (n != 4 || memcmp(magic,
                         "\x7f"
                         "ELF",
                         4) != 0)
        return;
    Report& r = *walk->report;
    // Counted only after the ELF test, so skipped files leave no gaps in the numbering.
    ReportPrintf(r, "Module %d\r\n", ++walk->number);
    ReportPrintf(r, "%s\r\n", path);
    ReportPrintf(r, "Image Base: 0x%08lx  Image Size: 0x%08lx\r\n",
                 static_cast<unsigned long>(start), static_cast<unsigned long>(end - start));
    char when[64] = "";
    // If fstat failed, the time stays empty and the size is printed as 0; the module is still
    // listed.
    if (statted) FormatFileTime(when, sizeof when, Platform::SafeLocalTime(st.st_mtime));
    ReportPrintf(r, "File Size:  %-10d  File Time:  %s\r\n",
                 statted ? static_cast<int>(st.st_size) : 0, when);
    ReportPrintf(r, "\r\n");
}

// Starts "<folder>Crash" with the program's file name; true when it started. fork() would take
// the allocator's locks, which a crash inside malloc (a double free) still holds: _Fork takes
// none, and the child only execs.
bool StartReporter() {
    char path[PATH_MAX];
    Platform::SafeFormat(path, sizeof path, "%s%s", g_folder, kReporterName);
    // Checked before forking, so a missing reporter is noticed here, where the caller can still be
    // told.
    if (access(path, X_OK) != 0) return false;
    const pid_t pid = _Fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // The crash's signal is blocked while its handler runs; the reporter starts clean.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // The reporter gets the bare file name in UTF-8, not the GBK form that the report shows.
        char* argv[] = {path, g_programFile, nullptr};
        execve(path, argv, environ);
        // Reached only when execve fails. _exit skips the exit handlers and stdio buffers
        // inherited from the crashed program, which exit would run a second time.
        _exit(127);
    }
    // The parent does not wait for the child, so true means that the child was created; how execve
    // went is not known here.
    return true;
}

}  // namespace

// Sets the names shown in the report. It converts and builds strings, so it belongs in normal
// running and not in the handler; a later call replaces the values of InstallCrashHandler.
void SetReportIdentity(const std::string& programPath, const std::string& userName) {
    CopyText(g_programPath, sizeof g_programPath, Utf8ToAnsi(programPath).c_str());
    // Searching the GBK bytes for '/' and '.' cannot hit half a character: the second byte of a
    // GBK pair is 0x40 or higher, while these are 0x2F and 0x2E.
    CopyText(g_programName, sizeof g_programName, AfterLastSlash(g_programPath));
    // Cuts the extension, so "updater.bin" becomes "updater". A name that begins with its only dot
    // is kept, as nothing would be left of it.
    if (char* dot = strrchr(g_programName, '.'); dot != nullptr && dot != g_programName) {
        *dot = '\0';
    }
    // Cut to 197 bytes, which leaves the last one of g_user for the terminator.
    CopyText(g_user, sizeof g_user, CutGbkBytes(Utf8ToAnsi(userName), sizeof g_user - 1).c_str());
}

// Fills all globals the handler reads and registers the handler last, so a crash cannot find them
// half prepared. The return value tells whether the registration worked.
bool InstallCrashHandler() {
    CopyText(g_folder, sizeof g_folder, Base::ProgramDir("REFRESHKIT_HOME").c_str());
    std::string program = Platform::RunningProgramFile();
    if (program.empty()) program = "Unknown";
    CopyText(g_programFile, sizeof g_programFile, AfterLastSlash(program.c_str()));
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    // getpwuid_r returns 0 also when the user does not exist and then leaves found null, so both
    // have to be tested.
    const bool known =
        getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr;
    // The user name lies in the local buffer and has to be copied before this function returns.
    SetReportIdentity(program, known ? found->pw_name : "Unknown");
    g_processors = sysconf(_SC_NPROCESSORS_ONLN);
    g_pageSize = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    CopyText(g_filterText, sizeof g_filterText, Utf8ToAnsi("程序异常退出").c_str());
    return Platform::InstallCrashHandler(
        [](const Platform::CrashInfo& info, void*) { CrashFilter(info); }, nullptr);
}

// Entry point of the registered handler; adds the text prepared beforehand.
int CrashFilter(const Platform::CrashInfo& info) { return WriteCrashReport(&info, g_filterText); }

// Returns 1 only if the report was written, no debugger is attached and the reporter was started;
// otherwise 0. A null info is allowed and gives a report with zero registers, for calls that do
// not come from a signal.
int WriteCrashReport(const Platform::CrashInfo* info, const char* text) {
    // The exchange lets exactly one caller through. A second thread that crashes meanwhile, or a
    // fault while the report is being written, returns at once instead of overwriting the file or
    // looping.
    if (g_written.exchange(true)) return 0;

    char path[PATH_MAX];
    Platform::SafeFormat(path, sizeof path, "%s%s", g_folder, kReportName);
    Report report;
    // Replaces the report of an earlier crash. O_SYNC makes each write reach the disk before the
    // next step, and mode 0600 lets only the owner read the file.
    report.fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_SYNC | O_CLOEXEC, 0600);
    if (report.fd < 0) {
        static const char kError[] = "Error creating exception report\r\n";
        // The size is reduced by one to leave out the literal's terminating NUL.
        Platform::SafeWriteAll(STDERR_FILENO, kError, sizeof kError - 1);
        return 0;
    }
    const ucontext_t* context = info != nullptr ? info->context : nullptr;
    const uintptr_t ip = Platform::InstructionPointer(context);
    const uintptr_t sp = Platform::StackPointer(context);
    char module[PATH_MAX] = "Unknown";
    char modulePath[PATH_MAX];
    // If the instruction pointer lies in no known module, for example after a jump through a bad
    // pointer, the name stays "Unknown".
    if (ip != 0 && Platform::FindModule(ip, modulePath, sizeof modulePath, nullptr, nullptr)) {
        CopyText(module, sizeof module, AfterLastSlash(modulePath));
    }
    const int signal = info != nullptr ? info->signal : 0;
    const uintptr_t fault = info != nullptr ? reinterpret_cast<uintptr_t>(info->address) : 0;
    const uint32_t code = SignalExceptionCode(signal, info != nullptr ? info->code : 0,
                                              info != nullptr && info->terminate, fault, sp);

    // The words come from the translated code, but the number in brackets is the signal itself: an
    // ordinary SIGSEGV reads "an Access Violation (0x0000000b)".
    ReportPrintf(report, "%s caused %s (0x%08x) \r\nin module %s at %04x:%016lx.\r\n\r\n",
                 g_programName, ExceptionDescription(code), static_cast<unsigned>(signal), module,
                 CodeSegment(context), static_cast<unsigned long>(ip));
    ReportPrintf(report, "Exception handler called in %s.\r\n", text != nullptr ? text : "");
    WriteSystemInfo(report);
    if (signal == SIGSEGV && info != nullptr && info->address != nullptr) {
#if defined(__x86_64__)
        // Bit 1 of the processor's page fault error code is set for a write and clear for a read.
        const bool write = (Register(context, REG_ERR) & 2) != 0;
#else
        const bool write = false;
#endif
        ReportPrintf(report, "%s location %08lx caused an access violation.\r\n",
                     write ? "Write to" : "Read from", static_cast<unsigned long>(fault));
    }
    WriteRegisters(report, context);
    WriteCodeBytes(report, ip);
    WriteStackDump(report, sp);
    // Starts at 0 and is raised before printing, so the first module is number 1.
    ModuleWalk walk{&report, 0};
    Platform::ForEachModule(WriteModuleEntry, &walk);
    ReportPrintf(report, "\r\n===== [end of %s] =====\r\n", kReportName);
    // Writes what is still waiting in the buffer; without it the end of the report would be lost.
    FlushReport(report);
    close(report.fd);

    Platform::SafeFormat(path, sizeof path, "%s%s", g_folder, kDumpName);
    // Opened only after the report is complete and closed, so trouble while dumping cannot damage
    // the report.
    const int dump = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_SYNC | O_CLOEXEC, 0600);
    if (dump >= 0) {
        // Without crash information there is nothing to dump, and the file stays empty.
        if (info != nullptr) Platform::WriteCoreDump(dump, *info);
        close(dump);
    }
    // Runs when both files are closed and before the reporter starts, so the hook can already read
    // them.
    if (g_hook != nullptr) g_hook();
    // Under a debugger the reporter is not started and the crash is left to the debugger.
    if (Platform::DebuggerAttached()) return 0;
    return StartReporter() ? 1 : 0;
}

// Returns constant strings, which need no memory during a crash. Each brings its own article
// because it is placed after "caused" in the report's first line. Unlisted codes, among them the 0
// of SignalExceptionCode, get the default.
const char* ExceptionDescription(uint32_t code) {
    switch (code) {
        case 0x40010005:
            return "a Control-C";
        case 0x40010008:
            return "a Control-Break";
        case 0x80000002:
            return "a Datatype Misalignment";
        case 0x80000003:
            return "a Breakpoint";
        case 0xC0000005:
            return "an Access Violation";
        case 0xC0000006:
            return "an In Page Error";
        case 0xC0000017:
            return "a No Memory";
        case 0xC000001D:
            return "an Illegal Instruction";
        case 0xC0000025:
            return "a Noncontinuable Exception";
        case 0xC0000026:
            return "an Invalid Disposition";
        case 0xC000008C:
            return "a Array Bounds Exceeded";
        case 0xC000008D:
            return "a Float Denormal Operand";
        case 0xC000008E:
            return "a Float Divide by Zero";
        case 0xC000008F:
            return "a Float Inexact Result";
        case 0xC0000090:
            return "a Float Invalid Operation";
        case 0xC0000091:
            return "a Float Overflow";
        case 0xC0000092:
            return "a Float Stack Check";
        case 0xC0000093:
            return "a Float Underflow";
        case 0xC0000094:
            return "an Integer Divide by Zero";
        case 0xC0000095:
            return "an Integer Overflow";
        case 0xC0000096:
            return "a Privileged Instruction";
        case 0xC00000FD:
            return "a Stack Overflow";
        case 0xC0000142:
            return "a DLL Initialization Failed";
        case 0xE06D7363:
            return "a Microsoft C++ Exception";
        default:
            return "an Unknown exception type";
    }
}

// Translates a Linux signal into the Windows exception code that ExceptionDescription knows; 0
// means there is no counterpart.
uint32_t SignalExceptionCode(int signal, int code, bool terminate, uintptr_t faultAddress,
                             uintptr_t stackPointer) {
    // Tested before the signal, because a terminate is reported as a C++ exception whatever signal
    // came with it.
    if (terminate) return 0xE06D7363;
    switch (signal) {
        case SIGSEGV: {
            // A fault next to the stack pointer: the stack ran into its guard page.
            const uintptr_t reach = 64 * 1024;
            // With the stack pointer at 0x7ffc00010000, faults from 0x7ffc00000000 to
            // 0x7ffc00020000 count as a stack overflow. Both sides add the reach instead of
            // subtracting it, so a small address cannot wrap around to a huge one.
            if (faultAddress != 0 && stackPointer != 0 && faultAddress + reach >= stackPointer &&
                faultAddress <= stackPointer + reach) {
                return 0xC00000FD;
            }
            return 0xC0000005;
        }
        case SIGBUS:
            // A misaligned access has its own code; other bus errors, such as touching a mapped
            // file beyond its end, count as a failed page read.
            return code == BUS_ADRALN ? 0x80000002 : 0xC0000006;
        case SIGFPE:
            switch (code) {
                case FPE_INTDIV:
                    return 0xC0000094;
                case FPE_INTOVF:
                    return 0xC0000095;
                case FPE_FLTDIV:
                    return 0xC000008E;
                case FPE_FLTOVF:
                    return 0xC0000091;
                case FPE_FLTUND:
                    return 0xC0000093;
                case FPE_FLTRES:
                    return 0xC000008F;
                case FPE_FLTINV:
                    return 0xC0000090;
                case FPE_FLTSUB:
                    return 0xC000008C;
                default:
                    return 0;
            }
        case SIGILL:
            // Privileged opcodes and registers are told apart from instructions the processor does
            // not know.
            return code == ILL_PRVOPC || code == ILL_PRVREG ? 0xC0000096 : 0xC000001D;
        case SIGTRAP:
            return 0x80000003;
        default:
            return 0;
    }
}

// Follows the limits of DOS file times: years 1980 to 2107 and seconds in steps of two, so
// 09:05:59 is printed as 09:05:58.
std::size_t FormatFileTime(char* out, std::size_t size, const Platform::SafeTime& t) {
    if (size == 0) return 0;
    if (t.year < 1980 || t.year > 2107) {
        // A time outside the range gives an empty text, so the caller can print the buffer without
        // checking the result.
        out[0] = '\0';
        return 0;
    }
    return Platform::SafeFormat(out, size, "%d/%d/%d %02d:%02d:%02d", t.month, t.day, t.year,
                                t.hour, t.minute, t.second & ~1);
}

// Builds one dump line of address, four words and the same bytes as text. The stack dump is
// limited to whole words, so a count that is no multiple of 4 loses its last bytes here.
std::size_t FormatStackLine(char* out, std::size_t size, uintptr_t address, const uint8_t* bytes,
                            std::size_t count) {
    std::size_t used =
        Platform::SafeFormat(out, size, "0x%016lx: ", static_cast<unsigned long>(address));
    const std::size_t words = count / 4 < 4 ? count / 4 : 4;
    for (std::size_t w = 0; w < 4; ++w) {
        if (w < words) {
            // Puts the lowest byte first, as x86-64 stores numbers: the bytes 78 56 34 12 are
            // shown as 12345678.
            const uint32_t word = static_cast<uint32_t>(bytes[w * 4]) |
                                  static_cast<uint32_t>(bytes[w * 4 + 1]) << 8 |
                                  static_cast<uint32_t>(bytes[w * 4 + 2]) << 16 |
                                  static_cast<uint32_t>(bytes[w * 4 + 3]) << 24;
            used += Platform::SafeFormat(out + used, size - used, "%08x ", word);
        } else {
            // Nine spaces, the width of "%08x ", keep the text column in place on a short last
            // line.
            used += Platform::SafeFormat(out + used, size - used, "         ");
        }
    }
    // Stops while one byte is still free, which the terminator needs.
    for (std::size_t i = 0; i < words * 4 && used + 1 < size; ++i) {
        const uint8_t c = bytes[i];
        // Bytes from 32 to 126 are shown as they are, the rest as dots, so control characters
        // cannot break the line.
        out[used++] = c < 32 || c >= 127 ? '.' : static_cast<char>(c);
    }
    used += Platform::SafeFormat(out + used, size - used, "\r\n");
    return used;
}

// Rounds up to whole megabytes: 0 stays 0, 1 byte gives 1, 1048576 bytes give 1 and 1048577 give
// 2.
uint64_t MegaBytes(uint64_t bytes) { return (bytes + 0xFFFFF) >> 20; }

// A null hook switches the call off again.
void SetCrashReportHook(void (*hook)()) { g_hook = hook; }

}  // namespace Refreshkit
