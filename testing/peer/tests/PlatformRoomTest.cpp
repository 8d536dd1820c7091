// The game server among several players of its rooms: chat relayed to the room, the player as
// he stands now when he enters, and quick joins seated as the tables stand. Spoken with the
// lobby's own writers and readers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "protocol/CommonBodies.h"
#include "protocol/LobbyBodies.h"
#include "testing/peer/AnswerBodies.h"
#include "testing/peer/tests/PlatformFixture.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using peertest::CLobbySide;
using peertest::kPlayer2Digest;
using peertest::kTesterDigest;
using peertest::kTesterSafe;
using peertest::ReadBody;

constexpr char kPengyouDigest[] = "C19F3E6A4B761F39C259B18954AD014E";
constexpr int kTableRoom = 1001;  // three chairs a table; two ready bots at table 0, table 1 locked
constexpr int kOtherRoom = 1002;

class PlatformRoom : public peertest::PlatformFixture {
  protected:
    // A game connection in the room, its entering answered with success.
    std::unique_ptr<CLobbySide> In(int room, const char* account, int user, const char* digest) {
        auto side = Enter(room, user, digest, Token(account, digest));
        const auto frame = side->NextOf(MSGRESULT);
        const auto result = frame ? ReadBody(*frame, ReadResultInfo) : nullptr;
        EXPECT_TRUE(result && result->requestId == MSGGSCLIENTENTER && result->result == 0)
            << account;
        return side;
    }
    static void Say(CLobbySide& side, int room, int kind, const char* sender, const char* text) {
        side.Send(MSGGSCHAT, ChatInfo{.roomId = room, .kind = kind, .sender = sender, .text = text},
                  WriteChatInfo);
    }
    static std::unique_ptr<ChatInfo> NextLine(CLobbySide& side) {
        const auto frame = side.NextOf(MSGCHAT);
        return frame ? ReadBody(*frame, ReadChatInfo) : nullptr;
    }
    static void QuickJoin(CLobbySide& side, int room) {
        side.Send(MSGGSQUICKJOIN, RoomIdReq{room}, WriteRoomIdReq);
    }
    static std::unique_ptr<SeatChangeInfo> NextSeat(CLobbySide& side) {
        const auto frame = side.NextOf(MSGPLAYERCHANGESEAT);
        return frame ? ReadBody(*frame, ReadSeatChangeInfo) : nullptr;
    }
    static std::unique_ptr<ResultInfo> NextResult(CLobbySide& side) {
        const auto frame = side.NextOf(MSGRESULT);
        return frame ? ReadBody(*frame, ReadResultInfo) : nullptr;
    }
    // The room's player list as the server sends it now; the record of user in it.
    static std::optional<RoomPlayerInfo> Listed(CLobbySide& side, int room, int user) {
        side.Send(MSGGSGETDATA, GetDataReq{room, MSGPLAYERLIST}, WriteGetDataReq);
        const auto frame = side.NextOf(MSGPLAYERLIST);
        const auto list = frame ? ReadBody(*frame, ReadRoomPlayerList) : nullptr;
        if (!list) return std::nullopt;
        for (int i = 0; i < list->count; ++i) {
            if (list->players[i].userNumber == user) return list->players[i];
        }
        return std::nullopt;
    }
};

TEST_F(PlatformRoom, ALineGoesToEveryPlayerOfItsRoomTheSenderIncluded) {
    auto tester = In(kTableRoom, "tester", 10001, kTesterDigest);
    auto friendly = In(kTableRoom, "player2", 10002, kPlayer2Digest);
    auto elsewhere = In(kOtherRoom, "pengyou", 10003, kPengyouDigest);

    Say(*tester, kTableRoom, 1, "测试玩家", "大家好");
    for (CLobbySide* side : {tester.get(), friendly.get()}) {
        const auto line = NextLine(*side);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->roomId, kTableRoom);
        EXPECT_EQ(line->kind, 1);
        EXPECT_EQ(line->sender.Str(), "测试玩家");
        EXPECT_EQ(line->text.Str(), "大家好");
    }
    // The other room's player hears his own room only: his own line is the first he gets.
    Say(*elsewhere, kOtherRoom, 1, "牌友", "有人吗");
    const auto own = NextLine(*elsewhere);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->text.Str(), "有人吗");
    // Nor does it reach the first room: its players' next line is the next one said there.
    Say(*friendly, kTableRoom, 1, "第二玩家", "你好");
    for (CLobbySide* side : {tester.get(), friendly.get()}) {
        const auto line = NextLine(*side);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->text.Str(), "你好");
    }
}

