// The process's crash handler: fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP,
// SIGSYS) and std::terminate call one report writer, on an alternate signal stack, once per
// process; then the signal is passed on (to the handler that was there before, else the
// default action), so the process still ends as it would have.
//
// The writer runs inside a signal handler: it may only make async-signal-safe calls (open,
// write, close, mkdir, stat, readlink, SafeFormat...), never allocate, lock or log. The helpers
// below are safe there.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <ucontext.h>

#include <cstddef>
#include <cstdint>
#include <ctime>

namespace Platform {

// What a crash hands to the writer.
struct CrashInfo {
    int signal = 0;  // the signal; SIGABRT for std::terminate
    int code = 0;    // si_code
    const void* address =
        nullptr;  // si_addr: the faulting address of SIGSEGV, SIGBUS, SIGFPE, SIGILL
    const ucontext_t* context = nullptr;  // the faulting thread's registers
    bool terminate = false;               // std::terminate rather than a signal
};

using CrashWriter = void (*)(const CrashInfo& info, void* user);

// Installs the handlers with this writer and gives the calling thread the alternate stack.
// Call once on the main thread at start-up; a later call replaces the writer. NOT thread safe.
bool InstallCrashHandler(CrashWriter writer, void* user);
// Restores the handlers found at install time.
void RemoveCrashHandler();

// Register values of a context (0 where the machine has no such register).
uintptr_t InstructionPointer(const ucontext_t* context);
uintptr_t StackPointer(const ucontext_t* context);

// "SIGSEGV" and so on; "signal" for others.
const char* SignalName(int signal);

// Calendar fields of a time at the local offset captured when the handler was installed
// (localtime is not safe in a handler).
struct SafeTime {
    int year;   // e.g. 2026
    int month;  // 1-12
    int day;    // 1-31
    int hour;
    int minute;
    int second;
};
SafeTime SplitTime(time_t utc, long offsetSeconds);
SafeTime SafeLocalTime(time_t utc);
// Captures the local offset now (InstallCrashHandler does it too).
void CaptureLocalOffset();

// Creates every missing level of an absolute or relative '/' path (mkdir only).
bool SafeMakeDirs(const char* path);
// Writes all bytes; false on an error.
bool SafeWriteAll(int fd, const void* data, std::size_t size);

// The mapped file that contains address, from /proc/self/maps: its path, the start of its first
// mapping and the end of its last one. False when no file maps it.
bool FindModule(uintptr_t address, char* path, std::size_t pathSize, uintptr_t* start,
                uintptr_t* end);
// Calls visit for every mapped file once, in address order, with its path and range.
void ForEachModule(void (*visit)(const char* path, uintptr_t start, uintptr_t end, void* user),
                   void* user);
// The end of the readable mapping that contains address, or 0 when none does.
uintptr_t MappingEnd(uintptr_t address);
// Reads memory that the address sanitizer may hold poisoned (stack red zones); the caller has
// checked with MappingEnd that it is mapped.
uint8_t ReadByte(uintptr_t address);

// True when a debugger traces this process (TracerPid of /proc/self/status).
bool DebuggerAttached();

// A core-style ELF dump of the faulting thread: its registers (NT_PRSTATUS), the auxiliary
// vector and its stack from the stack pointer to the end of the stack's mapping (at most
// maxStack bytes). x86-64 only; false elsewhere or when a write fails.
bool WriteCoreDump(int fd, const CrashInfo& info, std::size_t maxStack = 1 << 20);

}  // namespace Platform
