// The authentication server's sign-up: refusals of taken names, then a login with the new
// account there and at the sign-up server.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "protocol/CommonBodies.h"
#include "protocol/SignUpBodies.h"
#include "testing/peer/tests/PlatformFixture.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using Peer::Server;
using peertest::CLobbySide;
using peertest::kMac;
using peertest::kTesterDigest;
using peertest::ReadBody;

// The new account's digest differs from the tester's, so kTesterDigest can serve as the wrong
// password below, and finding this text in the journal can only come from this test's own
// requests.
constexpr char kNewDigest[] = "0123456789ABCDEF0123456789ABCDEF";

class PlatformRegister : public peertest::PlatformFixture {
  protected:
    // Only the account and the nickname vary between calls. Returns the server's result code, or
    // -1 when no readable answer came, which matches none of the expected codes.
    int Register(CLobbySide& side, const char* account, const char* nickname) {
        RegisterReq req{.account = account,
                        .nickname = nickname,
                        .areaId = 1,
                        .digest = kNewDigest,
                        .gender = '1',
                        .mac = kMac,
                        .headIndex = 2,
                        .headIndex2 = 2};
        side.Send(MSGAUTHREGISTER, req, WriteRegisterReq);
        const auto frame = side.NextOf(MSGRESULT);
        const auto result = frame ? ReadBody(*frame, ReadResultInfo) : nullptr;
        EXPECT_TRUE(result);
        if (!result) return -1;
        EXPECT_EQ(result->requestId, MSGAUTHREGISTER);
        return result->result;
    }
};

TEST_F(PlatformRegister, RefusesTakenNamesAndTheNewAccountLogsIn) {
    const struct {
        const char* account;
        const char* nickname;
        int result;
    } cases[] = {
        {"tester", "新的昵称", 110010},                                  // an account of the world
        {"newbie1", "测试玩家", 110011},                                 // a nickname of the world
        {"newbie1", "新玩家", 0},        {"newbie1", "另一个", 110010},  // signed up just now
        {"newbie2", "新玩家", 110011},
    };
    auto side = Connect(Server::kAuth);
    // The cases run in order against one world. The second is refused for its nickname and must
    // not reserve "newbie1", or the third would get 110010 instead of 0. The last two rely on the
    // third: one repeats its account with a free nickname, the other its nickname with a free
    // account.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.account) + " " + c.nickname);
        EXPECT_EQ(Register(*side, c.account, c.nickname), c.result);
    }
    auto login = Connect(Server::kAuth);
    const auto ok = AuthLogin(*login, "newbie1", kNewDigest);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->result, 0);
    EXPECT_GT(ok->userNumber, 0);
    EXPECT_NE(ok->userNumber, 10001);
    // The sign-up server knows the new account as the authentication server does.
    auto signUp = Connect(Server::kSignUp);
    SignUpLoginReq match{
        .areaId = 1, .userNumber = ok->userNumber, .digest = kNewDigest, .token = {}};
    // The token is copied as 16 raw bytes from the authentication answer, so a zero byte within it
    // does not end the copy.
    std::memcpy(match.token, ok->token, 16);
    signUp->Send(MSGSSLOGIN, match, WriteSignUpLoginReq);
    const auto frame = signUp->NextOf(MSGRESULT);
    const auto matchLogin = frame ? ReadBody(*frame, ReadResultInfo) : nullptr;
    ASSERT_TRUE(matchLogin);
    EXPECT_EQ(matchLogin->requestId, MSGSSLOGIN);
    EXPECT_EQ(matchLogin->result, 0);
    auto again = Connect(Server::kAuth);
    // The new account must be bound to its own digest: another account's valid one is refused with
    // 100007.
    const auto refused = AuthLogin(*again, "newbie1", kTesterDigest);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->result, 100007);
    // The journal keeps no digest of a sign-up.
    for (const Peer::JournalEntry& entry : platform.Journal().Entries()) {
        // The digest went out in each registration, in one authentication login and in the sign-up
        // server's login, so the search runs over the formatted line of each entry, whichever
        // request it records.
        const std::string line = Peer::FormatJournalLine(entry);
        EXPECT_EQ(line.find(kNewDigest), std::string::npos) << line;
    }
}

}  // namespace
