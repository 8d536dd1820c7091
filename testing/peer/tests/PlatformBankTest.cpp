// The lobby server's bank: deposits, take-outs, transfers and safe-password changes, each
// answered with its result and then the player's fresh values, spoken with the lobby's own
// request writers and result readers.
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
using peertest::kPlayer2Digest;
using peertest::kTesterDigest;
using peertest::ReadBody;

// tester's safe password "888888" as the world holds it, and two others.
constexpr char kTesterSafe[] = "55E965CDE7A21F347ABE8622CCB2C115";
constexpr char kNewSafe[] = "07451C0D0F06F74BF2F87BB88FEF4B36";
constexpr char kOtherSafe[] = "869F38AC32997111D5362BA3D5269769";

// The -1 defaults mark what never came: result when no readable MSGRESULT arrived, carried and
// inBank when no readable player values followed it.
struct Answer {
    int result = -1;
    int value1 = 0, value2 = 0;
    int carried = -1, inBank = -1;  // from the player values that follow
};

class PlatformBank : public peertest::PlatformFixture {
  protected:
    // The result of the request just sent and the values behind it; result -1 when none came.
    Answer Read(CLobbySide& lobby, int requestId) {
        Answer answer;
        // NextOf drops frames of other ids on the way, so a test that must see every frame uses
        // Drain instead.
        const auto frame = lobby.NextOf(MSGRESULT);
        const auto result = frame ? ReadBody(*frame, ReadResultInfo) : nullptr;
        if (!result) return answer;
        EXPECT_EQ(result->requestId, requestId);
        answer.result = result->result;
        answer.value1 = result->value1;
        answer.value2 = result->value2;
        const auto values = lobby.NextOf(MSGPLAYERVALUE);
        if (!values) return answer;
        // The record starts after the first 8 bytes of the body. They are cut off and the rest is
        // framed anew, because ReadBody gives null unless the reader uses up the whole body.
        const auto read =
            ReadBody(Peer::MakeFrame(values->type, values->body.substr(8)), ReadPlayerValueInfo);
        if (read) {
            answer.carried = read->value3;
            answer.inBank = read->value4;
        }
        return answer;
    }
    // Direction 0 deposits and 1 takes out. The server sends direction and amount back as value1
    // and value2.
    Answer InOut(CLobbySide& lobby, int user, int direction, int amount, const char* digest) {
        BankInOutReq req{.areaId = 1,
                         .userNumber = user,
                         .digest = digest,
                         .direction = direction,
                         .amount = amount};
        lobby.Send(MSGBANKINOUT, req, WriteBankInOutReq);
        return Read(lobby, MSGBANKINOUT);
    }
    // An empty oldDigest asks for a first safe password; otherwise it must match the one in force.
    Answer Modify(CLobbySide& lobby, int user, const char* oldDigest, const char* newDigest) {
        ModifyPasswordReq req{
            .areaId = 1, .userNumber = user, .kind = 1, .digest1 = oldDigest, .digest2 = newDigest};
        lobby.Send(MSGMODIFYPASSWORD, req, WriteModifyPasswordReq);
        return Read(lobby, MSGMODIFYPASSWORD);
    }
    // The sender is fixed as 10001, so lobby must be tester's connection. The answer carries the
    // amount in value1 and the receiver in value2.
    Answer Transfer(CLobbySide& lobby, int area, int target, int amount, const char* digest) {
        BankTransferReq req{.areaId = 1,
                            .userNumber = 10001,
                            .targetAreaId = area,
                            .targetUserNumber = target,
                            .amount = amount,
                            .digest = digest};
        lobby.Send(MSGBANKTRANSFER, req, WriteBankTransferReq);
        return Read(lobby, MSGBANKTRANSFER);
    }
    // The safe-password flag of the player's base data as the server sends it now.
    bool HasSafeFlag(CLobbySide& lobby, int user, const char* account, const char* digest) {
        // Mask 0x1 asks for the base data, and bit 0x2 of its flags tells whether a safe password
        // is set.
        PlayerInfoReq ask{.areaId = 1,
                          .userNumber = user,
                          .account = account,
                          .digest = digest,
                          .mask = 0x1,
                          .gameId = 0,
                          .param = 0};
        lobby.Send(MSGREQPLAYERINFO, ask, WritePlayerInfoReq);
        const auto frame = lobby.NextOf(MSGPLAYERBASEINFO);
        const auto base = frame ? ReadBody(Peer::MakeFrame(frame->type, frame->body.substr(8)),
                                           ReadPlayerBaseInfo)
                                : nullptr;
        // A missing record also returns false, which a caller expecting no flag would take for
        // success, so it is reported here.
        EXPECT_TRUE(base);
        return base && (base->flags & 0x2) != 0;
    }
};

