// The failure script: its lines read, and each run on a started platform as the lobby's side of
// a server sees it.
#include <gtest/gtest.h>

#include "testing/TempDir.h"
#include "testing/peer/Control.h"
#include "testing/peer/tests/PlatformFixture.h"
#include "util/Download.h"

namespace {

using namespace std::chrono_literals;
using peertest::CLobbySide;
using Verb = Peer::ControlCommand::Verb;
using How = Peer::ControlCommand::How;

// Each row is parsed into a fresh command, and the checks after the table look closely at the
// fields that three good lines fill in. The bounds show up in pairs: ids 0 and 40000 are refused
// while 20 and 13010 pass, and a spare word at the end of a good line is refused too.
TEST(ControlScript, ReadsItsCommandsAndNamesWhatIsWrong) {
    const struct {
        const char* line;
        bool ok;
        // Compared only when ok is true, so kClear in the refused rows is just a filler.
        Verb verb;
    } cases[] = {
        {"refuse lobby", true, Verb::kRefuse},
        {"listen config", true, Verb::kListen},
        {"drop game", true, Verb::kDrop},
        {"answer auth * none", true, Verb::kAnswer},
        {"answer lobby 20 result 100001", true, Verb::kAnswer},
        {"send lobby 2 0A00", true, Verb::kSend},
        {"send signup 999", true, Verb::kSend},
        {"raw game FFFF0200", true, Verb::kRaw},
        {"host /svr.ini status 500", true, Verb::kHost},
        {"host * delay 30000", true, Verb::kHost},
        {"  clear  ", true, Verb::kClear},
        {"", false, Verb::kClear},
        {"refuse", false, Verb::kClear},
        {"drop config", false, Verb::kClear},
        {"refuse bank", false, Verb::kClear},
        {"answer lobby 0 none", false, Verb::kClear},
        {"answer lobby 40000 none", false, Verb::kClear},
        {"answer lobby 20 slowly", false, Verb::kClear},
        {"answer lobby 20 result", false, Verb::kClear},
        {"answer lobby 20 none now", false, Verb::kClear},
        {"send lobby 2 0A0", false, Verb::kClear},
        {"send lobby 2 zz", false, Verb::kClear},
        {"send lobby x", false, Verb::kClear},
        {"raw lobby", false, Verb::kClear},
        {"host svr.ini status 500", false, Verb::kClear},
        {"host /svr.ini status 42", false, Verb::kClear},
        {"host /svr.ini delay -1", false, Verb::kClear},
        {"host /svr.ini usual now", false, Verb::kClear},
        {"clear all", false, Verb::kClear},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Peer::ControlCommand command;
        std::string why;
        EXPECT_EQ(Peer::ParseControl(c.line, command, why), c.ok);
        // A refused line must come with a reason and an accepted one must leave why empty, so
        // callers can show why as it is.
        EXPECT_EQ(why.empty(), c.ok);
        if (c.ok) { EXPECT_EQ(command.verb, c.verb); }
    }
    Peer::ControlCommand command;
    std::string why;
    // A result may be negative, unlike the delay in the table, where -1 is refused.
    ASSERT_TRUE(Peer::ParseControl("answer lobby 20 result -7", command, why));
    EXPECT_EQ(command.server, Peer::Server::kLobby);
    EXPECT_EQ(command.id, 20);
    EXPECT_EQ(command.how, How::kResult);
    EXPECT_EQ(command.result, -7);
    // Two hex digits make one byte and lower case is accepted, so 0102ff becomes three bytes; the
    // table's 0A0 fails for its odd digit.
    ASSERT_TRUE(Peer::ParseControl("send game 13010 0102ff", command, why));
    EXPECT_EQ(command.body, std::string("\x01\x02\xff", 3));
    ASSERT_TRUE(Peer::ParseControl("host /a.ini stall 12", command, why));
    EXPECT_EQ(command.path, "/a.ini");
    EXPECT_EQ(command.behaviour.stallAfter, 12);
}

class ControlRun : public peertest::PlatformFixture {
  protected:
    // A failed ASSERT in a helper ends only the helper, so the test goes on after a line that
    // would not run; the printed reason tells which one it was.
    void Run(const std::string& line) {
        std::string why;
        ASSERT_TRUE(control.Run(line, why)) << why;
    }
    // The authentication server's answer to a login on a fresh connection.
    std::optional<Peer::Frame> LoginAnswer(CLobbySide& side) {
        LoginReq login{.account = "tester", .areaId = 1, .digest = peertest::kTesterDigest};
        side.Send(MSGAUTHLOGIN, login, WriteAuthLoginReq);
        // Some callers expect silence, so the wait is 300ms and not the 5s default of Next. An
        // empty return does not tell a silent server from a closed connection; callers settle that
        // with WaitClosed.
        return side.Next(300ms);
    }

