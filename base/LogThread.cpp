#include "base/LogThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/LogThreadFlush.h"
#include "base/ProgramDir.h"

namespace {

// A flush asks the writer for a pass over the queue and waits until it has found the queue
// empty after the ask: every line queued before the ask is written then.
// A writer that found the queue empty sleeps until a line, a flush or its stop comes.
struct FlushState {
    std::mutex mutex;
    std::condition_variable wake;  // the writer: a line, a flush or the stop came
    std::condition_variable done;  // the flushers: a pass has ended
    uint64_t asked = 0;
    uint64_t passed = 0;
    // The writer sleeps, or is about to after a last look at the queue: a producer wakes it.
    std::atomic<bool> sleeping{false};
    bool woken = false;  // a line was queued for the sleeping writer
};

// Tells the sleeping writer that something came. Any thread.
void WakeWriter(FlushState& f) {
    {
        std::lock_guard<std::mutex> lock(f.mutex);
        f.woken = true;
    }
    f.wake.notify_all();
}

// Never destroyed: the writer thread still waits on it while statics are destroyed at exit.
FlushState& Flush() {
    static FlushState* const state = new FlushState;
    return *state;
}
constexpr auto kFlushBound = std::chrono::seconds(2);

const char* const kLevelTags[] = {" [DEBUG] ", " [INFO ] ", " [WARN ] ", " [ERROR] "};

bool IsLeap(int yearsSince1900) { return (yearsSince1900 + 1900) % 4 == 0; }

// Length of a cut at most max bytes long that ends on a UTF-8 character boundary.
std::size_t CutUtf8(const char* text, std::size_t length, std::size_t max) {
    if (length <= max) return length;
    std::size_t cut = max;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

}  // namespace

CalendarTime SplitTimeUtc8(int64_t t) {
    CalendarTime ct{};
    ct.second = static_cast<int32_t>(t % 60);
    const int64_t m = t / 60;
    ct.minute = static_cast<int32_t>(m % 60);
    const int64_t h = m / 60 + 8;
    ct.hour = static_cast<int32_t>(h % 24);
    const int64_t days = h / 24;
    ct.weekday = static_cast<int32_t>((days + 4) % 7);

    const int64_t cycles = days / 1461;
    int64_t d = days % 1461;
    int year = 70 + static_cast<int>(4 * cycles);
    for (;;) {
        const int length = IsLeap(year) ? 366 : 365;
        if (d < length) break;
        d -= length;
        ++year;
    }
    ct.year = year;
    ct.dayOfYear = static_cast<int32_t>(d);

    static const int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int month = 0;
    for (; month < 11; ++month) {
        const int length = kMonthDays[month] + (month == 1 && IsLeap(year) ? 1 : 0);
        if (d < length) break;
        d -= length;
    }
    ct.month = month;
    ct.dayOfMonth = static_cast<int32_t>(d + 1);
    ct.daylight = -1;
    return ct;
}

std::string FormatTimestamp() {
    const CalendarTime ct = SplitTimeUtc8(Base::CLogThread::Instance().Now());
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", ct.year + 1900,
                  ct.month + 1, ct.dayOfMonth, ct.hour, ct.minute, ct.second);
    return buffer;
}

void StartLog(int level) { Base::CLogThread::Instance().StartWriter(level); }

void StopLog() { Base::CLogThread::Instance().StopWriter(); }

void FlushLog() {
    // Started with a level that writes: Accepts(LOG_ERROR) tells both.
    if (!Base::CLogThread::Instance().Accepts(LOG_ERROR)) return;
    FlushState& f = Flush();
    std::unique_lock<std::mutex> lock(f.mutex);
    const uint64_t ticket = ++f.asked;
    f.wake.notify_all();
    // A writer that cannot write (a stalled disk) does not hold the end of the process.
    f.done.wait_for(lock, kFlushBound, [&f, ticket] { return f.passed >= ticket; });
}

void Log(const char* text, int level) {
    if (text == nullptr) return;
    Base::CLogThread::Instance().Queue(level, text, std::strlen(text));
}

void LogFormat(int level, const char* format, ...) {
    Base::CLogThread& writer = Base::CLogThread::Instance();
    if (format == nullptr || !writer.Accepts(level)) return;
    // Room for the bytes of a character that a cut at kMaxText would split, so that Queue cuts
    // before it as it does for Log.
    char text[Base::CLogThread::kMaxText + 4];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (written < 0) return;
    const std::size_t length =
        std::min<std::size_t>(static_cast<std::size_t>(written), sizeof text - 1);
    writer.Queue(level, text, length);
}