TEST_F(PlatformRoom, APlayerEntersWithTheGoldHisWalletHoldsNow) {
    auto lobby = LogIn("tester", 10001, kTesterDigest);  // 52000 carried, 100000 in the bank
    lobby->Send(MSGBANKINOUT,
                BankInOutReq{.areaId = 1,
                             .userNumber = 10001,
                             .digest = kTesterSafe,
                             .direction = 1,
                             .amount = 3500},
                WriteBankInOutReq);
    const auto taken = NextResult(*lobby);
    ASSERT_TRUE(taken);
    ASSERT_EQ(taken->result, 0);

    auto friendly = In(kTableRoom, "player2", 10002, kPlayer2Digest);
    auto tester = In(kTableRoom, "tester", 10001, kTesterDigest);
    // The room's list, and the players already there, hear of the gold he carries now.
    const auto listed = Listed(*tester, kTableRoom, 10001);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->value4, 55500);
    EXPECT_EQ(listed->nickname.Str(), "测试玩家");
    const auto arrived = peertest::NextArrival(*friendly);
    ASSERT_TRUE(arrived);
    EXPECT_EQ(arrived->player.userNumber, 10001);
    EXPECT_EQ(arrived->player.value4, 55500);
}

TEST_F(PlatformRoom, AQuickJoinSeatsThePlayerAtTheFullestTableThatWaits) {
    auto tester = In(kTableRoom, "tester", 10001, kTesterDigest);
    auto friendly = In(kTableRoom, "player2", 10002, kPlayer2Digest);
    const struct {
        const char* what;
        CLobbySide* side;
        int user;
        int table, seat;  // -1: refused
        int result;
    } cases[] = {
        // The bots' table has one chair left; the locked table with its player is passed.
        {"the bots' table", tester.get(), 10001, 0, 2, 0},
        // That table is full now: the first empty table that is not locked.
        {"an empty table", friendly.get(), 10002, 2, 0, 0},
        // Seated at the fullest table already: nothing better.
        {"the fullest table already", tester.get(), 10001, -1, -1, 113021},
        // Alone at his table while every fuller one is full.
        {"no fuller table with room", friendly.get(), 10002, -1, -1, 113021},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QuickJoin(*c.side, kTableRoom);
        if (c.table < 0) {
            const auto refused = NextResult(*c.side);
            ASSERT_TRUE(refused);
            EXPECT_EQ(refused->requestId, MSGPLAYERCHANGESEAT);
            EXPECT_EQ(refused->result, c.result);
            continue;
        }
        // Both players see the seat taken, as for a seat asked for.
        for (CLobbySide* side : {tester.get(), friendly.get()}) {
            const auto seat = NextSeat(*side);
            ASSERT_TRUE(seat);
            EXPECT_EQ(seat->userNumber, c.user);
            EXPECT_EQ(seat->fromTable, -1);
            EXPECT_EQ(seat->toTable, c.table);
            EXPECT_EQ(seat->toSeat, c.seat);
            EXPECT_EQ(seat->flag3, 0);
        }
        const auto listed = Listed(*c.side, kTableRoom, c.user);
        ASSERT_TRUE(listed);
        EXPECT_EQ(listed->game.tableIndex, c.table);
        EXPECT_EQ(listed->game.seatIndex, c.seat);
    }

    // Ready at the bots' table, the game starts: a player in a game keeps his chair.
    tester->Send(
        MSGGSPLAYERSTATE,
        PlayerStateReq{
            .roomId = kTableRoom, .areaId = 1, .userNumber = 10001, .status = 1, .newStatus = 3},
        WritePlayerStateReq);
    ASSERT_TRUE(tester->NextOf(MSGTABLESTATUS));
    QuickJoin(*tester, kTableRoom);
    const auto playing = NextResult(*tester);
    ASSERT_TRUE(playing);
    EXPECT_EQ(playing->requestId, MSGPLAYERCHANGESEAT);
    EXPECT_EQ(playing->result, 113010);
}

}  // namespace
