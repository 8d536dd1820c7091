// The fixture of the lobby's roads end to end: the local platform as a process of its own with
// its journal, the lobby run through the entry its main calls, each road in a child process of
// its own, the typed login, and the boxes the player answers, all through the window system.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "account/LoginDlg.h"
#include "lobby/LobbyApp.h"
#include "lobby/LobbyDlg.h"
#include "lobby/MsgboxPool.h"
#include "lobby/tests/LobbyFixture.h"
#include "lobby/tests/WindowSteps.h"
#include "net/LobbyNet.h"
#include "net/Pool.h"
#include "skin/Msgbox.h"
#include "testing/ProgramDir.h"
#include "testing/TempDir.h"
#include "testing/WindowSystem.h"
#include "testing/peer/Journal.h"

namespace RoadTest {

constexpr int kWaitMs = 15000;

inline bool WaitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, kWaitMs); }

// The platform's process, its READY line and its journal file.
class PlatformProcess {
  public:
    bool Start(const std::string& home, const std::string& world = {}) {
        QStringList args{"--home", QString::fromStdString(home), "--journal",
                         QString::fromStdString(m_journal)};
        if (!world.empty()) args << "--world" << QString::fromStdString(world);
        // The platform ends with the road's process and holds none of its descriptors: a road
        // that dies leaves no platform behind, nor a pipe its parent would wait on for ever.
        m_process.setChildProcessModifier([] {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            for (int fd = 3; fd < 1024; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        });
        m_process.start(LOCAL_PLATFORM_PROGRAM, args);
        if (!m_process.waitForStarted(10000)) return false;
        QElapsedTimer clock;
        clock.start();
        while (!m_process.canReadLine() && clock.elapsed() < 30000) {
            m_process.waitForReadyRead(100);
        }
        const auto ready = Peer::ParseJournalLine(m_process.readLine().trimmed().toStdString());
        return ready && ready->name == "READY";
    }
    ~PlatformProcess() { Stop(); }
    void Stop() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) m_process.kill();
    }
    std::vector<Peer::JournalEntry> Entries() const {
        return Peer::ParseJournal(testdir::ReadFile(m_journal));
    }
    // The position of the first entry from "from" on that matches; -1.
    long IndexOf(const Peer::CJournal::Match& match, long from = 0) const {
        const auto entries = Entries();
        for (size_t i = static_cast<size_t>(std::max(from, 0L)); i < entries.size(); ++i) {
            if (match(entries[i])) return static_cast<long>(i);
        }
        return -1;
    }
    // Waits, pumping the lobby's events, for such an entry; its position or -1.
    long Heard(const Peer::CJournal::Match& match, long from = 0) const {
        long at = -1;
        WaitFor([&] { return (at = IndexOf(match, from)) >= 0; });
        return at;
    }
    long Heard(const char* server, int id, long from = 0) const {
        return Heard(Peer::Received(server, id), from);
    }
    const Peer::JournalEntry Entry(long at) const { return Entries().at(static_cast<size_t>(at)); }
    // A file in the platform's own folder, which goes with it.
    std::string File(const std::string& name) const { return m_dir / name; }
    // Stops the platform and removes its folder, for a process that ends without destructors.
    void StopAndRemove() {
        Stop();
        m_dir.Remove();
    }

  private:
    testdir::TempDir m_dir;
    std::string m_journal = m_dir / "journal.txt";
    QProcess m_process;
};

// Runs the lobby as its main does; drive is called once the login window shows, then the
// main window is closed.
inline void RunLobby(const std::function<void(CLobbyDlg&)>& drive) {
    bool driven = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        CLobbyDlg* dlg = g_lobbyDlg.load();
        if (dlg == nullptr || dlg->LoginDlg() == nullptr || !dlg->LoginDlg()->isVisible()) return;
        look.stop();
        driven = true;
        drive(*dlg);
        dlg->done(0);
    });
    look.start(20);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (CLobbyDlg* dlg = g_lobbyDlg.load()) dlg->done(0);
    });
    guard.start(240000);
    char name[] = "Lobby";
    char* argv[] = {name, nullptr};
    LobbyMain(1, argv);
    CLobbyApp::Instance().CloseInstanceLock();
    EXPECT_TRUE(driven) << "the login window never showed";
}

inline QPoint Centre(const Rect& r) { return r.ToQRect().center(); }

inline void TypeInto(QLineEdit* edit, const QString& text) { Testing::ReplaceText(edit, text); }

inline void TypeAndLogIn(CLobbyDlg& dlg, const char* account, const char* password) {
    // The login needs the authentication link up.
    ASSERT_TRUE(WaitFor([&] {
        auto auth = dlg.Net()->Registry()->GetAuthClient();
        return auth && auth->IsConnected();
    }));
    LobbyTest::LogIn(*dlg.LoginDlg(), QString::fromUtf8(account), QString::fromUtf8(password));
}

using LobbyTest::AnswerBox;
using LobbyTest::ShownBox;

class LobbyRoad : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(home.CopyDefaultSkin());
        const std::filesystem::path built = std::string(std::getenv("LOBBY_BINARY_DIR"));
        std::error_code ec;
        for (const char* folder : {"games", "head", "prop", "bigwheel"}) {
            std::filesystem::copy(built / folder, home.File(folder),
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing,
                                  ec);
            ASSERT_FALSE(ec) << folder << ": " << ec.message();
        }
    }
    // The lobby starts once per process, as its program does: each road runs in a child
    // process of its own, which ends with the road's verdict.
    void InOwnProcess(const std::function<void()>& road) {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_EXIT(
            {
                CLobbyApp::SetSystemBox(
                    [this](const std::string& text, bool) { systemBoxes.push_back(text); });
                road();
                // The child ends with _Exit: nothing of its own may stay behind.
                platform.StopAndRemove();
                // The parent shows the child's standard error: its failures go there.
                const testing::TestResult* result =
                    testing::UnitTest::GetInstance()->current_test_info()->result();
                for (int i = 0; i < result->total_part_count(); ++i) {
                    const testing::TestPartResult& part = result->GetTestPartResult(i);
                    if (part.failed()) {
                        std::fprintf(stderr, "%s:%d: %s\n", part.file_name(), part.line_number(),
                                     part.message());
                    }
                }
                std::fflush(nullptr);
                std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
            },
            ::testing::ExitedWithCode(0), "");
    }

    LobbyTest::ProgramDir home;
    PlatformProcess platform;
    LobbyTest::MsgBoxRecorder boxes;
    std::vector<std::string> systemBoxes;
};

}  // namespace RoadTest
