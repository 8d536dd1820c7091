/*
 * Turns a fatal signal or std::terminate into one call of the installed writer, then lets the
 * process end. InstallCrashHandler saves the previous handlers and routes the signals to OnSignal
 * and uncaught exceptions to OnTerminate; both claim g_entered before they call the writer, and
 * OnSignal ends in PassOn. The other functions serve a writer inside the handler: they work with
 * system calls, stack buffers and plain arithmetic, and take no heap memory. Module and stack
 * lookups all go through ReadMaps, which parses /proc/self/maps afresh on each call, and
 * WriteCoreDump builds on them to write the registers and the stack.
 */
#include "platform/CrashHandler.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/procfs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>

namespace Platform {

namespace {

// The position of a signal here is also its position in g_previous, so the install, remove and
// pass-on code must all go by this order.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

// Set by the first crash and not cleared again, not even by RemoveCrashHandler, which is what
// limits the process to one report.
std::atomic<bool> g_entered{false};
CrashWriter g_writer = nullptr;
void* g_user = nullptr;
bool g_installed = false;
struct sigaction g_previous[kSignalCount];
std::terminate_handler g_previousTerminate = nullptr;
// Seconds to add to UTC, read outside the handler so that SafeLocalTime needs no time zone data.
std::atomic<long> g_localOffset{0};

// Static, so that a stack overflow can still be reported without allocating.
alignas(16) char g_altStack[256 * 1024];

int SignalIndex(int signal) {
    for (int i = 0; i < kSignalCount; ++i) {
        if (kSignals[i] == signal) return i;
    }
    return -1;
}

// Passes the signal on: to the handler found at install time, else to the default action.
void PassOn(int signal, siginfo_t* info, void* context) {
    const int index = SignalIndex(signal);
    if (index >= 0) {
        const struct sigaction& previous = g_previous[index];
        // sa_handler and sa_sigaction may share storage, so SA_SIGINFO decides which of the two
        // may be read and called.
        if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
            // The old handler is put back before it is called, so a repeat of the signal goes to
            // it and not to OnSignal. If it returns, the default action below still ends the
            // process.
            sigaction(signal, &previous, nullptr);
            previous.sa_sigaction(signal, info, context);
        } else if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler != SIG_DFL &&
                   previous.sa_handler != SIG_IGN) {
            sigaction(signal, &previous, nullptr);
            previous.sa_handler(signal);
        }
    }
    // Still here: end as the default action does. The signal stays blocked until the handler
    // returns; a fault then happens again, a sent signal is pending: both end the process.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    raise(signal);
}

void OnSignal(int signal, siginfo_t* info, void* context) {
    // A second crash, in the writer or in another thread, writes nothing.
    if (!g_entered.exchange(true)) {
        CrashInfo crash;
        crash.signal = signal;
        crash.code = info != nullptr ? info->si_code : 0;
        // si_addr lies in a union: for an abort the same bytes hold the sender's pid and uid. The
        // address therefore stays null for signals outside these four.
        if (info != nullptr &&
            (signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL)) {
            crash.address = info->si_addr;
        }
        crash.context = static_cast<const ucontext_t*>(context);
        if (g_writer != nullptr) g_writer(crash, g_user);
    }
    PassOn(signal, info, context);
}

