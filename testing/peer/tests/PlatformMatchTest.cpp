// The local platform's sign-up server (sign-ups and withdrawals, and the match list that follows
// them) and the game server's acts between two users.
#include <gtest/gtest.h>

#include <cstring>

#include "protocol/CommonBodies.h"
#include "protocol/MsgIds.h"
#include "protocol/SignUpBodies.h"
#include "testing/peer/tests/PlatformFixture.h"

namespace {

using peertest::CLobbySide;
using peertest::ReadBody;

class PlatformMatch : public peertest::PlatformFixture {
  protected:
    // The sign-up server, logged in as the tester.
    std::unique_ptr<CLobbySide> SignUp() {
        const std::string token = Token();
        auto side = Connect(Peer::Server::kSignUp);
        SignUpLoginReq login{};
        login.areaId = 1;
        login.userNumber = 10001;
        login.digest = peertest::kTesterDigest;
        std::memcpy(login.token, token.data(), 16);
        side->Send(MSGSSLOGIN, login, WriteSignUpLoginReq);
        EXPECT_TRUE(side->NextOf(MSGRESULT));
        return side;
    }
};

TEST_F(PlatformMatch, SignUpAndWithdrawal) {
    auto side = SignUp();
    struct Case {
        MatchIOReq req;
        int result;
    };
    const Case cases[] = {
        {{7, 100007, 0}, 112111},                            // not signed up
        {{7, 100007, 1}, 0},      {{7, 100007, 1}, 112101},  // already
        {{7, 999, 1}, 113005},                               // no such match
        {{7, 100007, 0}, 0},
    };
    for (const Case& c : cases) {
        side->Send(MSGSSREQMATCHIO, c.req, WriteMatchIOReq);
        const auto frame = side->NextOf(MSGSSRESMATCHIO);
        ASSERT_TRUE(frame);
        const auto answer = ReadBody(*frame, ReadIntSix);
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, (IntSix{{7, c.req.roomId, c.req.signUp, c.result, 0, 0}}))
            << c.req.roomId << " " << c.req.signUp;
    }
}

TEST_F(PlatformMatch, TheMatchListNamesTheMatchesTheUserSignedUpFor) {
    auto side = SignUp();
    side->Send(MSGSSREQMATCHIO, MatchIOReq{7, 100007, 1}, WriteMatchIOReq);
    ASSERT_TRUE(side->NextOf(MSGSSRESMATCHIO));
    PlayerInfoReq ask{};
    ask.areaId = 1;
    ask.userNumber = 10001;
    ask.account = "tester";
    ask.digest = peertest::kTesterDigest;
    ask.mask = 0x100000;
    ask.gameId = 7;
    side->Send(MSGREQPLAYERINFO, ask, WritePlayerInfoReq);
    const auto list = side->NextOf(MSGSSMATCHLIST);
    ASSERT_TRUE(list);
    MsgStream s = MsgStream::ForReading(list->body.data(), list->body.size());
    int32_t item = 0;
    auto matches = std::make_unique<MatchList>();
    auto ids = std::make_unique<MatchIdList>();
    s.ReadInt32(item);
    ReadMatchList(s, *matches);
    ReadIdList(s, *ids);
    ASSERT_EQ(ids->count, 1);
    EXPECT_EQ(ids->ids[0], 100007);
}

}  // namespace