    // Works on the base class's platform, which is built before this member and destroyed after
    // it.
    Peer::CControl control{platform};
};

// Every step scripts the server and then logs in over a new connection, so a connection ended by
// one step cannot disturb the next.
TEST_F(ControlRun, AnAnswerScriptChangesWhatTheServerDoesWithTheMessage) {
    Run("answer auth 10001 none");
    auto silent = Connect(Peer::Server::kAuth);
    EXPECT_FALSE(LoginAnswer(*silent));
    // With none the answer is held back but the connection stays open, which sets it apart from
    // close and reset.
    EXPECT_FALSE(silent->WaitClosed(100ms));

    for (const char* how : {"close", "reset"}) {
        SCOPED_TRACE(how);
        Run(std::string("answer auth * ") + how);
        Run("answer auth 10001 usual");  // its own script wins over every message's
        auto answered = Connect(Peer::Server::kAuth);
        const auto answer = LoginAnswer(*answered);
        EXPECT_TRUE(answer && answer->type == MSGAUTHLOGINRE);
        Run("answer auth 10001 usual");
        // The script for 10001 outranks the one for *, so the ended connection below shows that
        // this line replaced the usual set just before.
        Run(std::string("answer auth 10001 ") + how);
        auto ended = Connect(Peer::Server::kAuth);
        EXPECT_FALSE(LoginAnswer(*ended));
        EXPECT_TRUE(ended->WaitClosed());
    }

    // The login is now answered by a MSGRESULT that names the request and carries the scripted
    // number, in place of MSGAUTHLOGINRE.
    Run("answer auth 10001 result 100042");
    auto refused = Connect(Peer::Server::kAuth);
    const auto answer = LoginAnswer(*refused);
    ASSERT_TRUE(answer && answer->type == MSGRESULT);
    const auto result = peertest::ReadBody(*answer, ReadResultInfo);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->requestId, MSGAUTHLOGIN);
    EXPECT_EQ(result->result, 100042);

    // Two scripts stand here, the result for 10001 and the reset for * left by the loop's last
    // pass; the login works again only if both are gone.
    Run("clear");
    auto usual = Connect(Peer::Server::kAuth);
    const auto login = LoginAnswer(*usual);
    EXPECT_TRUE(login && login->type == MSGAUTHLOGINRE);
    // Commands are journaled with their text, and clear leaves those entries in place.
    EXPECT_TRUE(platform.Journal().WaitFor(
        [](const Peer::JournalEntry& e) {
            return e.name == "CONTROL" && e.Field("line") == "answer auth 10001 result 100042";
        },
        1s));
}

TEST_F(ControlRun, ARefusingServerTakesConnectsAgainOnItsPortAndSendsWhatIsAsked) {
    Run("refuse lobby");
    // Connects directly because the fixture's Connect expects success.
    EXPECT_FALSE(CLobbySide(platform.GetEndpoints().lobby).Connected());
    std::string why;
    // The line is well formed, so the failure comes from running it while the lobby server has no
    // connection to send on.
    EXPECT_FALSE(control.Run("send lobby 2", why));
    EXPECT_FALSE(why.empty());
    Run("listen lobby");
    auto older = Connect(Peer::Server::kLobby);
    auto newest = Connect(Peer::Server::kLobby);
    // A client's connect can succeed before the server has taken the connection up. Connections
    // count from 0, so conn 1 is newest; without this wait the send could still find older as the
    // latest one.
    ASSERT_TRUE(platform.Journal().WaitFor(
        [](const Peer::JournalEntry& e) { return e.server == "lobby" && e.conn == 1; }, 5s));
    Run("send lobby 999 0a0b");
    const auto frame = newest->Next();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->type, 999);
    EXPECT_EQ(frame->body, "\x0a\x0b");
    EXPECT_FALSE(older->Next(100ms));
    // A frame in two pieces, the header's first half alone first.
    Run("raw lobby 0000e703");
    EXPECT_FALSE(newest->Next(100ms));
    // These 32 digits are the 16 bytes that complete the 20-byte header. The first four bytes gave
    // body length 0 and, low byte first, e703 = 0x03E7 = 999.
    Run("raw lobby " + std::string(32, '0'));
    const auto raw = newest->Next();
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->type, 999);
    Run("drop lobby");
    EXPECT_TRUE(older->WaitClosed());
    EXPECT_TRUE(newest->WaitClosed());
}

TEST_F(ControlRun, TheHostAnswersAPathAsToldUntilCleared) {
    testdir::TempDir dir;
    const std::string target = dir / "svr.ini";
    const std::string url = platform.BaseUrl() + "svr.ini";
    Run("host /svr.ini status 500");
    EXPECT_FALSE(DownloadToFile(url, target));
    Run("refuse config");
    Run("host /svr.ini usual");
    // The path itself is back to usual, but the config server still refuses connects, so the
    // download fails for a different reason than before.
    EXPECT_FALSE(DownloadToFile(url, target));
    // Lifts the refusal as well, so no listen config is needed before the download.
    Run("clear");
    EXPECT_TRUE(DownloadToFile(url, target));
}

}  // namespace