// Claiming g_entered here also covers the abort that follows: its SIGABRT reaches OnSignal, which
// finds the flag set and only passes the signal on. There is no signal context, so getcontext
// supplies the registers of this function, with its callers further up the stack.
void OnTerminate() {
    if (!g_entered.exchange(true)) {
        ucontext_t context;
        getcontext(&context);
        CrashInfo crash;
        crash.signal = SIGABRT;
        crash.context = &context;
        crash.terminate = true;
        if (g_writer != nullptr) g_writer(crash, g_user);
    }
    if (g_previousTerminate != nullptr) g_previousTerminate();  // prints the exception, aborts
    abort();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads lower-case hex digits, as the kernel prints them, and leaves p on the first other
// character: "7f-" gives 7 * 16 + 15 = 127 with p on the '-'. Without a digit the result is 0 and
// p does not move.
uintptr_t ParseHex(const char*& p) {
    uintptr_t value = 0;
    for (;; ++p) {
        const char c = *p;
        if (IsDigit(c)) {
            value = value * 16 + static_cast<uintptr_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            value = value * 16 + static_cast<uintptr_t>(c - 'a' + 10);
        } else {
            return value;
        }
    }
}

// One line of /proc/self/maps: "start-end perms offset dev inode   path".
struct MapLine {
    uintptr_t start = 0;
    uintptr_t end = 0;
    bool readable = false;
    const char* path = nullptr;  // inside the line; "" when anonymous
    std::size_t pathLength = 0;
};

// The line must end in a NUL at line[length], because the hex and permission reads do not check
// the length. For "1000-3000 r--p 0 08:01 42   /a b" it gives 0x1000, 0x3000, readable and the
// path "/a b"; the path is the whole rest of the line, so spaces in it survive.
bool ParseMapLine(const char* line, std::size_t length, MapLine& out) {
    const char* p = line;
    out.start = ParseHex(p);
    if (*p != '-') return false;
    ++p;
    out.end = ParseHex(p);
    out.readable = p[0] == ' ' && p[1] == 'r';
    // Four fields before the path: permissions, offset, device, inode.
    int fields = 0;
    const char* stop = line + length;
    while (p < stop && fields < 4) {
        while (p < stop && *p == ' ') ++p;
        while (p < stop && *p != ' ') ++p;
        ++fields;
    }
    while (p < stop && *p == ' ') ++p;
    out.path = p;
    out.pathLength = static_cast<std::size_t>(stop - p);
    return fields == 4;
}

// Reads /proc/self/maps line by line without allocating; visit returns false to stop.
template <typename Visit>
void ReadMaps(Visit visit) {
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    // A read may end in the middle of a line, so the characters collect in line, and used carries
    // over to the next read.
    char buffer[4096];
    char line[1024];
    std::size_t used = 0;
    bool going = true;
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t i = 0; i < n && going; ++i) {
            if (buffer[i] != '\n') {
                // An overlong line is cut to 1023 characters and the rest is dropped up to the
                // newline; the addresses stand at the front and are kept.
                if (used + 1 < sizeof line) line[used++] = buffer[i];
                continue;
            }
            line[used] = '\0';
            MapLine map;
            // map.path points into line, which the next line overwrites, so a visitor that needs
            // the path later has to copy it. A line that does not parse is skipped.
            if (ParseMapLine(line, used, map)) going = visit(map);
            used = 0;
        }
        if (!going) break;
    }
    close(fd);
}

// Writes memory that the address sanitizer may hold poisoned (stack red zones) past its
// interceptors.
bool RawWriteAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const long n = syscall(SYS_write, fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Anonymous mappings have an empty path and special ones a name such as "[stack]"; neither starts
// with '/'.
bool IsFile(const MapLine& map) { return map.pathLength > 0 && map.path[0] == '/'; }

// Cuts a path that is too long and always terminates it; size must be at least 1, or size - 1
// wraps around.
void CopyPath(const MapLine& map, char* out, std::size_t size) {
    const std::size_t n = map.pathLength < size - 1 ? map.pathLength : size - 1;
    memcpy(out, map.path, n);
    out[n] = '\0';
}

}  // namespace