// Takes player2 from no safe password to a first one. Deposits work without it, take-outs do not.
TEST_F(PlatformBank, AFirstSafePasswordThenDepositAndTakeOut) {
    auto lobby = LogIn("player2", 10002, kPlayer2Digest);  // 8000 carried, 0 in the bank
    EXPECT_FALSE(HasSafeFlag(*lobby, 10002, "player2", kPlayer2Digest));
    const struct {
        const char* what;
        int direction, amount;
        const char* digest;
        int result, carried, inBank;
    } before[] = {
        {"take-out without a safe password", 1, 100, "", 100033, 8000, 0},
        {"deposit above the carried gold", 0, 8001, "", 100042, 8000, 0},
        {"deposit of nothing", 0, 0, "", 100041, 8000, 0},
        {"deposit", 0, 500, "", 0, 7500, 500},
    };
    // The rows share one account, so their order matters: three refusals leave 8000 and 0, then
    // the deposit of 500 leaves 7500 and 500, where the second table begins.
    for (const auto& c : before) {
        SCOPED_TRACE(c.what);
        const Answer a = InOut(*lobby, 10002, c.direction, c.amount, c.digest);
        EXPECT_EQ(a.result, c.result);
        // Refused requests get their direction and amount back too.
        EXPECT_EQ(a.value1, c.direction);
        EXPECT_EQ(a.value2, c.amount);
        EXPECT_EQ(a.carried, c.carried);
        EXPECT_EQ(a.inBank, c.inBank);
    }
    // A first password comes with an empty old one; one that claims an old one is refused.
    EXPECT_EQ(Modify(*lobby, 10002, kOtherSafe, kNewSafe).result, 100033);
    // The new password must have the form of a digest. This refusal and the one before it change
    // nothing, so the next line still sets a first password with an empty old one.
    EXPECT_EQ(Modify(*lobby, 10002, "", "not a digest").result, 100034);
    EXPECT_EQ(Modify(*lobby, 10002, "", kNewSafe).result, 0);
    EXPECT_TRUE(HasSafeFlag(*lobby, 10002, "player2", kPlayer2Digest));
    const struct {
        const char* what;
        int amount;
        const char* digest;
        int result, carried, inBank;
    } after[] = {
        {"wrong safe password", 100, kOtherSafe, 100007, 7500, 500},
        {"above the bank", 501, kNewSafe, 100042, 7500, 500},
        {"take-out", 500, kNewSafe, 0, 8000, 0},
    };
    // 501 is one more than the bank holds, while 500 empties it and brings the carried gold back
    // to 8000.
    for (const auto& c : after) {
        SCOPED_TRACE(c.what);
        const Answer a = InOut(*lobby, 10002, 1, c.amount, c.digest);
        EXPECT_EQ(a.result, c.result);
        EXPECT_EQ(a.carried, c.carried);
        EXPECT_EQ(a.inBank, c.inBank);
    }
    // The journal judges the digests; it never holds one.
    for (const Peer::JournalEntry& entry : platform.Journal().Entries()) {
        // Checks the formatted line, so a digest would be found in any field.
        const std::string line = Peer::FormatJournalLine(entry);
        EXPECT_EQ(line.find(kNewSafe), std::string::npos) << line;
        EXPECT_EQ(line.find(kOtherSafe), std::string::npos) << line;
    }
}

// Here a safe password already exists, so an empty old one is refused with the same 100032 as a
// wrong one.
TEST_F(PlatformBank, ChangingTheSafePasswordNeedsTheOldOne) {
    auto lobby = LogIn("tester", 10001, kTesterDigest);
    EXPECT_EQ(Modify(*lobby, 10001, "", kNewSafe).result, 100032);
    EXPECT_EQ(Modify(*lobby, 10001, kOtherSafe, kNewSafe).result, 100032);
    // The old password is right, but a new one equal to it is refused with a result of its own.
    EXPECT_EQ(Modify(*lobby, 10001, kTesterSafe, kTesterSafe).result, 100030);
    EXPECT_EQ(Modify(*lobby, 10001, kTesterSafe, kNewSafe).result, 0);
    // The old password no longer opens the bank; the new one does.
    EXPECT_EQ(InOut(*lobby, 10001, 1, 100, kTesterSafe).result, 100007);
    const Answer a = InOut(*lobby, 10001, 1, 100, kNewSafe);
    EXPECT_EQ(a.result, 0);
    // Only this take-out of 100 counts: 52000 + 100 carried and 100000 - 100 in the bank. The
    // refused one before it moved nothing.
    EXPECT_EQ(a.carried, 52100);
    EXPECT_EQ(a.inBank, 99900);
}

