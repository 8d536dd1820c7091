// Where the base library's diagnostics go. The library writes them to stderr a line each, tagged
// "Info: ", "Warning: " or "Error: " (the link layer "INFO: ", "ERROR: "); in its own files
// stderr is the calling thread's diagnostic stream (base/DiagnosticStream.h).
//
// Until a program routes them the lines reach standard error as written. Routed, every line goes
// to the program's sink with its level and without its tag, and standard error gets only what is
// wrong (warnings, errors and untagged lines), each text once in the process's life: a fault that
// repeats is in the log every time, on the terminal once.
#pragma once

#include <cstdio>
#include <functional>
#include <string_view>

namespace Base {

// level: LOG_INFO, LOG_WARN or LOG_ERROR (base/LogThread.h); text without tag or line end. Called
// on the thread that wrote the line, which may hold locks of its own: the sink only hands the
// text on (the log writer's Log does).
using DiagnosticSink = std::function<void(int level, std::string_view text)>;

// From now on the diagnostics go to sink (an empty one drops them), and standard error keeps
// what is wrong, once. A program calls it at its start, before it starts threads.
void RouteDiagnostics(DiagnosticSink sink);
// RouteDiagnostics to the process's log writer (Log).
void RouteDiagnosticsToLog();
// Back to standard error as written, as before any route (a test's end).
void RouteDiagnosticsToTerminal();
// One diagnostic of the program's own (Qt's messages, for one): to the sink, and to standard error
// as "Warning: text" or "Error: text" when it is wrong and was not shown before. Unrouted it goes
// to standard error as it is. Any thread.
void Diagnose(int level, std::string_view text);

// The level of a written line by its tag, with the text after the tag: untagged lines are errors.
int DiagnosticLevelOf(std::string_view line, std::string_view* text);

// Behind stderr in the library's files: standard error until the diagnostics are routed, then a
// line-buffered stream of the calling thread that hands each line to Diagnose.
std::FILE* DiagnosticStream();

}  // namespace Base
