/*
 * Carries diagnostic text either straight to the terminal or, once a sink is set, line by line to
 * that sink. DiagnosticStream decides which at each call: unrouted, it returns the C library's
 * stream; routed, it returns a stream kept per thread, whose write hook cuts complete lines, reads
 * the level from a leading tag and passes both to Diagnose. Diagnose feeds the sink and also shows
 * warnings and errors on the terminal. The routing state is shared by all threads under one mutex.
 */
#include "base/Diagnostics.h"

#include <mutex>
#include <set>
#include <string>

#include "base/LogThread.h"

namespace Base {

namespace {

// Texts already shown on the terminal; past this many a new one is shown without being kept.
constexpr std::size_t kShownLimit = 1024;
// A line that never ends is handed on in pieces of this size.
constexpr std::size_t kLineLimit = 4096;

// The C library's standard error stream itself, not the library's diagnostic stream.
#pragma push_macro("stderr")
#undef stderr
std::FILE* Terminal() { return stderr; }
#pragma pop_macro("stderr")

struct Routing {
    std::mutex mutex;
    bool routed = false;
    DiagnosticSink sink;
    std::set<std::string, std::less<>> shown;
};

Routing& TheRouting() {
    // Never destroyed: threads may write while the process's statics go.
    static Routing* routing = new Routing;
    return *routing;
}

bool Routed() {
    Routing& routing = TheRouting();
    std::lock_guard lock(routing.mutex);
    return routing.routed;
}

void Write(std::FILE* file, std::string_view a, std::string_view b) {
    std::string line;
    line.reserve(a.size() + b.size() + 1);
    // One fwrite for text and line end keeps lines of several threads whole, since stdio locks the
    // stream for each call.
    line.append(a).append(b).push_back('\n');
    std::fwrite(line.data(), 1, line.size(), file);
    std::fflush(file);
}

// One thread's stream: complete lines go to Diagnose, the rest waits for its line end.
class CLineStream {
  public:
    ~CLineStream() {
        // fclose first flushes what stdio still buffers through OnWrite, then calls OnClose, so an
        // unfinished last line is handed on when the thread ends.
        if (m_file != nullptr) std::fclose(m_file);
    }
    std::FILE* File() {
        if (m_file == nullptr) {
            const cookie_io_functions_t io{nullptr, &CLineStream::OnWrite, nullptr,
                                           &CLineStream::OnClose};
            m_file = ::fopencookie(this, "w", io);
            if (m_file != nullptr) std::setvbuf(m_file, nullptr, _IOLBF, kLineLimit);
        }
        return m_file != nullptr ? m_file : Terminal();
    }

  private:
    static ssize_t OnWrite(void* cookie, const char* data, std::size_t size) {
        auto* self = static_cast<CLineStream*>(cookie);
        self->m_pending.append(data, size);
        std::size_t start = 0;
        // With "Warning: a\nb" pending, "Warning: a" is handed on and "b" stays until its line end
        // arrives.
        for (std::size_t end; (end = self->m_pending.find('\n', start)) != std::string::npos;
             start = end + 1) {
            self->Hand(std::string_view(self->m_pending).substr(start, end - start));
        }
        self->m_pending.erase(0, start);
        if (self->m_pending.size() >= kLineLimit) {
            self->Hand(self->m_pending);
            self->m_pending.clear();
        }
        return static_cast<ssize_t>(size);
    }
    static int OnClose(void* cookie) {
        auto* self = static_cast<CLineStream*>(cookie);
        if (!self->m_pending.empty()) self->Hand(self->m_pending);
        self->m_pending.clear();
        return 0;
    }
    void Hand(std::string_view line) {
        std::string_view text;
        const int level = DiagnosticLevelOf(line, &text);
        Diagnose(level, text);
    }

    std::FILE* m_file = nullptr;
    std::string m_pending;
};

}  // namespace

int DiagnosticLevelOf(std::string_view line, std::string_view* text) {
    static constexpr struct {
        std::string_view tag;
        int level;
    } kTags[] = {{"Info: ", LOG_INFO},
                 {"INFO: ", LOG_INFO},
                 {"Warning: ", LOG_WARN},
                 {"Error: ", LOG_ERROR},
                 {"ERROR: ", LOG_ERROR}};
    for (const auto& tag : kTags) {
        if (line.substr(0, tag.tag.size()) == tag.tag) {
            *text = line.substr(tag.tag.size());
            return tag.level;
        }
    }
    *text = line;
    // A line without a known tag at its very start counts as an error, so it also reaches the
    // terminal.
    return LOG_ERROR;
}

void RouteDiagnostics(DiagnosticSink sink) {
    Routing& routing = TheRouting();
    std::lock_guard lock(routing.mutex);
    // An empty sink still counts as routed: Diagnose then drops levels below LOG_WARN and shows
    // the others on the terminal.
    routing.routed = true;
    routing.sink = std::move(sink);
}

void RouteDiagnosticsToLog() {
    RouteDiagnostics([](int level, std::string_view text) {
        // Log cuts at its own limit; the text need not end where the view does.
        LogFormat(level, "%.*s", static_cast<int>(text.size()), text.data());
    });
}

void RouteDiagnosticsToTerminal() {
    Routing& routing = TheRouting();
    std::lock_guard lock(routing.mutex);
    routing.routed = false;
    routing.sink = nullptr;
    routing.shown.clear();
}

void Diagnose(int level, std::string_view text) {
    Routing& routing = TheRouting();
    bool routed;
    DiagnosticSink sink;
    bool show = false;
    {
        std::lock_guard lock(routing.mutex);
        routed = routing.routed;
        if (routed) {
            // The sink is copied here and called after the lock is left, because the mutex is not
            // recursive and a sink that calls RouteDiagnostics would otherwise deadlock.
            sink = routing.sink;
            if (level >= LOG_WARN) {
                // The text is compared without its level: "Error: x" after "Warning: x" is not
                // shown again. Once the set is full the left side is true, so nothing more is
                // stored and repeats are shown too.
                show = routing.shown.size() >= kShownLimit || routing.shown.emplace(text).second;
            }
        }
    }
    if (!routed) {
        Write(Terminal(), "", text);
        return;
    }
    if (sink) sink(level, text);
    if (show) Write(Terminal(), level >= LOG_ERROR ? "Error: " : "Warning: ", text);
}

std::FILE* DiagnosticStream() {
    if (!Routed()) return Terminal();
    thread_local CLineStream stream;
    return stream.File();
}

}  // namespace Base