bool InstallCrashHandler(CrashWriter writer, void* user) {
    CaptureLocalOffset();
    g_writer = writer;
    g_user = user;
    // A second install must stop here: saving the handlers again would store OnSignal as its own
    // predecessor, and PassOn would call it in a circle.
    if (g_installed) return true;

    stack_t stack{};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof g_altStack;
    // The alternate stack belongs to the calling thread alone. On a thread without one, SA_ONSTACK
    // has no effect and OnSignal runs on that thread's normal stack.
    if (sigaltstack(&stack, nullptr) != 0) return false;

    struct sigaction action {};
    action.sa_sigaction = OnSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i) {
        if (sigaction(kSignals[i], &action, &g_previous[i]) != 0) {
            // Undoes a partial install: if the signal at index 2 fails, those at 0 and 1 get their
            // old handlers back.
            for (int j = 0; j < i; ++j) sigaction(kSignals[j], &g_previous[j], nullptr);
            return false;
        }
    }
    g_previousTerminate = std::set_terminate(OnTerminate);
    g_installed = true;
    return true;
}

// The handlers go back before the writer is cleared, so a signal that arrives midway still finds
// it. The alternate stack stays registered, which its static storage allows.
void RemoveCrashHandler() {
    if (!g_installed) return;
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
    std::set_terminate(g_previousTerminate);
    g_installed = false;
    g_writer = nullptr;
    g_user = nullptr;
}

uintptr_t InstructionPointer(const ucontext_t* context) {
    if (context == nullptr) return 0;
#if defined(__x86_64__)
    return static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<uintptr_t>(context->uc_mcontext.pc);
#else
    return 0;
#endif
}

uintptr_t StackPointer(const ucontext_t* context) {
    if (context == nullptr) return 0;
#if defined(__x86_64__)
    return static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
    return static_cast<uintptr_t>(context->uc_mcontext.sp);
#else
    return 0;
#endif
}

const char* SignalName(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGFPE:
            return "SIGFPE";
        case SIGILL:
            return "SIGILL";
        case SIGABRT:
            return "SIGABRT";
        case SIGTRAP:
            return "SIGTRAP";
        case SIGSYS:
            return "SIGSYS";
        default:
            return "signal";
    }
}

// Works in whole seconds and days with integers only. Division truncates toward zero, so a
// negative remainder borrows a day: t = -1 gives day -1 and rest 86399, which is 23:59:59 on 31
// December 1969.
SafeTime SplitTime(time_t utc, long offsetSeconds) {
    const int64_t t = static_cast<int64_t>(utc) + offsetSeconds;
    int64_t days = t / 86400;
    int64_t rest = t % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Civil date from a day count (proleptic Gregorian).
    const int64_t z = days + 719468;
    // Counts 400-year blocks of 146097 days from 1 March of year 0, which is 719468 days before
    // 1970. Subtracting 146096 first makes the division round down for negative counts, so doe
    // stays within 0 to 146096.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. For 1 January 1970 doe is 135080, which
    // gives yoe 369 and, below, doy 306.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // The year starts in March here, which puts the leap day last. doy 306 gives mp 10 and day 1;
    // mp 10 is January, which belongs to the next calendar year, so the year becomes 369 + 1600 +
    // 1 = 1970.
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    SafeTime out;
    out.year = static_cast<int>(year);
    out.month = static_cast<int>(month);
    out.day = static_cast<int>(day);
    out.hour = static_cast<int>(rest / 3600);
    out.minute = static_cast<int>(rest / 60 % 60);
    out.second = static_cast<int>(rest % 60);
    return out;
}

SafeTime SafeLocalTime(time_t utc) { return SplitTime(utc, g_localOffset.load()); }

void CaptureLocalOffset() {
    const time_t now = time(nullptr);
    struct tm local {};
    // When the conversion fails, the earlier offset stays, at first 0, which is UTC.
    if (localtime_r(&now, &local) != nullptr) g_localOffset.store(local.tm_gmtoff);
}

