// The updater's crash report: on a fatal signal or std::terminate it writes "ERRORLOG.TXT" (what
// failed, where, the machine, the registers, the stack and the loaded modules) and "CRASH.DMP"
// (a core-style dump of the faulting thread) into its program directory, once per process,
// starts the reporter "Crash" from there when it exists, and passes the signal on.
//
// Everything from CrashFilter down runs inside the signal handler: async-signal-safe calls
// only. The formatters are plain functions that tests call directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

#include "platform/CrashHandler.h"

namespace Refreshkit {

// Installs the handler; the texts and names it needs are prepared here. Call first thing at
// start-up, on the main thread.
bool InstallCrashHandler();
// The program path and the user name that the report shows, UTF-8 (written in GBK);
// InstallCrashHandler takes them from the running program. Not in the handler.
void SetReportIdentity(const std::string& programPath, const std::string& userName);
// The handler's writer: WriteCrashReport with "程序异常退出"; 1 when the reporter was started.
int CrashFilter(const Platform::CrashInfo& info);
// Writes the two files, once per process (later calls return 0 and write nothing); text is
// UTF-8 and is written in GBK. Returns 1 when the reporter was started, else 0.
int WriteCrashReport(const Platform::CrashInfo* info, const char* text);

// The text of an exception code of the table ("an Access Violation" for 0xC0000005, ...).
const char* ExceptionDescription(uint32_t code);
// The exception code that stands for a signal (and its si_code): SIGSEGV 0xC0000005 or, near
// the stack pointer, 0xC00000FD; SIGFPE by kind; std::terminate 0xE06D7363; and so on.
uint32_t SignalExceptionCode(int signal, int code, bool terminate, uintptr_t faultAddress,
                             uintptr_t stackPointer);

// "%d/%d/%d %02d:%02d:%02d" of month, day, year, hour, minute and second, the seconds in
// 2-second steps; "" for a time a DOS date cannot hold (before 1980 or after 2107).
std::size_t FormatFileTime(char* out, std::size_t size, const Platform::SafeTime& time);
// One line of the stack dump: "0x<address>: ", count / 4 words (1 to 4) as "%08x ", nine
// blanks for each missing word, the bytes as characters ('.' below 32 and from 127), "\r\n".
std::size_t FormatStackLine(char* out, std::size_t size, uintptr_t address, const uint8_t* bytes,
                            std::size_t count);
// Megabytes with any part of one counted whole.
uint64_t MegaBytes(uint64_t bytes);

// Called inside the handler once both files are written (tests use it to crash a second time).
void SetCrashReportHook(void (*hook)());

}  // namespace Refreshkit
