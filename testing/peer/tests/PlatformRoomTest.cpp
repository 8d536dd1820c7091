// The game server among several players of its rooms: chat relayed to the room and the player
// as he stands now when he enters. Spoken with the lobby's own writers and readers.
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

}  // namespace