// Cuts the copy at each '/' in turn and makes that prefix: "/a/b" makes "/a", then "/a/b". Empty
// paths and those of 4096 bytes or more are refused.
bool SafeMakeDirs(const char* path) {
    char buffer[4096];
    std::size_t length = strlen(path);
    if (length == 0 || length >= sizeof buffer) return false;
    memcpy(buffer, path, length + 1);
    while (length > 1 && buffer[length - 1] == '/') buffer[--length] = '\0';
    // Starting at 1 keeps a leading '/' from being cut to an empty name; running up to length
    // includes the terminator and so the last level.
    for (std::size_t i = 1; i <= length; ++i) {
        if (buffer[i] != '/' && buffer[i] != '\0') continue;
        const char saved = buffer[i];
        buffer[i] = '\0';
        if (mkdir(buffer, 0755) != 0 && errno != EEXIST) return false;
        buffer[i] = saved;
    }
    // EEXIST is also what mkdir reports for a plain file of that name, so the final type is
    // checked here.
    struct stat st {};
    return stat(buffer, &st) == 0 && S_ISDIR(st.st_mode);
}

// write may take only part of the data, so the loop goes on from where it stopped; a signal
// interruption is retried.
bool SafeWriteAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Successive file mappings with the same path count as one module, and mappings without a file
// between them are skipped. The scan runs on after the hit to find the end: with mappings
// 0x1000-0x3000 and 0x3000-0x5000 of one file, address 0x3800 gives 0x1000 and 0x5000. The outputs
// are written only on success, and each may be null.
bool FindModule(uintptr_t address, char* path, std::size_t pathSize, uintptr_t* start,
                uintptr_t* end) {
    bool found = false;
    char current[1024] = "";
    uintptr_t currentStart = 0;
    uintptr_t currentEnd = 0;
    bool inside = false;
    ReadMaps([&](const MapLine& map) {
        if (!IsFile(map)) return true;
        char name[1024];
        CopyPath(map, name, sizeof name);
        if (strcmp(name, current) != 0) {
            if (inside) return false;  // the module that held the address has ended
            memcpy(current, name, sizeof name);
            currentStart = map.start;
        }
        currentEnd = map.end;
        if (address >= map.start && address < map.end) inside = true;
        return true;
    });
    if (inside) {
        found = true;
        if (path != nullptr && pathSize > 0) {
            const std::size_t n = strnlen(current, pathSize - 1);
            memcpy(path, current, n);
            path[n] = '\0';
        }
        if (start != nullptr) *start = currentStart;
        if (end != nullptr) *end = currentEnd;
    }
    return found;
}

// A module is reported once the next path shows that it has ended, so the last one is reported
// after the scan. The path passed to visit is a local buffer that is reused; visit must copy it to
// keep it.
void ForEachModule(void (*visit)(const char* path, uintptr_t start, uintptr_t end, void* user),
                   void* user) {
    char current[1024] = "";
    uintptr_t start = 0;
    uintptr_t end = 0;
    ReadMaps([&](const MapLine& map) {
        if (!IsFile(map)) return true;
        char name[1024];
        CopyPath(map, name, sizeof name);
        if (strcmp(name, current) != 0) {
            if (current[0] != '\0') visit(current, start, end, user);
            memcpy(current, name, sizeof name);
            start = map.start;
        }
        end = map.end;
        return true;
    });
    if (current[0] != '\0') visit(current, start, end, user);
}

// Ranges include their start and exclude their end. A mapping that holds the address but cannot be
// read gives 0, and adjoining mappings are not joined.
uintptr_t MappingEnd(uintptr_t address) {
    uintptr_t end = 0;
    ReadMaps([&](const MapLine& map) {
        if (address >= map.start && address < map.end) {
            if (map.readable) end = map.end;
            return false;
        }
        return true;
    });
    return end;
}

bool DebuggerAttached() {
    const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[4096];
    std::size_t used = 0;
    for (;;) {
        // One byte stays free for the terminator that strstr needs.
        const ssize_t n = read(fd, buffer + used, sizeof buffer - 1 - used);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        used += static_cast<std::size_t>(n);
        if (used == sizeof buffer - 1) break;
    }
    close(fd);
    buffer[used] = '\0';
    const char* tracer = strstr(buffer, "TracerPid:");
    if (tracer == nullptr) return false;
    tracer += 10;
    while (*tracer == ' ' || *tracer == '\t') ++tracer;
    // The field is 0 without a tracer, and a process id does not begin with 0.
    return *tracer >= '1' && *tracer <= '9';
}

