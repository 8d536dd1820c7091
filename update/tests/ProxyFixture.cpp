#include "ProxyFixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "testing/ZipWriter.h"
#include "updater/Core/VersionsFile.h"
#include "util/CodePage.h"

namespace ProxyTest {

namespace {

// Main modules with their sub-modules; "Current" and "Alpha" are installed as the catalogue
// has them, the others not.
const char kCatalogue[] =
    "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n"
    "<modules>\n"
    "  <module key=\"Pair\" name=\"对子\" localpath=\"games\\\" netpath=\"games/\" "
    "temppath=\"temp\\\">\n"
    "    <versions version=\"1.1\" checksum=\"p1\"/>\n"
    "    <reqmodules><module key=\"PairSub\" name=\"对子库\" localpath=\"lib\\\" netpath=\"lib/\" "
    "temppath=\"temp\\lib\\\"><versions version=\"1\" checksum=\"ps1\"/></module></reqmodules>\n"
    "  </module>\n"
    "  <module key=\"Twin\" name=\"双\"><versions version=\"1\" checksum=\"t1\"/>\n"
    "    <reqmodules><module key=\"TwinSub\"><versions checksum=\"ts1\"/></module></reqmodules>\n"
    "  </module>\n"
    "  <module key=\"Solo\" name=\"单\"><versions version=\"3\" checksum=\"s1\"/></module>\n"
    "  <module key=\"Current\" name=\"当前\"><versions version=\"2\" checksum=\"c1\"/></module>\n"
    "  <module key=\"Chess\" name=\"象棋\"><versions version=\"1.2\" checksum=\"ch1\"/>\n"
    "    <reqmodules>\n"
    "      <module key=\"Common\" name=\"公共\"><versions version=\"3\" "
    "checksum=\"co1\"/></module>\n"
    "      <module key=\"Sound\" name=\"声音\"><versions version=\"4\" "
    "checksum=\"so1\"/></module>\n"
    "    </reqmodules>\n"
    "  </module>\n"
    "  <module key=\"Alpha\" name=\"甲\"><versions version=\"1\" checksum=\"a1\"/>\n"
    "    <reqmodules><module key=\"Shared\" name=\"共用\"><versions version=\"5\" "
    "checksum=\"sh1\"/></module></reqmodules>\n"
    "  </module>\n"
    "  <module key=\"Beta\" name=\"乙\"><versions version=\"1\" checksum=\"b1\"/>\n"
    "    <reqmodules><module key=\"Shared\" name=\"共用\"><versions version=\"5\" "
    "checksum=\"sh1\"/></module></reqmodules>\n"
    "  </module>\n"
    "</modules>\n";

const char* const kStandInVariables[] = {"UPDATER_STANDIN_SOCKET", "UPDATER_STANDIN_RESULT",
                                         "UPDATER_STANDIN_LOBBY_RESULT", "UPDATER_STANDIN_WAIT"};

}  // namespace

// The name matches none in kCatalogue, so a report that shows it took the name from the message
// and not from the catalogue.
std::string ModuleResult(const std::string& key, int result, const std::string& text) {
    UpdMsgModuleResult message;
    message.key = key;
    message.name = "ignored";
    message.result = result;
    message.text = text;
    return EncodeUpdateMsg(message);
}

std::string LobbyResult(int result, const std::string& text) {
    UpdMsgLobbyResult message;
    message.result = result;
    message.text = text;
    return EncodeUpdateMsg(message);
}

void ProxyFixture::SetUp() {
    {
        testzip::Writer zip(m_home.File("versioncombine.zip"));
        // The XML declares gb2312, so the UTF-8 literal is converted first; the table turns the
        // attributes back into UTF-8 when it reads them.
        zip.Add("versioncombine.xml", Utf8ToAnsi(kCatalogue));
        ASSERT_TRUE(zip.Close());
    }
    Installed("Current", "2", "c1");
    // Only Alpha itself is recorded, not its sub-module Shared, so an unforced check marks Alpha 0
    // and Shared 1 and leaves one module pending.
    Installed("Alpha", "1", "a1");
    ::setenv("UPDATER_STANDIN_SOCKET", IPC::SocketPath(Refreshkit::kChannelName).c_str(), 1);
    MakeProxy();
}

void ProxyFixture::TearDown() {
    m_proxy.reset();
    for (const char* name : kStandInVariables) ::unsetenv(name);
}

void ProxyFixture::MakeProxy() {
    // Releases the old proxy before the new one is constructed; reset(new ...) alone would
    // construct the new one first.
    m_proxy.reset();
    m_proxy.reset(new Refreshkit::RefreshkitProxy());
    m_proxy->SetPeriods(QuickPeriods());
    // The main window's start-up calls, in their order.
    ASSERT_EQ(m_proxy->Start(), 1);
    m_proxy->SetListener(&m_recorder);
    // Comes before the load because keys are stored in the form the flag asks for: Pair becomes
    // pair, while the sub-module's key stays PairSub.
    m_proxy->SetLowerCaseKeys(1);
    ASSERT_EQ(m_proxy->LoadVersionCombine(m_home.File("versioncombine.zip")), 1);
    // ConnectPeer expects these servers in this order, so a change here needs the same change
    // there.
    m_proxy->AddDownloadServer("http://127.0.0.1:8080/", 1, 0);
    m_proxy->AddDownloadServer("ftp://backup/", 2, 7);
    m_proxy->SetQuitFunction([this] { ++m_quits; });
}

Refreshkit::RefreshkitProxy::Periods ProxyFixture::QuickPeriods() {
    Refreshkit::RefreshkitProxy::Periods periods;
    periods.reopenMs = 20;
    periods.copyRetryMs = 5;
    periods.copyTries = 3;
    periods.leavePollMs = 10;
    // The waits that end in a give-up stay long; a test of the give-up shortens its own.
    periods.leaveWaitMs = 10000;
    periods.installHelloMs = 10000;
    return periods;
}

void ProxyFixture::ConnectPeer(UpdaterPeer& peer) {
    ASSERT_TRUE(peer.Connect());
    ASSERT_EQ(peer.NextId(), UPDMSG_ADD_SERVER);
    // Decoded works on the message NextId read last, so it has to be called before the next
    // NextId.
    const auto first = peer.Decoded<UpdMsgAddServer>();
    EXPECT_EQ(first.address, "http://127.0.0.1:8080/");
    EXPECT_EQ(first.group, 1);
    EXPECT_EQ(first.second, 0);
    ASSERT_EQ(peer.NextId(), UPDMSG_ADD_SERVER);
    EXPECT_EQ(peer.Decoded<UpdMsgAddServer>().address, "ftp://backup/");
    ASSERT_EQ(peer.NextId(), UPDMSG_SET_LOWERCASE_KEYS);
    EXPECT_EQ(peer.Decoded<UpdMsgSetLowercaseKeys>().flag, 1);
    ASSERT_TRUE(Proxy().IsConnected());
    // The peer says hello with the id of the test process, so that is the updater's id the proxy
    // reports.
    EXPECT_EQ(Proxy().UpdaterPid(), ::getpid());
}

void ProxyFixture::Installed(const std::string& key, const std::string& version,
                             const std::string& checksum) {
    VersionsFile versions(m_home.File("config/versions.dat"), 1);
    ASSERT_EQ(versions.Write(key, version, checksum), 1);
}

void ProxyFixture::InstallStandIn() {
    std::error_code ec;
    // Fails when the name already exists, so a test can call this once.
    std::filesystem::create_symlink(UPDATER_STANDIN, m_home.File("Refreshkit"), ec);
    ASSERT_FALSE(ec) << ec.message();
}

std::vector<std::string> ProxyFixture::StandInLog() const {
    std::vector<std::string> lines;
    std::istringstream in(m_home.Read("standin.log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool ProxyFixture::WaitForLog(const std::string& prefix, int ms) {
    // The log is read afresh on each try, so lines written before the call count as well.
    return WaitFor(
        [&] {
            for (const std::string& line : StandInLog()) {
                // With a start position of 0, rfind can match only at the beginning of the line.
                if (line.rfind(prefix, 0) == 0) return true;
            }
            return false;
        },
        ms);
}

std::vector<std::string> ProxyFixture::ModuleRequests(UpdaterPeer& peer, int ms) {
    std::vector<std::string> keys;
    // The wait starts anew with each message, so the total can exceed ms. A message of another
    // kind also ends the loop and is used up by it.
    while (peer.NextId(ms) == UPDMSG_UPDATE_MODULE) {
        keys.push_back(peer.Decoded<UpdMsgUpdateModule>().key);
    }
    return keys;
}

}  // namespace ProxyTest
