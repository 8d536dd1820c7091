// The lobby server's profiles: a login-password change (30, kind 0) checked against the digest of
// the moment and taken by the next authentication login, and a profile change (11020) echoed
// and followed by the new base record; spoken with the lobby's own writers and readers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "protocol/CommonBodies.h"
#include "protocol/LobbyBodies.h"
#include "testing/peer/AnswerBodies.h"
#include "testing/peer/tests/PlatformFixture.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using namespace std::chrono_literals;
using Peer::Server;
using peertest::CLobbySide;
using peertest::kMac;
using peertest::kTesterDigest;
using peertest::ReadBody;

constexpr char kNewDigest[] = "DD1FC123F64C55DC15B271FB71D864C1";  // "1234567890"
constexpr char kPengyouDigest[] = "C19F3E6A4B761F39C259B18954AD014E";

class PlatformProfile : public peertest::PlatformFixture {
  protected:
    // Takes the next MSGRESULT and checks that it answers requestId. It returns null when no frame
    // came or its body could not be read, so callers assert on the pointer before they use it.
    std::unique_ptr<ResultInfo> Result(CLobbySide& lobby, int requestId) {
        const auto frame = lobby.NextOf(MSGRESULT);
        auto result = frame ? ReadBody(*frame, ReadResultInfo) : nullptr;
        EXPECT_TRUE(result);
        // EXPECT_TRUE does not leave the function, and an ASSERT cannot be used in one that
        // returns a value, so the null case needs its own guard here.
        if (result) {
            EXPECT_EQ(result->requestId, requestId);
        }
        return result;
    }
    std::unique_ptr<PlayerBaseInfo> NextBase(CLobbySide& lobby) {
        const auto frame = lobby.NextOf(MSGPLAYERBASEINFO);
        // The reader starts at the record itself, so the first 8 bytes of the body are cut off and
        // the rest is framed again under the same type. A body shorter than 8 bytes makes substr
        // throw.
        return frame ? ReadBody(Peer::MakeFrame(frame->type, frame->body.substr(8)),
                                ReadPlayerBaseInfo)
                     : nullptr;
    }
    void AskBase(CLobbySide& lobby, int user, const char* account, const char* digest) {
        PlayerInfoReq ask{.areaId = 1,
                          .userNumber = user,
                          .account = account,
                          .digest = digest,
                          .mask = 0x1,
                          .gameId = 0,
                          .param = 0};
        lobby.Send(MSGREQPLAYERINFO, ask, WritePlayerInfoReq);
    }
};

TEST_F(PlatformProfile, ALoginPasswordChangeChecksTheOldDigestAndTheNextLoginTakesTheNewOne) {
    auto lobby = LogIn("tester", 10001, kTesterDigest);
    const struct {
        const char *oldDigest, *newDigest;
        int result;
    } steps[] = {
        {kNewDigest, kNewDigest, 100032},        // not the current digest
        {kTesterDigest, "short", 100034},        // not a digest
        {kTesterDigest, kTesterDigest, 100030},  // the same
        {kTesterDigest, kNewDigest, 0},
        {kTesterDigest, kTesterDigest, 100032},  // the old one no longer counts
    };
    // The steps share one account, so their order matters: the first three must leave the digest
    // alone, the fourth changes it, and the fifth shows the old one refused. The first step also
    // fixes the order of the checks: its two digests are equal, yet 100032 is expected and not
    // 100030, so the old digest is compared before the two are compared with each other.
    for (const auto& step : steps) {
        ModifyPasswordReq req{.areaId = 1,
                              .userNumber = 10001,
                              .kind = 0,
                              .digest1 = step.oldDigest,
                              .digest2 = step.newDigest};
        lobby->Send(MSGMODIFYPASSWORD, req, WriteModifyPasswordReq);
        const auto result = Result(*lobby, MSGMODIFYPASSWORD);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->result, step.result) << step.newDigest;
        // A success carries the new digest back in the text, and a refusal leaves the text empty.
        EXPECT_EQ(result->text.Str(), step.result == 0 ? kNewDigest : "") << step.newDigest;
    }
    auto auth = Connect(Server::kAuth);
    // Both logins use one connection, so a refused login must leave the link fit for another try.
    const auto refused = AuthLogin(*auth, "tester", kTesterDigest);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->result, 100007);
    const auto accepted = AuthLogin(*auth, "tester", kNewDigest);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->result, 0);
}

TEST_F(PlatformProfile, AProfileChangeIsEchoedThenTheNewBaseRecordFollows) {
    auto lobby = LogIn("pengyou", 10003, kPengyouDigest);
    AskBase(*lobby, 10003, "pengyou", kPengyouDigest);
    const auto stored = NextBase(*lobby);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->headIndex, 5);  // the world's account with a head beyond the four pictures

    const struct {
        const char* nickname;
        uint8_t gender;
        int head;
        int result;
    } steps[] = {
        {"第二玩家", '1', 2, 110011},  // player2's nickname
        {"新牌友", '0', 2, 0},
    };
    // The refused step runs first, while the account still has head 5. Both steps ask for head 2,
    // so a record that was not updated cannot pass for a changed one.
    for (const auto& step : steps) {
        ModifyInfoReq req{.areaId = 1,
                          .userNumber = 10003,
                          .digest = kPengyouDigest,
                          .nickname = step.nickname,
                          .gender = step.gender,
                          .headIndex = step.head,
                          .headIndex2 = step.head};
        lobby->Send(MSGLSMODIFYINFO, req, WriteModifyInfoReq);
        const auto result = Result(*lobby, MSGLSMODIFYINFO);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->result, step.result) << step.nickname;
        // No base record follows a refusal, so waiting for one here would fail the test.
        if (step.result != 0) continue;
        EXPECT_EQ(result->value1, step.head);
        // The gender travels as a character and comes back widened to a number: '0' is expected as
        // 48, not as 0.
        EXPECT_EQ(result->value2, step.gender);
        EXPECT_EQ(result->text.Str(), step.nickname);
        // Had the refused step sent a record, it would be read here first and fail with head 5
        // against 2.
        const auto base = NextBase(*lobby);
        ASSERT_TRUE(base);
        EXPECT_EQ(base->headIndex, step.head);
        EXPECT_EQ(base->headIndex2, step.head);
        EXPECT_EQ(base->gender, step.gender);
        EXPECT_EQ(base->nickname.Str(), step.nickname);
    }
    // The refusal sent no base record: the next one is the one asked for, with the change.
    AskBase(*lobby, 10003, "pengyou", kPengyouDigest);
    const auto after = NextBase(*lobby);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->nickname.Str(), "新牌友");
}

}  // namespace
