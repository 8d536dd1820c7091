// A started local platform and the lobby's side of its servers, for the platform's tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "protocol/AuthBodies.h"
#include "protocol/CommonBodies.h"
#include "protocol/GameBodies.h"
#include "protocol/MsgIds.h"
#include "testing/peer/LocalPlatform.h"
#include "testing/peer/tests/LobbySide.h"

// Records name only the fields that matter; the rest are zero.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace peertest {

inline constexpr char kTesterDigest[] = "300B1CE707EFCC2C8F6BAD8FAF60357E";
inline constexpr char kPlayer2Digest[] = "7A8D9BA8F8B196C88B4D9EEBA2955786";
inline constexpr char kTesterSafe[] = "55E965CDE7A21F347ABE8622CCB2C115";  // tester's "888888"
inline constexpr char kMac[] = "00-1A-2B-3C-4D-5E";

// The tester's ask for the parts of his record that mask names.
inline PlayerInfoReq TesterAsk(int32_t mask, int32_t param = 0) {
    return PlayerInfoReq{.areaId = 1,
                         .userNumber = 10001,
                         .account = "tester",
                         .digest = kTesterDigest,
                         .mask = mask,
                         .gameId = 0,
                         .param = param};
}

// A room's word of a player who came in (MSGPLAYERINFOROOM): a leading number, then the player.
struct Arrival {
    int32_t lead = -1;
    RoomPlayerInfo player;
};
inline MsgStream& ReadArrival(MsgStream& s, Arrival& a) {
    s.ReadInt32(a.lead);
    return ReadRoomPlayerInfo(s, a.player);
}
// The next arrival side hears of; null when none comes or it does not read whole.
inline std::unique_ptr<Arrival> NextArrival(CLobbySide& side) {
    const auto frame = side.NextOf(MSGPLAYERINFOROOM);
    return frame ? ReadBody(*frame, ReadArrival) : nullptr;
}

class PlatformFixture : public ::testing::Test {
  protected:
    explicit PlatformFixture(Peer::World world = Peer::DefaultWorld())
        : platform(std::move(world)) {}
    void SetUp() override { ASSERT_TRUE(platform.Start()); }

    std::unique_ptr<CLobbySide> Connect(Peer::Server server) {
        const Peer::Endpoints& e = platform.GetEndpoints();
        const uint16_t port = server == Peer::Server::kAuth     ? e.auth
                              : server == Peer::Server::kLobby  ? e.lobby
                              : server == Peer::Server::kSignUp ? e.signUp
                                                                : e.game;
        auto side = std::make_unique<CLobbySide>(port);
        EXPECT_TRUE(side->Connected());
        return side;
    }

    // The answer of the authentication server to a login; null when none came.
    std::unique_ptr<AuthLoginResult> AuthLogin(CLobbySide& side, const char* account,
                                               const char* digest) {
        LoginReq login{.account = account,
                       .areaId = 1,
                       .userNumber = 0,
                       .digest = digest,
                       .mac = kMac,
                       .token = {}};
        side.Send(MSGAUTHLOGIN, login, WriteAuthLoginReq);
        const auto answer = side.NextOf(MSGAUTHLOGINRE);
        return answer ? ReadBody(*answer, ReadAuthLoginResult) : nullptr;
    }
    // Logs an account in at the authentication server and gives its session token.
    std::string Token(const char* account = "tester", const char* digest = kTesterDigest) {
        auto side = Connect(Peer::Server::kAuth);
        const auto result = AuthLogin(*side, account, digest);
        EXPECT_TRUE(result && result->result == 0);
        return result ? std::string(reinterpret_cast<const char*>(result->token), 16) : "";
    }

    // A lobby connection logged in as that account, the frames that follow the login drained.
    std::unique_ptr<CLobbySide> LogIn(const char* account, int user, const char* digest) {
        const std::string token = Token(account, digest);
        auto lobby = Connect(Peer::Server::kLobby);
        LoginReq login{.account = account,
                       .areaId = 1,
                       .userNumber = user,
                       .digest = digest,
                       .mac = kMac,
                       .token = {}};
        std::memcpy(login.token, token.data(), 16);
        lobby->Send(MSGLSLOGIN, login, WriteLoginReq);
        const auto frame = lobby->NextOf(MSGRESULT);
        const auto result = frame ? ReadBody(*frame, ReadResultInfo) : nullptr;
        EXPECT_TRUE(result && result->result == 0) << account;
        lobby->Drain(std::chrono::milliseconds(100));
        return lobby;
    }
    // A game connection that has entered a room.
    std::unique_ptr<CLobbySide> Enter(int roomId, int user, const char* digest,
                                      const std::string& token) {
        auto side = Connect(Peer::Server::kGame);
        ClientEnterReq enter{
            .roomId = roomId, .areaId = 1, .userNumber = user, .digest = digest, .token = {}};
        std::memcpy(enter.token, token.data(), 16);
        side->Send(MSGGSCLIENTENTER, enter, WriteClientEnterReq);
        return side;
    }

    Peer::CLocalPlatform platform;
};

}  // namespace peertest