// volatile keeps the compiler from dropping or merging the read.
__attribute__((no_sanitize("address"))) uint8_t ReadByte(uintptr_t address) {
    return *reinterpret_cast<const volatile uint8_t*>(address);
}

// Writes the ELF header, the program headers, the notes, zeros up to a page boundary, then the
// stack. The headers hold offsets of what follows, so all sizes are fixed before the first write,
// and fd must stand at the start of its file.
bool WriteCoreDump(int fd, const CrashInfo& info, std::size_t maxStack) {
#if defined(__x86_64__)
    if (info.context == nullptr) return false;
    const greg_t* g = info.context->uc_mcontext.gregs;

    // Registers in the order of the kernel's user_regs_struct.
    elf_prstatus status;
    memset(&status, 0, sizeof status);
    status.pr_info.si_signo = info.signal;
    status.pr_info.si_code = info.code;
    status.pr_cursig = static_cast<short>(info.signal);
    status.pr_pid = getpid();
    status.pr_ppid = getppid();
    // Negative entries mark values without a register slot of their own; REG_R8 is 0, so 0 has to
    // count as a register. The 21 entries fill the front of pr_reg, and the rest stays zero from
    // the memset.
    const int order[] = {REG_R15, REG_R14, REG_R13, REG_R12, REG_RBP, REG_RBX, REG_R11,
                         REG_R10, REG_R9,  REG_R8,  REG_RAX, REG_RCX, REG_RDX, REG_RSI,
                         REG_RDI, -1,      REG_RIP, -2,      REG_EFL, REG_RSP, -3};
    for (std::size_t i = 0; i < sizeof order / sizeof order[0]; ++i) {
        unsigned long long v = 0;
        if (order[i] >= 0) {
            v = static_cast<unsigned long long>(g[order[i]]);
        } else if (order[i] == -1) {
            v = ~0ULL;  // orig_rax: no system call
        } else if (order[i] == -2) {
            // This slot packs several segment registers, 16 bits each, with cs lowest.
            v = static_cast<unsigned long long>(g[REG_CSGSFS]) & 0xFFFF;  // cs
        } else {
            v = 0x2B;  // ss of user mode
        }
        status.pr_reg[i] = v;
    }

    // The stack, from the stack pointer (with the red zone below it) to its mapping's end.
    uintptr_t low = static_cast<uintptr_t>(g[REG_RSP]);
    // The 128 bytes below the stack pointer may hold live data of a leaf function. 0x7ffc1238
    // becomes 0x7ffc11b8 and, rounded down to 16, 0x7ffc11b0.
    low = low > 128 ? (low - 128) & ~static_cast<uintptr_t>(15) : 0;
    const uintptr_t mapEnd = MappingEnd(static_cast<uintptr_t>(g[REG_RSP]));
    // Without a readable mapping at the stack pointer high equals low, the size becomes 0, and the
    // dump holds only notes.
    uintptr_t high = mapEnd != 0 ? mapEnd : low;
    if (high - low > maxStack) high = low + maxStack;
    // Near the bottom of the mapping the lowered start can fall outside readable memory, and the
    // write would fail; the dump then starts at the stack pointer itself.
    if (MappingEnd(low) == 0) low = static_cast<uintptr_t>(g[REG_RSP]);
    const std::size_t stackSize = high > low ? high - low : 0;

    // The auxiliary vector, so that a debugger finds a position-independent program.
    char auxv[4096];
    std::size_t auxvSize = 0;
    const int auxFd = open("/proc/self/auxv", O_RDONLY | O_CLOEXEC);
    if (auxFd >= 0) {
        for (;;) {
            const ssize_t n = read(auxFd, auxv + auxvSize, sizeof auxv - auxvSize);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            auxvSize += static_cast<std::size_t>(n);
            if (auxvSize == sizeof auxv) break;
        }
        close(auxFd);
    }

    auto align4 = [](std::size_t n) { return (n + 3) & ~static_cast<std::size_t>(3); };
    const char noteName[] = "CORE";  // with its terminator: 5 bytes
    const std::size_t noteHeader = sizeof(Elf64_Nhdr) + align4(sizeof noteName);
    // The auxiliary vector is counted under the same condition that writes its note below; if the
    // two differed, the stack would not begin at stackOffset.
    const std::size_t notesSize =
        noteHeader + align4(sizeof status) + (auxvSize > 0 ? noteHeader + align4(auxvSize) : 0);
    const std::size_t phdrCount = stackSize > 0 ? 2 : 1;
    const std::size_t notesOffset = sizeof(Elf64_Ehdr) + phdrCount * sizeof(Elf64_Phdr);
    const std::size_t stackOffset =
        (notesOffset + notesSize + 4095) & ~static_cast<std::size_t>(4095);

    Elf64_Ehdr header;
    memset(&header, 0, sizeof header);
    memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_ident[EI_OSABI] = ELFOSABI_NONE;
    header.e_type = ET_CORE;
    header.e_machine = EM_X86_64;
    header.e_version = EV_CURRENT;
    header.e_phoff = sizeof(Elf64_Ehdr);
    header.e_ehsize = sizeof(Elf64_Ehdr);
    header.e_phentsize = sizeof(Elf64_Phdr);
    header.e_phnum = static_cast<Elf64_Half>(phdrCount);
    if (!SafeWriteAll(fd, &header, sizeof header)) return false;

    Elf64_Phdr notes;
    memset(&notes, 0, sizeof notes);
    notes.p_type = PT_NOTE;
    notes.p_offset = notesOffset;
    notes.p_filesz = notesSize;
    notes.p_align = 4;
    if (!SafeWriteAll(fd, &notes, sizeof notes)) return false;
    if (stackSize > 0) {
        Elf64_Phdr load;
        memset(&load, 0, sizeof load);
        load.p_type = PT_LOAD;
        load.p_flags = PF_R | PF_W;
        load.p_offset = stackOffset;
        load.p_vaddr = low;
        load.p_filesz = stackSize;
        load.p_memsz = stackSize;
        load.p_align = 4096;
        if (!SafeWriteAll(fd, &load, sizeof load)) return false;
    }

    static const char zeros[4096] = {};
    // The sizes in a note leave out its padding, while the data is still padded to 4 bytes: the
    // 5-byte name is followed by 3 zeros.
    auto writeNote = [&](Elf64_Word type, const void* data, std::size_t size) {
        Elf64_Nhdr note;
        note.n_namesz = sizeof noteName;
        note.n_descsz = static_cast<Elf64_Word>(size);
        note.n_type = type;
        return SafeWriteAll(fd, &note, sizeof note) &&
               SafeWriteAll(fd, noteName, sizeof noteName) &&
               SafeWriteAll(fd, zeros, align4(sizeof noteName) - sizeof noteName) &&
               SafeWriteAll(fd, data, size) && SafeWriteAll(fd, zeros, align4(size) - size);
    };
    if (!writeNote(NT_PRSTATUS, &status, sizeof status)) return false;
    if (auxvSize > 0 && !writeNote(NT_AUXV, auxv, auxvSize)) return false;
    if (stackSize == 0) return true;
    // The gap is at most 4095 bytes, so one write from zeros covers it.
    if (!SafeWriteAll(fd, zeros, stackOffset - notesOffset - notesSize)) return false;
    return RawWriteAll(fd, reinterpret_cast<const void*>(low), stackSize);
#else
    (void)fd;
    (void)info;
    (void)maxStack;
    return false;
#endif
}

}  // namespace Platform