namespace {

// Two users in room 1001: a kick from the kicker's table and an invitation reach their target.
class PlatformActs : public peertest::PlatformFixture {
  protected:
    std::unique_ptr<CLobbySide> In(int user, const char* account, const char* digest) {
        auto side = Enter(1001, user, digest, Token(account, digest));
        EXPECT_TRUE(side->NextOf(MSGRESULT));
        return side;
    }
    static void Sit(CLobbySide& side, int user, int table, int seat) {
        SeatChangeInfo ask{};
        ask.roomId = 1001;
        ask.areaId = 1;
        ask.userNumber = user;
        ask.fromTable = ask.fromSeat = -1;
        ask.toTable = table;
        ask.toSeat = seat;
        side.Send(MSGPLAYERCHANGESEAT, ask, WriteSeatChangeInfo);
    }
    static PlayerActInfo Act(int action, int user, int target) {
        return PlayerActInfo{1001, action, 1, user, 1, target, 0};
    }
};

TEST_F(PlatformActs, KickAndInvitationReachTheirTarget) {
    auto tester = In(10001, "tester", peertest::kTesterDigest);
    auto other = In(10002, "player2", peertest::kPlayer2Digest);
    // The invitation names the inviter's table.
    Sit(*tester, 10001, 3, 0);
    tester->Send(MSGPLAYERACT, Act(3, 10001, 10002), WritePlayerActInfo);
    auto frame = other->NextOf(MSGPLAYERACT);
    ASSERT_TRUE(frame);
    auto act = ReadBody(*frame, ReadPlayerActInfo);
    ASSERT_TRUE(act);
    EXPECT_EQ(*act, (PlayerActInfo{1001, 3, 1, 10001, 0, 0, 3}));
    // A kick works only at the kicker's table, and stands the target up.
    Sit(*other, 10002, 3, 1);
    // The two links are served apart: the kick must find the target seated.
    bool seated = false;
    for (int i = 0; i < 8 && !seated; ++i) {
        const auto change = other->NextOf(MSGPLAYERCHANGESEAT);
        ASSERT_TRUE(change);
        const auto info = ReadBody(*change, ReadSeatChangeInfo);
        seated = info && info->userNumber == 10002 && info->toTable == 3;
    }
    ASSERT_TRUE(seated);
    tester->Send(MSGPLAYERACT, Act(2, 10001, 10002), WritePlayerActInfo);
    frame = other->NextOf(MSGPLAYERACT);
    ASSERT_TRUE(frame);
    act = ReadBody(*frame, ReadPlayerActInfo);
    ASSERT_TRUE(act);
    EXPECT_EQ(*act, (PlayerActInfo{1001, 2, 1, 10001, 0, 0, 0}));
    // Standing up: the target's seat change to -1 goes to both.
    bool seen = false;
    for (int i = 0; i < 8 && !seen; ++i) {
        const auto change = other->NextOf(MSGPLAYERCHANGESEAT);
        ASSERT_TRUE(change);
        const auto info = ReadBody(*change, ReadSeatChangeInfo);
        seen = info && info->userNumber == 10002 && info->toTable == -1;
    }
    EXPECT_TRUE(seen);
}

// The count follows each sign-up and withdrawal: the world's three and the users here.
TEST_F(PlatformMatch, ASignUpIsFollowedByTheMatchsCount) {
    auto side = SignUp();
    for (const int signUp : {1, 0}) {
        side->Send(MSGSSREQMATCHIO, MatchIOReq{7, 100007, signUp}, WriteMatchIOReq);
        ASSERT_TRUE(side->NextOf(MSGSSRESMATCHIO));
        const auto frame = side->Next();
        ASSERT_TRUE(frame);
        ASSERT_EQ(frame->type, MSGSSSIGNUPNUMBER);
        const auto list = peertest::ReadBody(*frame, ReadSignUpNumberList);
        ASSERT_TRUE(list);
        ASSERT_EQ(list->count, 1);
        EXPECT_EQ(list->entries[0], (SignUpNumberEntry{7, 100007, signUp == 1 ? 4 : 3}));
    }
    // A refused one changes nothing and brings no count.
    side->Send(MSGSSREQMATCHIO, MatchIOReq{7, 100007, 0}, WriteMatchIOReq);
    ASSERT_TRUE(side->NextOf(MSGSSRESMATCHIO));
    EXPECT_TRUE(side->Drain(std::chrono::milliseconds(200)).empty());
}

// Entering one of a match item's matches brings its step texts after the answer.
TEST_F(PlatformMatch, AMatchRoomTellsItsStep) {
    auto game = Enter(100007, 10001, peertest::kTesterDigest, Token());
    const auto entered = game->NextOf(MSGRESULT);
    ASSERT_TRUE(entered);
    EXPECT_EQ(peertest::ReadBody(*entered, ReadResultInfo)->result, 0);
    const auto frame = game->Next();
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->type, MSGMATCHSTEP);
    const auto step = peertest::ReadBody(*frame, ReadMatchStepInfo);
    ASSERT_TRUE(step);
    EXPECT_EQ(step->value1, 0);
    EXPECT_EQ(step->texts[0].Str(), "预赛");
    EXPECT_EQ(step->texts[4].Str(), "比赛即将开始");
}

}  // namespace
