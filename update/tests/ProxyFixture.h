// The fixture of the proxy tests: a program folder of its own (LOBBY_HOME) with a private
// runtime folder for the pipe, a module catalogue in it, a started proxy, a recorder of what
// the proxy tells the main window, a peer in the test that plays the updater on the pipe, and
// the stand-in updater program for the tests that need real processes.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ipc/PipePath.h"
#include "ipc/UpdateMsg.h"
#include "testing/ProgramDir.h"
#include "update/RefreshkitProxy.h"
#include "update/tests/standin/PipeFrames.h"

namespace ProxyTest {

// What the proxy tells the main window.
struct Recorder : Refreshkit::IRefreshkitListener {
    void OnModulesUpdated(const std::vector<UpdateModuleResult>& results) override {
        reports.push_back(results);
        if (onReport) onReport();
    }
    void OnLobbyUpdateFailed(int result, const std::string& text) override {
        lobbyFailures.emplace_back(result, text);
    }
    std::vector<std::vector<UpdateModuleResult>> reports;
    std::vector<std::pair<int, std::string>> lobbyFailures;
    std::function<void()> onReport;
};

// Runs the lobby's events until cond holds or ms pass.
template <class Cond>
bool WaitFor(Cond cond, int ms = 10000) {
    return QTest::qWaitFor(cond, ms);
}

// The updater's end of the pipe, played by the test on a plain socket.
class UpdaterPeer {
  public:
    ~UpdaterPeer() { Close(); }
    // Connects and says hello with this process's id.
    bool Connect() {
        m_fd = PipeFrames::Connect(IPC::SocketPath(Refreshkit::kChannelName));
        return m_fd >= 0 &&
               PipeFrames::Write(m_fd, PipeFrames::kHello,
                                 PipeFrames::HelloPayload(static_cast<uint32_t>(::getpid())));
    }
    // The next update message from the lobby, running the lobby's events meanwhile; "" when
    // none comes within ms or the lobby closed the pipe. The lobby's hello is passed over.
    std::string Next(int ms = 5000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            QCoreApplication::processEvents();
            uint16_t type = 0;
            std::string payload;
            const PipeFrames::Read r = PipeFrames::ReadFrame(m_fd, 5, type, payload);
            if (r == PipeFrames::Read::kClosed) {
                m_closed = true;
                return {};
            }
            if (r == PipeFrames::Read::kFrame && type != PipeFrames::kHello) return payload;
        }
        return {};
    }
    // The id of the next message; 0 when none.
    uint32_t NextId(int ms = 5000) {
        m_last = Next(ms);
        UpdateMsgHeader header;
        return ReadUpdateMsgHeader(m_last.data(), m_last.size(), header) ? header.id : 0;
    }
    // The message NextId read last.
    const std::string& Last() const { return m_last; }
    template <class Msg>
    Msg Decoded() const {
        Msg msg;
        EXPECT_TRUE(DecodeUpdateMsg(m_last.data(), m_last.size(), msg));
        return msg;
    }
    bool Send(const std::string& message) {
        return PipeFrames::Write(m_fd, PipeFrames::kData, message);
    }
    void Close() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }
    bool Closed() const { return m_closed; }

  private:
    int m_fd = -1;
    bool m_closed = false;
    std::string m_last;
};

std::string ModuleResult(const std::string& key, int result, const std::string& text = "完成更新");
std::string LobbyResult(int result, const std::string& text = "完成更新");

class ProxyFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A proxy with the lobby's start-up calls, started; the old one goes first.
    void MakeProxy();
    // Short waits for the proxy, but for the give-ups.
    static Refreshkit::RefreshkitProxy::Periods QuickPeriods();
    // Connects the peer and waits until the proxy has handled its hello and sent the servers
    // and the lower-case flag, which it checks.
    void ConnectPeer(UpdaterPeer& peer);
    // Records an installed module in config/versions.dat.
    void Installed(const std::string& key, const std::string& version, const std::string& checksum);
    // The stand-in updater as "Refreshkit" in the program folder.
    void InstallStandIn();
    // The stand-in's log, one entry a line.
    std::vector<std::string> StandInLog() const;
    // Waits until the log has a line that starts with prefix; the lobby's events run meanwhile.
    bool WaitForLog(const std::string& prefix, int ms = 10000);
    // The module keys of the UPDMSG_UPDATE_MODULE messages the peer receives until none comes
    // within ms.
    std::vector<std::string> ModuleRequests(UpdaterPeer& peer, int ms = 300);

    Refreshkit::RefreshkitProxy& Proxy() { return *m_proxy; }

    LobbyTest::ProgramDir m_home;
    Recorder m_recorder;
    int m_quits = 0;
    struct ProxyRelease {
        void operator()(Refreshkit::RefreshkitProxy* proxy) const { proxy->Release(); }
    };
    std::unique_ptr<Refreshkit::RefreshkitProxy, ProxyRelease> m_proxy;
};

}  // namespace ProxyTest
