/*
 * Drives the log writer through its free functions and reads back the files it leaves, then checks
 * the calendar split that turns seconds into UTC+8 dates. The fixture points the shared writer at
 * a temporary folder and replaces its clock, so stamps are exact and a test can move time by
 * setting one field. The same clock has a gate that holds the writer in the middle of a line,
 * which makes queue limits and stops repeatable. Lines reach the disk from another thread, so the
 * tests poll for a text before they compare whole files.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "base/LogThread.h"
#include "base/LogThreadFlush.h"
#include "testing/PoolSeconds.h"
#include "testing/ThreadSwitches.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Seconds since 1970 of a wall-clock time at UTC+8.
int64_t Utc8(int year, int month, int day, int hour, int minute, int second) {
    // Zeroed so that the fields not set below hold no garbage when timegm reads the struct.
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // timegm takes the fields as UTC, so the eight hours are taken off: midnight of 1 January 1971
    // gives 31536000 - 28800 = 31507200.
    return static_cast<int64_t>(timegm(&tm)) - 8 * 3600;
}

// Gives an empty string when the file does not exist, so callers can poll for a file that is yet
// to be made.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Setup and clean-up around the one shared writer. Folder, clock and encoder are set on that
// instance and would outlive a test, so each test sets them afresh before it calls StartLog.
class LogThreadTest : public testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep test processes that run side by side out of each
        // other's folders.
        m_dir = fs::temp_directory_path() /
                ("logtest-" + std::to_string(::getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        Base::CLogThread& writer = Base::CLogThread::Instance();
        writer.SetProgramDir(m_dir.string());
        // The clock captures this fixture, so TearDown has to unset it before the fixture is
        // destroyed.
        writer.SetClock([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The test's own thread passes even a closed gate: if it blocked here, nobody would be
            // left to open it.
            m_cv.wait(lock,
                      [this] { return !m_gateClosed || std::this_thread::get_id() == m_main; });
            return m_now.load();
        });
        // Drops an encoder that an earlier test may have set on the shared instance.
        writer.SetEncoder(nullptr);
    }
    void TearDown() override {
        // Opened before the stop, because a writer held in the clock could not end.
        OpenGate();
        StopLog();
        Base::CLogThread::Instance().SetClock(nullptr);
        fs::remove_all(m_dir);
    }

    // Takes effect at the next clock read; a thread that has already left the clock is not held.
    void CloseGate() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_gateClosed = true;
    }
    void OpenGate() {
        {
            // The inner scope frees the mutex before the notify, so a woken thread can take it at
            // once.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_gateClosed = false;
        }
        m_cv.notify_all();
    }

    // The month folder has no leading zero but the day has: log/2026-3/Lobby_2026-03-14.log.
    fs::path DayFile(const char* month, const char* day) const {
        return m_dir / "log" / month / (std::string("Lobby_") + day + ".log");
    }

    // Waits until the file holds the text, within a bound.
    bool WaitForText(const fs::path& path, const std::string& text) const {
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (ReadFile(path).find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    // Waits until no descriptor of this process is open on the file, within a bound: the writer
    // keeps its day file open until it ends.
    static bool WaitForClosed(const fs::path& path) {
        // The entries of /proc/self/fd are links, and equivalent follows them to compare the files
        // themselves. A path that does not exist matches nothing and so counts as closed, which is
        // why a caller first waits for text in the file.
        const auto open = [&path] {
            std::error_code error;
            for (const auto& fd : fs::directory_iterator("/proc/self/fd", error)) {
                // A descriptor may go away between the listing and the comparison; this overload
                // then returns false instead of throwing.
                std::error_code ignored;
                if (fs::equivalent(fd.path(), path, ignored)) return true;
            }
            return false;
        };
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (open()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    fs::path m_dir;
    // Atomic because the test sets it while the writer's thread may be reading it.
    std::atomic<int64_t> m_now{Utc8(2026, 3, 14, 9, 5, 1)};
    // Guards m_gateClosed, which the clock's wait tests under it.
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_gateClosed = false;
    std::thread::id m_main = std::this_thread::get_id();
};

TEST_F(LogThreadTest, WritesStampedLinesToTheDayFileOfTheMonthFolder) {
    StartLog(LOG_DEBUG);
    Log("first", LOG_DEBUG);
    LogFormat(LOG_ERROR, "CLobbyDlg::InitNet %s %d", "port", 8000);
    const fs::path file = DayFile("2026-3", "2026-03-14");
    ASSERT_TRUE(WaitForText(file, "8000"));
    // Comparing the whole file also shows that nothing else was written and that the order was
    // kept.
    EXPECT_EQ(ReadFile(file),
              "2026-03-14 09:05:01 [DEBUG] first\n"
              "2026-03-14 09:05:01 [ERROR] CLobbyDlg::InitNet port 8000\n");
    EXPECT_EQ(FormatTimestamp(), "2026-03-14 09:05:01");
}

struct LevelCase {
    int configured;
    int level;
    bool written;
};

// A line is written when its level is at least the configured one. With 2, LOG_WARN passes and
// LOG_INFO does not; -5 lets LOG_DEBUG through, while 4 and 9 hold back even LOG_ERROR.
TEST_F(LogThreadTest, LevelTable) {
    const LevelCase cases[] = {
        {2, LOG_INFO, false},  {2, LOG_WARN, true},  {2, LOG_ERROR, true},  {0, LOG_DEBUG, true},
        {-5, LOG_DEBUG, true}, {3, LOG_WARN, false}, {4, LOG_ERROR, false}, {9, LOG_ERROR, false},
    };
    const fs::path file = DayFile("2026-3", "2026-03-14");
    int round = 0;
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "configured " << c.configured << " level " << c.level);
        // Without this, the sentinel of the previous case would satisfy the wait at once.
        fs::remove(file);
        StartLog(c.configured);
        const std::string probe = "probe" + std::to_string(round++);
        Log(probe.c_str(), c.level);
        if (c.configured < LOG_OFF) {
            // Queued after the probe and written at each level below LOG_OFF. Once it is in the
            // file, a missing probe was filtered out and is not merely late.
            Log("sentinel", LOG_ERROR);
            ASSERT_TRUE(WaitForText(file, "sentinel"));
            EXPECT_EQ(ReadFile(file).find(probe) != std::string::npos, c.written);
            StopLog();
        } else {
            // Off: nothing waits for the writer, and once it is stopped it writes no more.
            EXPECT_EQ(Base::CLogThread::Instance().Queued(), 0u);
            StopLog();
            EXPECT_FALSE(fs::exists(file));
        }
    }
}

TEST_F(LogThreadTest, SecondStartKeepsTheFirstLevel) {
    StartLog(LOG_ERROR);
    StartLog(LOG_DEBUG);
    Log("debug", LOG_DEBUG);
    Log("error", LOG_ERROR);
    const fs::path file = DayFile("2026-3", "2026-03-14");
    // The error line was logged last, so when it has arrived the debug line would be there too if
    // it had been let through.
    ASSERT_TRUE(WaitForText(file, "error"));
    EXPECT_EQ(ReadFile(file).find("debug"), std::string::npos);
}

TEST_F(LogThreadTest, LongLinesAreCutAt1023Characters) {
    StartLog(LOG_DEBUG);
    const std::string longText(2000, 'x');
    Log(longText.c_str(), LOG_ERROR);
    LogFormat(LOG_ERROR, "%s", std::string(2000, 'y').c_str());
    // A cut never splits a UTF-8 character: 1022 bytes and a two-byte one are cut before it.
    const std::string utf8 = std::string(1022, 'z') + "\xC2\xB7" + "tail";
    Log(utf8.c_str(), LOG_ERROR);
    // The same for a formatted line: "中" would be split at its third byte.
    LogFormat(LOG_ERROR, "%s%s", std::string(1021, 'w').c_str(), "中文");
    Log("end", LOG_ERROR);
    const fs::path file = DayFile("2026-3", "2026-03-14");
    ASSERT_TRUE(WaitForText(file, "end"));
    const std::string prefix = "2026-03-14 09:05:01 [ERROR] ";
    // The limit counts the text alone; stamp and level come on top. In the formatted case 1021 + 3
    // = 1024 bytes is one too many, so the whole character goes and 1021 remain.
    EXPECT_EQ(ReadFile(file), prefix + std::string(1023, 'x') + "\n" + prefix +
                                  std::string(1023, 'y') + "\n" + prefix + std::string(1022, 'z') +
                                  "\n" + prefix + std::string(1021, 'w') + "\n" + prefix + "end\n");
}

TEST_F(LogThreadTest, LineBeyondTheQueueLimitIsLost) {
    StartLog(LOG_DEBUG);
    CloseGate();
    Log("held", LOG_ERROR);  // taken by the writer, which then waits for the clock
    const auto until = std::chrono::steady_clock::now() + 5s;
    // An empty queue means the writer has taken the held line, so it no longer uses up one of the
    // places counted below.
    while (Base::CLogThread::Instance().Queued() != 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
    // The writer is stuck in the clock and takes nothing more, so 1024 lines fill the queue and
    // the 1025th is dropped.
    for (int i = 1; i <= 1025; ++i) LogFormat(LOG_ERROR, "line %d", i);
    EXPECT_EQ(Base::CLogThread::Instance().Queued(), 1024u);
    OpenGate();
    const fs::path file = DayFile("2026-3", "2026-03-14");
    ASSERT_TRUE(WaitForText(file, "line 1024\n"));
    const std::string text = ReadFile(file);
    EXPECT_EQ(text.find("line 1025"), std::string::npos);
    std::size_t at = text.find("held");
    for (int i = 1; i <= 1024 && at != std::string::npos; ++i) {
        at = text.find("line " + std::to_string(i) + "\n", at);
    }
    EXPECT_NE(at, std::string::npos) << "lines out of order";
}

TEST_F(LogThreadTest, DayAndMonthChangesOpenNewFiles) {
    m_now = Utc8(2026, 3, 31, 23, 59, 59);
    StartLog(LOG_DEBUG);
    Log("last of march", LOG_ERROR);
    const fs::path march = DayFile("2026-3", "2026-03-31");
    ASSERT_TRUE(WaitForText(march, "last of march"));
    // Moved only after the March line is on disk: the writer asks for the time after taking a
    // line, so an earlier change could stamp that line with April.
    m_now = Utc8(2026, 4, 1, 0, 0, 0);
    Log("first of april", LOG_ERROR);
    const fs::path april = DayFile("2026-4", "2026-04-01");
    ASSERT_TRUE(WaitForText(april, "first of april"));
    m_now = Utc8(2026, 4, 2, 0, 0, 0);
    Log("second of april", LOG_ERROR);
    ASSERT_TRUE(WaitForText(DayFile("2026-4", "2026-04-02"), "second of april"));
    EXPECT_EQ(ReadFile(march), "2026-03-31 23:59:59 [ERROR] last of march\n");
    EXPECT_EQ(ReadFile(april), "2026-04-01 00:00:00 [ERROR] first of april\n");
}

TEST_F(LogThreadTest, FilesAreAppendedAndTextsEncoded) {
    const fs::path file = DayFile("2026-3", "2026-03-14");
    fs::create_directories(file.parent_path());
    // The temporary stream closes at the end of the statement, so the old text is in the file
    // before the writer starts.
    std::ofstream(file) << "old\n";
    // Only the message is encoded; the expected line below has its stamp and level outside the
    // brackets.
    Base::CLogThread::Instance().SetEncoder(
        [](std::string_view text) { return "<" + std::string(text) + ">"; });
    StartLog(LOG_DEBUG);
    Log("new", LOG_ERROR);
    ASSERT_TRUE(WaitForText(file, "new"));
    EXPECT_EQ(ReadFile(file), "old\n2026-03-14 09:05:01 [ERROR] <new>\n");
}

TEST_F(LogThreadTest, StopDropsQueuedLinesAndLaterLines) {
    StartLog(LOG_DEBUG);
    CloseGate();
    Log("held", LOG_ERROR);
    const auto until = std::chrono::steady_clock::now() + 5s;
    // Waits until the writer holds the first line, so that it counts as being written and the ten
    // below as queued.
    while (Base::CLogThread::Instance().Queued() != 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
    for (int i = 0; i < 10; ++i) LogFormat(LOG_ERROR, "queued %d", i);
    StopLog();  // gives up waiting for the writer held at the gate
    Log("after stop", LOG_ERROR);
    OpenGate();
    const fs::path file = DayFile("2026-3", "2026-03-14");
    ASSERT_TRUE(WaitForText(file, "held"));
    // Only a writer that has ended can add no more, so the exact comparison has to wait for this.
    ASSERT_TRUE(WaitForClosed(file)) << "the writer did not end";
    EXPECT_EQ(ReadFile(file), "2026-03-14 09:05:01 [ERROR] held\n");
    EXPECT_EQ(Base::CLogThread::Instance().Queued(), 0u);
}

// A flush writes every queued line, in order, before it returns: the process may end at once
// after it (_exit), before the writer would have got to them.
TEST_F(LogThreadTest, FlushWritesEveryQueuedLineBeforeItReturns) {
    FlushLog();  // before the start: nothing to write, nothing made
    EXPECT_FALSE(fs::exists(m_dir / "log"));
    StartLog(LOG_DEBUG);
    // 300 lines stay below the queue limit of 1024, so none may be lost whatever the writer's
    // pace.
    for (int i = 0; i < 300; ++i) LogFormat(LOG_ERROR, "line %d", i);
    FlushLog();
    EXPECT_EQ(Base::CLogThread::Instance().Queued(), 0u);
    std::string expected;
    for (int i = 0; i < 300; ++i) {
        expected += "2026-03-14 09:05:01 [ERROR] line " + std::to_string(i) + "\n";
    }
    // Read without polling on purpose: the text must already be there when FlushLog returns.
    EXPECT_EQ(ReadFile(DayFile("2026-3", "2026-03-14")), expected);
}

// A writer with nothing to write sleeps until a line, a flush or its stop comes: it is not
// switched in while the seconds pass, a line queued to it is written at once, and the stop ends it.
TEST_F(LogThreadTest, AnIdleWriterSleepsUntilALineComes) {
    Testing::CPoolSeconds seconds;
    // Taken before the start, so that the writer can be told apart as the thread that is new
    // afterwards.
    const std::set<long> before = Testing::ThreadIds();
    StartLog(LOG_DEBUG);
    const long writer = Testing::NewThread(before);
    ASSERT_NE(writer, 0);
    const fs::path file = DayFile("2026-3", "2026-03-14");
    for (const char* line : {"first", "second"}) {
        Log(line, LOG_ERROR);
        ASSERT_TRUE(WaitForText(file, line));
        // Counting starts only once the writer is asleep again, or the switches of writing the
        // line would be counted as idle ones.
        ASSERT_TRUE(Testing::WaitUntil([&] { return Testing::SleepsInAWait(writer); }));
        ASSERT_TRUE(seconds.WaitForCalls(1));
        const long idle = Testing::Switches(writer);
        ASSERT_TRUE(seconds.WaitForCalls(2));
        // One switch is tolerated; a writer that woke up regularly to look for work would show
        // more.
        EXPECT_LE(Testing::Switches(writer) - idle, 1) << line;
    }
    FlushLog();
    StopLog();
    EXPECT_TRUE(Testing::WaitUntil([&] { return Testing::Switches(writer) < 0; }));
}

// Expected fields count as in the C library's tm: years from 1900, months and days of the year
// from 0, weekdays from Sunday as 0.
struct SplitCase {
    int64_t t;
    int year, month, day, hour, minute, second, weekday, dayOfYear;
};

TEST(SplitTimeUtc8, Table) {
    // Time 0 is already 08:00 on Thursday, 1 January 1970. The 1972 rows cross a leap day: 29
    // February is day 59, 1 March day 60 and 31 December day 365, against 364 in 1970.
    const SplitCase cases[] = {
        {0, 70, 0, 1, 8, 0, 0, 4, 0},
        {Utc8(1971, 1, 1, 0, 0, 0), 71, 0, 1, 0, 0, 0, 5, 0},
        {Utc8(1970, 12, 31, 23, 59, 59), 70, 11, 31, 23, 59, 59, 4, 364},
        {Utc8(1972, 2, 29, 12, 0, 0), 72, 1, 29, 12, 0, 0, 2, 59},
        {Utc8(1972, 3, 1, 0, 0, 0), 72, 2, 1, 0, 0, 0, 3, 60},
        {Utc8(1972, 12, 31, 0, 0, 0), 72, 11, 31, 0, 0, 0, 0, 365},
        {Utc8(2026, 3, 14, 9, 5, 1), 126, 2, 14, 9, 5, 1, 6, 72},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.t);
        const CalendarTime ct = SplitTimeUtc8(c.t);
        EXPECT_EQ(ct.year, c.year);
        EXPECT_EQ(ct.month, c.month);
        EXPECT_EQ(ct.dayOfMonth, c.day);
        EXPECT_EQ(ct.hour, c.hour);
        EXPECT_EQ(ct.minute, c.minute);
        EXPECT_EQ(ct.second, c.second);
        EXPECT_EQ(ct.weekday, c.weekday);
        EXPECT_EQ(ct.dayOfYear, c.dayOfYear);
        EXPECT_EQ(ct.daylight, -1);
    }
}

// Logs from its destructor at exit once armed. Built at start-up, before the writer is first
// used, so it is destroyed after anything that was built later.
struct LogsAtExit {
    ~LogsAtExit() {
        // Armed only inside the death test's child, so the ordinary test process logs nothing on
        // its way out.
        if (!armed) return;
        for (int i = 0; i < 50; ++i) LogFormat(LOG_ERROR, "late line %d", i);
    }
    bool armed = false;
} g_logsAtExit;

// A static destroyed after the writer's first use still logs safely in its destructor.
TEST(LogAtExit, StaticThatLogsInItsDestructor) {
    // This style starts the test program anew for the child instead of carrying on in a fork, so
    // the child builds and destroys its own statics.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The death test's child runs this body again: it takes the folder its parent named, which
    // the parent removes once the child has ended.
    const char* const kDirVariable = "LOBBY_TEST_LOGEXIT_DIR";
    // The parent finds the variable unset and names the folder; the child inherits it and keeps
    // that name, although its own process id differs.
    if (std::getenv(kDirVariable) == nullptr) {
        const fs::path named =
            fs::temp_directory_path() / ("logexit-" + std::to_string(::getpid()));
        ::setenv(kDirVariable, named.c_str(), 1);
    }
    const fs::path dir = std::getenv(kDirVariable);
    fs::remove_all(dir);
    fs::create_directories(dir);
    // std::exit runs the destructors of statics, which a plain _exit would skip. Exit code 0 then
    // shows that the fifty late lines did not crash the child.
    EXPECT_EXIT(
        {
            Base::CLogThread::Instance().SetProgramDir(dir.string());
            StartLog(LOG_DEBUG);
            Log("early", LOG_ERROR);
            g_logsAtExit.armed = true;
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    fs::remove_all(dir);
    ::unsetenv(kDirVariable);
}

TEST(SplitTimeUtc8, AgreesWithTheCLibraryUntil2100) {
    // A fixed seed gives the same times on each run, so a failure can be repeated.
    std::mt19937_64 random(42);
    std::uniform_int_distribution<int64_t> pick(0, Utc8(2099, 12, 31, 23, 59, 59));
    for (int i = 0; i < 20000; ++i) {
        const int64_t t = pick(random);
        // Shifted by eight hours, the time read as UTC by gmtime_r shows the UTC+8 wall clock.
        const time_t shifted = static_cast<time_t>(t + 8 * 3600);
        std::tm tm{};
        gmtime_r(&shifted, &tm);
        const CalendarTime ct = SplitTimeUtc8(t);
        // The daylight field is left out: gmtime_r sets its own to 0, while the split gives -1.
        ASSERT_EQ(std::make_tuple(ct.year, ct.month, ct.dayOfMonth, ct.hour, ct.minute, ct.second,
                                  ct.weekday, ct.dayOfYear),
                  std::make_tuple(tm.tm_year, tm.tm_mon, tm.tm_mday, tm.tm_hour, tm.tm_min,
                                  tm.tm_sec, tm.tm_wday, tm.tm_yday))
            << t;
    }
}

}  // namespace
