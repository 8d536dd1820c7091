// The process's log writer: Log and LogFormat queue a line from any thread and return at once;
// the writer thread Base::CLogThread ("logthread") stamps each line when it writes it and appends
// it to the day file log/<year>-<month>/Lobby_<yyyy>-<mm>-<dd>.log under the program directory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "base/Lock.h"
#include "base/MemoryPool.h"
#include "base/Thread.h"

enum LogLevel {
    LOG_DEBUG = 0,
    LOG_INFO = 1,
    LOG_WARN = 2,
    LOG_ERROR = 3,
    LOG_OFF = 4,  // configured level only: nothing is written
};

// A time split into calendar fields at UTC+8 (the fields of the C library's struct tm).
struct CalendarTime {
    int32_t second;
    int32_t minute;
    int32_t hour;
    int32_t dayOfMonth;  // 1-31
    int32_t month;       // 0-11
    int32_t year;        // years since 1900
    int32_t weekday;     // 0 Sunday
    int32_t dayOfYear;   // 0-365
    int32_t daylight;    // always -1
};

// Splits seconds since 1970-01-01 00:00 UTC at a fixed offset of +8 hours.
CalendarTime SplitTimeUtc8(int64_t seconds);
// The writer's clock as "%04d-%02d-%02d %02d:%02d:%02d" at UTC+8.
std::string FormatTimestamp();

// Starts the writer with the configured level (clamped to 0..4). Only the first call counts.
void StartLog(int level);
// Stops the writer (500 ms), drops queued lines, closes the file. StartLog may follow.
void StopLog();
void Log(const char* text, int level);
void LogFormat(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

namespace Base {

class CLogThread : public CThread {
  public:
    static constexpr std::size_t kQueueLimit = 1024;
    static constexpr std::size_t kMaxText = 1023;

    // The record of one queued line.
    struct CLogPacket : CMemoryPool_Public<CLogPacket, 5> {
        uint8_t level = 0;
        char text[kMaxText + 1] = {};
    };

    using Clock = std::function<int64_t()>;                        // seconds since 1970, UTC
    using Encoder = std::function<std::string(std::string_view)>;  // memory text to file text

    // The one writer of the process; it lives to the end of the process.
    static CLogThread& Instance();

    CLogThread();
    ~CLogThread() override;

    void StartWriter(int level);
    void StopWriter();
    void Queue(int level, const char* text, std::size_t length);
    bool Accepts(int level) const;

    // Where "log/" is made; the program directory unless set (tests use a folder of their own).
    void SetProgramDir(std::string dir);
    // The clock for timestamps and file names; the system clock unless set.
    void SetClock(Clock clock);
    // The conversion of texts to the file's code page; the texts unchanged unless set.
    void SetEncoder(Encoder encoder);
    int64_t Now() const;
    // Lines waiting for the writer.
    std::size_t Queued() const;

  protected:
    // Writes what is queued, then sleeps until a line, a flush or the stop comes.
    int Run() override;
    void WakeToStop() override;

  private:
    void WriteRecord(const CLogPacket& record);
    void MakeMonthDir();
    void CloseFile();

    mutable CLock m_queueLock;  // the queue, the settings and StartLog/StopLog
    std::deque<CLogPacket*> m_queue;
    std::atomic<bool> m_started{false};
    std::atomic<int> m_level{LOG_OFF};
    std::atomic<int> m_producers{0};  // producers between their level check and their push

    // Writer thread only (StartLog sets them before the writer starts); the writer closes
    // its file when it ends.
    std::string m_programDir;
    std::string m_logDir;
    std::string m_monthDir;
    std::string m_prefix = "Lobby";
    bool m_dirReady = false;
    std::FILE* m_file = nullptr;
    int m_openDay = -1;
    int m_currentMonth = -1;
    Clock m_clock;
    Encoder m_encoder;
};

}  // namespace Base
