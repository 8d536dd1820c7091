// The lines the process's log writer wrote below a folder (LogFile), and the writer started
// into a folder of the test's own (LogCapture). One capture at a time; the writer is stopped
// again, and pointed back at the program directory, when the capture ends.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/LogThread.h"
#include "util/CodePage.h"

namespace LobbyTest {

// The log files below dir/log/, while the writer runs. They are written in GBK, as the lobby
// writes them.
class LogFile {
  public:
    explicit LogFile(std::string dir) : m_dir(std::move(dir)) {
        Base::CLogThread::Instance().SetEncoder(
            [](std::string_view text) { return Utf8ToAnsi(text); });
    }

    // The texts of every line written so far (without stamp and level), once a marker line
    // queued after them has reached the file; empty when it does not within 10 s.
    std::vector<std::string> Texts() {
        const std::string marker = "-- capture mark " + std::to_string(++m_marks);
        const auto start = std::chrono::steady_clock::now();
        auto next = start;
        while (std::chrono::steady_clock::now() < start + std::chrono::seconds(10)) {
            // A full queue drops lines: the marker goes again until one arrives.
            if (std::chrono::steady_clock::now() >= next) {
                Log(marker.c_str(), LOG_ERROR);
                next += std::chrono::milliseconds(500);
            }
            std::vector<std::string> texts;
            bool marked = false;
            for (const std::string& line : ReadLines()) {
                // "yyyy-mm-dd hh:mm:ss [LEVEL] text"
                const std::string text = line.size() > 28 ? line.substr(28) : std::string();
                if (text == marker) {
                    marked = true;
                    break;
                }
                if (text.rfind("-- capture ", 0) != 0) texts.push_back(text);
            }
            if (marked) return texts;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }
    // How many written lines contain part.
    int Count(const std::string& part) {
        int n = 0;
        for (const std::string& text : Texts()) n += text.find(part) != std::string::npos ? 1 : 0;
        return n;
    }

  protected:
    // A line holding part has been written within limit.
    bool Written(const std::string& part, std::chrono::milliseconds limit) const {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            for (const std::string& line : ReadLines()) {
                if (line.find(part) != std::string::npos) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

  private:
    std::vector<std::string> ReadLines() const {
        std::vector<std::string> lines;
        std::error_code ec;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(m_dir + "/log", ec)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path());
            for (std::string line; std::getline(in, line);) lines.push_back(AnsiToUtf8(line));
        }
        return lines;
    }

    std::string m_dir;
    int m_marks = 0;
};

class LogCapture : public LogFile {
  public:
    // dir: an existing folder; the log goes to dir/log/.
    explicit LogCapture(const std::string& dir, int level = LOG_DEBUG) : LogFile(dir) {
        Base::CLogThread::Instance().SetProgramDir(dir);
        // A writer that an earlier stop left running (its 500 ms ran out on a busy machine)
        // keeps the next one from starting, and lines then wait unwritten: start again until a
        // line of ours is written.
        for (int attempt = 0; attempt < 20; ++attempt) {
            StopLog();
            StartLog(level);
            const std::string probe = "-- capture start " + std::to_string(attempt);
            Log(probe.c_str(), LOG_ERROR);
            if (level > LOG_ERROR || Written(probe, std::chrono::seconds(1))) break;
        }
    }
    ~LogCapture() {
        StopLog();
        Base::CLogThread::Instance().SetProgramDir("");
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
};

}  // namespace LobbyTest
