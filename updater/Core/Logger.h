// The updater's logger: process-wide settings and LogLine, one line built like a stream and
// written when it ends, synchronously, by the thread that ends it, under a lock, so that lines
// of different threads never mix. A FATAL line ends the program. The lobby has its own log
// writer (base/LogThread.h); this one belongs to the updater only.
//
//   RKLOG(Refreshkit::kLogError) << "download failed: " << code;
#pragma once

#include <cstdint>
#include <ctime>
#include <sstream>
#include <string>
#include <string_view>

namespace Refreshkit {

enum LogSeverity : int {
    kLogInfo = 0,
    kLogWarning = 1,
    kLogError = 2,
    kLogFatal = 3,
};

// "INFO", "WARNING", "ERROR", "FATAL"; "UNKNOWN" for other values.
const char* LogLevelName(int level);

// Destinations of LogInit.
enum : int {
    kLogToFile = 0,
    kLogToDebugger = 1,  // standard error, in UTF-8
    kLogToBoth = 2,
};

// Closes the open file and stores the settings. For any destination but kLogToDebugger: a
// relative path (or "" for "debug.log") is taken below the updater's program directory, and
// the file of that path is deleted unless keepOldFile. lockMode 0 also orders other processes
// that log to the same file (a lock on the file); others order this process's threads only.
// Call at start-up before other threads log.
void LogInit(const std::string& path, int destination, int lockMode, bool keepOldFile);
void SetMinLogLevel(int level);
// What shows a FATAL line when "Notavox" cannot be started: the updater's user interface sets a
// hook that shows it (on its own thread) and returns true; false, or no hook, writes the line to
// standard error. Any thread; the hook runs on the thread that logs the line.
void SetFatalMessageHook(bool (*hook)(const std::string& text));
void SetLogItems(bool processId, bool threadId, bool timeStamp, bool tickCount);
// The full path of the log file, once LogInit has run.
std::string LogFilePath();

// The updater's start-up: "refreshkit.log" emptied, this process's lock, every prefix item.
void StartRefreshkitLog(int minLevel);
// The level of "Config.ini" [DEBUG] "Level" in the program directory; 2 when it is missing.
int ConfiguredLogLevel();

struct LogPrefixItems {
    bool processId = true;
    bool threadId = true;
    bool timeStamp = true;
    bool tickCount = true;
};
// "[pid:tid:MMDD/HHMMSS:tick:LEVEL:file(line)] " with the enabled items; file is cut after its
// last '\' or '/'.
std::string FormatLogPrefix(const LogPrefixItems& items, long processId, long threadId,
                            const std::tm& localTime, uint32_t tick, int level,
                            std::string_view sourceFile, int line);

class LogLine {
  public:
    LogLine(const char* sourceFile, int line, int level);
    LogLine(const char* sourceFile, int line);  // kLogInfo
    // Writes the line (Flush).
    ~LogLine();
    LogLine(const LogLine&) = delete;
    LogLine& operator=(const LogLine&) = delete;

    template <typename T>
    LogLine& operator<<(const T& value) {
        m_stream << value;
        return *this;
    }

  private:
    void WritePrefix(const char* sourceFile, int line);
    void Flush();

    int m_level;
    std::ostringstream m_stream;
};

}  // namespace Refreshkit

#define RKLOG(level) ::Refreshkit::LogLine(__FILE__, __LINE__, (level))