TEST_F(PlatformBank, TransfersWithinTheServersLimits) {
    // The world's limits: least balance 10000, largest 1000000, smallest 100.
    auto lobby = LogIn("tester", 10001, kTesterDigest);  // 100000 in the bank
    const struct {
        const char* what;
        int area, target, amount;
        const char* digest;
        int result, inBank;
    } cases[] = {
        {"unknown receiver", 1, 99999, 200, kTesterSafe, 100006, 100000},
        {"another area", 2, 10002, 200, kTesterSafe, 100006, 100000},
        {"to himself", 1, 10001, 200, kTesterSafe, 100006, 100000},
        {"wrong safe password", 1, 10002, 200, kOtherSafe, 100007, 100000},
        {"below the smallest", 1, 10002, 99, kTesterSafe, 100041, 100000},
        {"above the bank", 1, 10002, 100001, kTesterSafe, 100042, 100000},
        {"transfer", 1, 10002, 200, kTesterSafe, 0, 99800},
    };
    // Only the last row moves gold, so each refusal must still show 100000. The two amounts
    // refused for their size lie just past a bound, 99 under the smallest of 100 and 100001 over
    // the bank; the transfer leaves 100000 - 200 = 99800.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = Transfer(*lobby, c.area, c.target, c.amount, c.digest);
        EXPECT_EQ(a.result, c.result);
        EXPECT_EQ(a.value1, c.amount);
        EXPECT_EQ(a.value2, c.target);
        EXPECT_EQ(a.inBank, c.inBank);
    }
    // The receiver finds it in his bank.
    auto receiver = LogIn("player2", 10002, kPlayer2Digest);
    // The bank was empty, so 201 is the 200 transferred plus the 1 deposited here. A deposit
    // serves as the question because it needs no safe password and its answer brings the fresh
    // values.
    EXPECT_EQ(InOut(*receiver, 10002, 0, 1, "").inBank, 201);
}

TEST_F(PlatformBank, RequestsForAnotherPlayerAreNotAnswered) {
    auto lobby = LogIn("tester", 10001, kTesterDigest);
    // User 10002 exists, but this connection is logged in as 10001.
    BankInOutReq req{.areaId = 1, .userNumber = 10002, .digest = "", .direction = 0, .amount = 1};
    // Sent without InOut, which would wait for a result and drop other frames; Drain shows that no
    // frame of any kind comes.
    lobby->Send(MSGBANKINOUT, req, WriteBankInOutReq);
    EXPECT_TRUE(lobby->Drain(300ms).empty());
    // Nothing moved.
    EXPECT_EQ(InOut(*lobby, 10001, 0, 0, "").carried, 52000);
}

// A take-out in a room goes to the game server, which answers on that connection, and only
// for the user who entered the room there.
TEST_F(PlatformBank, TakeOutInARoomIsAnsweredOnItsGameConnection) {
    auto lobby = LogIn("tester", 10001, kTesterDigest);  // 52000 carried, 100000 in the bank
    auto game = Enter(1001, 10001, kTesterDigest, Token());
    // Clears away what entering the room brings, so that the empty drains below speak only of the
    // bank requests.
    game->Drain(300ms);
    const struct {
        const char* what;
        int user, direction, amount;
        const char* digest;
        int result, carried, inBank;  // result -1: no answer
    } cases[] = {
        {"another user", 10002, 1, 100, kTesterSafe, -1, -1, -1},
        {"a deposit", 10001, 0, 100, "", -1, -1, -1},
        {"wrong safe password", 10001, 1, 100, kOtherSafe, 100007, 52000, 100000},
        {"above the bank", 10001, 1, 100001, kTesterSafe, 100042, 52000, 100000},
        {"take-out", 10001, 1, 700, kTesterSafe, 0, 52700, 99300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A result of -1 in the table means that silence is expected, so the request is sent by
        // hand and any frame at all fails the row.
        if (c.result < 0) {
            BankInOutReq req{.areaId = 1,
                             .userNumber = c.user,
                             .digest = c.digest,
                             .direction = c.direction,
                             .amount = c.amount};
            game->Send(MSGBANKINOUT, req, WriteBankInOutReq);
            EXPECT_TRUE(game->Drain(300ms).empty());
            continue;
        }
        const Answer a = InOut(*game, c.user, c.direction, c.amount, c.digest);
        EXPECT_EQ(a.result, c.result);
        // The refusals leave 52000 and 100000; the take-out of 700 gives 52700 and 99300.
        EXPECT_EQ(a.carried, c.carried);
        EXPECT_EQ(a.inBank, c.inBank);
    }
    // The lobby link heard nothing; its bank is the same one.
    EXPECT_TRUE(lobby->Drain(300ms).empty());
    // A deposit of 0 is refused and moves nothing, yet its answer carries the current values, so
    // it serves to read the balance.
    EXPECT_EQ(InOut(*lobby, 10001, 0, 0, "").inBank, 99300);
}

}  // namespace
