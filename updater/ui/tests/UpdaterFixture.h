// What the tests of the updater's windows, application and lobby link share: a program folder
// of the test's own with the generated skin and a private runtime folder for the pipe and the
// lock, the updater's programs as processes of their own (the stand-in lobby, Refreshkit), and
// a tray icon that records what it was asked to show.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"
#include "updater/ui/TrayIcon.h"
#include "updater/ui/tests/UiTestFiles.h"

namespace UpdaterTest {

using namespace std::chrono_literals;

// Handles events until pred holds; false when the bound passes first.
template <class Pred>
bool WaitUntil(Pred pred, std::chrono::milliseconds bound = 30s) {
    QElapsedTimer clock;
    clock.start();
    while (!pred()) {
        if (clock.elapsed() > bound.count()) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// The path of a program of the build.
inline std::string BuildProgram(const std::string& name) { return UiTest::BinaryDir() + name; }

// Sets an environment variable while it lives.
using Testing::ScopedEnv;

// A program folder (REFRESHKIT_HOME) with the build's generated skin, and a runtime folder
// (XDG_RUNTIME_DIR) of the test's own, so that no other test's pipe or lock is ever met.
class UpdaterHome {
  public:
    UpdaterHome()
        : m_runtime(m_runtimeDir.path().toStdString()), m_runtimeEnv("XDG_RUNTIME_DIR", m_runtime) {
        std::error_code error;
        std::filesystem::create_directory_symlink(UiTest::BinaryDir() + "skin", m_home / "skin",
                                                  error);
        m_valid = m_home.IsValid() && m_runtimeDir.isValid() && !error;
    }
    ~UpdaterHome() {
        // The link only: the build's skin stays.
        std::error_code error;
        std::filesystem::remove(m_home / "skin", error);
    }
    UpdaterHome(const UpdaterHome&) = delete;
    UpdaterHome& operator=(const UpdaterHome&) = delete;

    bool IsValid() const { return m_valid; }
    std::string Path() const { return m_home.Path(); }
    std::vector<std::string> Beside() const { return m_home.Beside(); }
    std::string operator/(const std::string& relative) const { return m_home / relative; }
    const std::string& RuntimeFolder() const { return m_runtime; }

    // What a program started by the test runs with.
    QProcessEnvironment Environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("REFRESHKIT_HOME", QString::fromStdString(Path()));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(m_runtime));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        return env;
    }

    // An executable shell script at the relative path.
    bool WriteScript(const std::string& relative, const std::string& body) const {
        const std::string path = m_home / relative;
        if (!UiTest::WriteText(path, "#!/bin/sh\n" + body)) return false;
        std::error_code error;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, error);
        return !error;
    }

    // The build's Refreshkit under another name in the program folder (the copy "Moltwing").
    bool CopyUpdater(const std::string& name) const {
        const std::string from = BuildProgram("Refreshkit");
        const std::string to = m_home / name;
        std::error_code error;
        std::filesystem::create_hard_link(from, to, error);
        if (!error) return true;
        return std::filesystem::copy_file(from, to, error) && !error;
    }

  private:
    UiTest::ProgramHome m_home;
    QTemporaryDir m_runtimeDir;  // made with mode 0700, as the runtime folder must be
    std::string m_runtime;
    ScopedEnv m_runtimeEnv;
    bool m_valid = false;
};

// A program of the test's, its standard input and output taken line by line (fields split at
// tabs). Reading handles the test's own events meanwhile, so an updater in the test process
// keeps working. Killed when it still runs at the end.
class Child {
  public:
    // setup may set more of the process (its folder, what runs in the child before the program).
    Child(const std::string& program, const QStringList& args, const QProcessEnvironment& env,
          const std::function<void(QProcess&)>& setup = {}) {
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (setup) setup(m_process);
        m_process.start(QString::fromStdString(program), args);
        m_started = m_process.waitForStarted(20000);
    }
    ~Child() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(20000);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return m_started; }
    int Pid() const { return static_cast<int>(m_process.processId()); }

    // Writes one line of tab-separated fields.
    void Send(const std::vector<std::string>& fields) {
        std::string line;
        for (size_t i = 0; i < fields.size(); ++i) line += (i > 0 ? "\t" : "") + fields[i];
        line += '\n';
        m_process.write(line.data(), static_cast<qint64>(line.size()));
        m_process.waitForBytesWritten(5000);
    }

    // The next line whose first field is verb; lines before it are kept in Skipped(). Empty
    // when none comes within the bound or the program ends first.
    std::vector<std::string> Next(const std::string& verb, std::chrono::milliseconds bound = 60s) {
        std::vector<std::string> found;
        WaitUntil(
            [&] {
                while (m_process.canReadLine()) {
                    std::string line = m_process.readLine().toStdString();
                    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
                        line.pop_back();
                    }
                    std::vector<std::string> fields;
                    size_t start = 0;
                    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos;
                         start = tab + 1) {
                        fields.push_back(line.substr(start, tab - start));
                    }
                    fields.push_back(line.substr(start));
                    if (fields[0] == verb) {
                        found = std::move(fields);
                        return true;
                    }
                    m_skipped.push_back(std::move(fields));
                }
                return m_process.state() == QProcess::NotRunning;
            },
            bound);
        return found;
    }
    const std::vector<std::vector<std::string>>& Skipped() const { return m_skipped; }

    // Waits for the end; its exit code, or -1 when it did not end within the bound or crashed.
    int WaitExit(std::chrono::milliseconds bound = 60s) {
        if (!WaitUntil([&] { return m_process.state() == QProcess::NotRunning; }, bound)) {
            return -1;
        }
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    bool IsRunning() const { return m_process.state() != QProcess::NotRunning; }

  private:
    QProcess m_process;
    bool m_started = false;
    std::vector<std::vector<std::string>> m_skipped;
};

// The stand-in lobby serving the pipe; Ready tells that it listens.
class StandinLobby : public Child {
  public:
    explicit StandinLobby(const UpdaterHome& home, const QStringList& args = {})
        : Child(BuildProgram("StandinLobby"), args, home.Environment()) {}
    bool Ready() { return !Next("ready").empty(); }
};

// A tray icon that records each call in a log the test keeps; on a desktop with a tray, or
// without one (trayShown false).
class RecordingTray : public ITrayIcon {
  public:
    explicit RecordingTray(std::shared_ptr<std::vector<std::string>> log, bool trayShown = true)
        : m_log(std::move(log)), m_trayShown(trayShown) {}
    bool Add(QObject* receiver, UINT message, const std::string& tip) override {
        m_log->push_back("add " + std::to_string(message) + " " + tip);
        return receiver != nullptr && m_trayShown;
    }
    void Remove() override { m_log->push_back("remove"); }
    void ShowBalloon(const std::string& title, const std::string& text, int timeoutMs) override {
        m_log->push_back("balloon " + title + " " + text + " " + std::to_string(timeoutMs));
    }

  private:
    std::shared_ptr<std::vector<std::string>> m_log;
    bool m_trayShown;
};

// An opaque colour of the generated skin as the loader keeps it.
inline bool NearColour(QRgb pixel, const QColor& expected, int tolerance = 3) {
    const QColor shown = UiTest::Shown(expected);
    return std::abs(qRed(pixel) - shown.red()) <= tolerance &&
           std::abs(qGreen(pixel) - shown.green()) <= tolerance &&
           std::abs(qBlue(pixel) - shown.blue()) <= tolerance;
}

}  // namespace UpdaterTest