namespace Base {

CLogThread& CLogThread::Instance() {
    // Never destroyed: statics destroyed late and threads still running at exit may log until
    // the process ends. Lines are flushed one by one, so none written is lost with the process.
    static CLogThread* const instance = new CLogThread;
    return *instance;
}

CLogThread::CLogThread() : CThread("logthread") {}

CLogThread::~CLogThread() {
    StopAndWait(1000);  // the writer closes its own file when it ends
    for (CLogPacket* record : m_queue) delete record;
}

void CLogThread::SetProgramDir(std::string dir) {
    CAutoLock guard(m_queueLock);
    if (!dir.empty() && dir.back() != '/') dir += '/';
    m_programDir = std::move(dir);
}

void CLogThread::SetClock(Clock clock) {
    CAutoLock guard(m_queueLock);
    m_clock = std::move(clock);
}

void CLogThread::SetEncoder(Encoder encoder) {
    CAutoLock guard(m_queueLock);
    m_encoder = std::move(encoder);
}

int64_t CLogThread::Now() const {
    Clock clock;
    {
        CAutoLock guard(m_queueLock);
        clock = m_clock;
    }
    if (clock) return clock();
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::size_t CLogThread::Queued() const {
    CAutoLock guard(m_queueLock);
    return m_queue.size();
}

bool CLogThread::Accepts(int level) const {
    const int configured = m_level.load(std::memory_order_relaxed);
    return m_started.load(std::memory_order_acquire) && configured != LOG_OFF &&
           level >= configured;
}

void CLogThread::StartWriter(int level) {
    CAutoLock guard(m_queueLock);
    if (m_started.load()) return;
    m_logDir = (m_programDir.empty() ? ProgramDir() : m_programDir) + "log/";
    m_level.store(level < 0 ? 0 : (level > LOG_OFF ? LOG_OFF : level));
    m_prefix = "Lobby";
    m_openDay = -1;
    m_currentMonth = -1;
    MakeMonthDir();
    m_started.store(true, std::memory_order_release);
    CThread::Start();
}

void CLogThread::StopWriter() {
    {
        CAutoLock guard(m_queueLock);
        if (!m_started.load()) return;
        m_started.store(false, std::memory_order_release);
    }
    // The queue lock is free while the writer ends, so it can finish the record it holds.
    Stop(500);
    // Producers that passed the level check before "started" was cleared finish their push
    // before the pool's free blocks go back to the heap.
    while (m_producers.load(std::memory_order_acquire) != 0) std::this_thread::yield();
    CAutoLock guard(m_queueLock);
    for (CLogPacket* record : m_queue) delete record;
    m_queue.clear();
    CLogPacket::FreeAll();
}

void CLogThread::Queue(int level, const char* text, std::size_t length) {
    m_producers.fetch_add(1, std::memory_order_acq_rel);
    if (Accepts(level)) {
        CLogPacket* record = new CLogPacket;
        record->level =
            static_cast<uint8_t>(level < 0 ? 0 : (level > LOG_ERROR ? LOG_ERROR : level));
        const std::size_t cut = CutUtf8(text, length, kMaxText);
        std::memcpy(record->text, text, cut);
        record->text[cut] = '\0';
        bool queued = false;
        {
            CAutoLock guard(m_queueLock);
            if (m_queue.size() < kQueueLimit) {
                m_queue.push_back(record);
                queued = true;
            }
        }
        if (!queued) delete record;
        // After the append: either the writer's last look finds the line, or it is told.
        if (queued && Flush().sleeping.load()) WakeWriter(Flush());
    }
    m_producers.fetch_sub(1, std::memory_order_acq_rel);
}

void CLogThread::WakeToStop() { WakeWriter(Flush()); }

int CLogThread::Run() {
    FlushState& f = Flush();
    while (IsRunning()) {
        uint64_t asked;
        {
            std::lock_guard<std::mutex> flush(f.mutex);
            asked = f.asked;
        }
        CLogPacket* record = nullptr;
        {
            CAutoLock guard(m_queueLock);
            if (!m_queue.empty()) {
                record = m_queue.front();
                m_queue.pop_front();
            }
        }
        if (record != nullptr) {
            WriteRecord(*record);
            delete record;
            continue;
        }
        // Empty after the flushes asked so far: they are done. Then sleep until a line, a
        // flush or the stop comes.
        std::unique_lock<std::mutex> flush(f.mutex);
        if (f.passed < asked) {
            f.passed = asked;
            f.done.notify_all();
        }
        f.woken = false;
        f.sleeping.store(true);
        if (Queued() == 0) {
            f.wake.wait(flush,
                        [this, &f, asked] { return f.woken || f.asked != asked || !IsRunning(); });
        }
        f.sleeping.store(false);
    }
    CloseFile();
    return 0;
}

void CLogThread::WriteRecord(const CLogPacket& record) {
    const int64_t now = Now();
    const CalendarTime ct = SplitTimeUtc8(now);
    bool forceNew = false;
    if (ct.month != m_currentMonth) {
        MakeMonthDir();
        forceNew = true;
    }
    if (!m_dirReady) return;
    if (m_file == nullptr || m_openDay != ct.dayOfMonth || forceNew) {
        CloseFile();
        char name[80];
        std::snprintf(name, sizeof name, "_%02d-%02d-%02d.log", ct.year + 1900, ct.month + 1,
                      ct.dayOfMonth);
        const std::string path = m_monthDir + m_prefix + name;
        m_file = std::fopen(path.c_str(), "ab");
        if (m_file == nullptr) return;
        m_openDay = ct.dayOfMonth;
    }
    char stamp[80];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", ct.year + 1900,
                  ct.month + 1, ct.dayOfMonth, ct.hour, ct.minute, ct.second);
    Encoder encoder;
    {
        CAutoLock guard(m_queueLock);
        encoder = m_encoder;
    }
    std::string line = stamp;
    line += kLevelTags[record.level];
    line += encoder ? encoder(record.text) : std::string(record.text);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), m_file);
    std::fflush(m_file);
}

void CLogThread::MakeMonthDir() {
    const CalendarTime ct = SplitTimeUtc8(Now());
    m_dirReady = false;
    char month[48];
    std::snprintf(month, sizeof month, "%d-%d/", ct.year + 1900, ct.month + 1);
    std::error_code ec;
    if (!std::filesystem::is_directory(m_logDir, ec) &&
        !std::filesystem::create_directory(m_logDir, ec)) {
        return;
    }
    m_monthDir = m_logDir + month;
    if (std::filesystem::is_directory(m_monthDir, ec) ||
        std::filesystem::create_directory(m_monthDir, ec)) {
        m_dirReady = true;
        m_currentMonth = ct.month;
    }
}

void CLogThread::CloseFile() {
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

}  // namespace Base
