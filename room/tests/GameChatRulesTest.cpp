// The game window's chat rules: chat lines, bubbles, the flood gate, phrases, player rows,
// kicking and the props menu.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "room/GameChatRules.h"
#include "util/PlayerTitle.h"

namespace {

// Builds a player at no table (table and seat -1) with a fixed nickname, value4 and score, so that
// tests can expect whole rows word for word. Losses go into results2 and draws into results3; the
// arguments follow that order.
RoomPlayerInfo Player(int wins, int losses, int draws, int status = 0, int vip = 0) {
    RoomPlayerInfo p{};
    p.nickname = "阿明";
    p.value3 = vip;
    p.value4 = 500;
    p.game.score = 120;
    p.game.wins = wins;
    p.game.results2 = losses;
    p.game.results3 = draws;
    p.game.status = status;
    p.game.tableIndex = -1;
    p.game.seatIndex = -1;
    return p;
}

TEST(GameChatRules, LineOfEachKind) {
    struct Case {
        int kind;
        std::optional<std::string> line;
    } cases[] = {
        {0, "[系统]：hi"}, {2, "[系统]：hi"},  {1, "[bob]：hi"},         {5, "[bob]：hi"},
        {6, "[bob]：hi"},  {8, "[bob]：hi"},   {3, "[大喇叭][bob]：hi"}, {4, "[小喇叭][bob]：hi"},
        {11, "hi"},        {12, std::nullopt}, {9, std::nullopt},        {-1, std::nullopt},
    };
    // A kind that makes no line gives nullopt, which the comparison keeps apart from an empty
    // string.
    for (const auto& c : cases) EXPECT_EQ(ChatLineText(c.kind, "bob", "hi"), c.line) << c.kind;
}

// The limit is inclusive: 60 bytes pass and 61 do not. Counted in UTF-8, the thirty characters
// below would already be refused.
TEST(GameChatRules, LineLimitCountsGbkBytes) {
    EXPECT_FALSE(ChatTooLong(std::string(60, 'a')));
    EXPECT_TRUE(ChatTooLong(std::string(61, 'a')));
    std::string chinese;
    for (int i = 0; i < 30; ++i) chinese += "中";  // 60 GBK bytes, 90 UTF-8 bytes
    EXPECT_FALSE(ChatTooLong(chinese));
    EXPECT_TRUE(ChatTooLong(chinese + "a"));
}

TEST(GameChatRules, BubblePositionCountsSeatsFromTheUser) {
    struct Case {
        int mySeat, senderSeat, status, n, position;
    } cases[] = {
        {2, 1, 0, 4, 3},
        {2, 2, 0, 4, 0},
        {2, 3, 0, 4, 1},
        {3, 0, 0, 4, 1},
        {2, 1, 5, 4, -1},  // a watcher
        {2, 7, 0, 4, -1},  // no such seat
        {0, 0, 0, 0, -1},  // a room without seats
        // Seats the server sent that the table does not have: no bubble, and no overflow.
        {INT_MAX, 0, 0, 4, -1},
        {INT_MAX - 1, 2, 0, 4, -1},
        {INT_MIN, 0, 0, 4, -1},
        {-1, 3, 0, 4, -1},
        {4, 0, 0, 4, -1},
        {1, -4, 0, 4, -1},
    };
    for (const auto& c : cases) {
        // The position is the sender's distance after the user, wrapped at n: seat 1 seen from
        // seat 2 of 4 gives (1 - 2 + 4) % 4 = 3, and the user's own seat gives 0.
        EXPECT_EQ(BubblePosition(c.mySeat, c.senderSeat, c.status, c.n), c.position)
            << c.mySeat << " " << c.senderSeat;
    }
}

TEST(GameChatRules, BubbleEntries) {
    // Entries are split at '#', their fields at the apostrophe: number, point, then left, top,
    // width, height. So 1,2,3,4 becomes Rect{1, 2, 4, 6}. In the last entry the point has three
    // numbers and is read as 0,0, while the number and the rectangle are kept.
    const auto entries = ParseBubbles("0'10,20'0,0,120,40#2'5,6'1,2,3,4#bad#1'1,2,3'1,2,3,4");
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0], (BubbleEntry{0, 10, 20, Rect{0, 0, 120, 40}}));
    EXPECT_EQ(entries[1], (BubbleEntry{2, 5, 6, Rect{1, 2, 4, 6}}));
    EXPECT_EQ(entries[2], BubbleEntry{});  // still a bubble, all zeros
    EXPECT_EQ(entries[3], (BubbleEntry{1, 0, 0, Rect{1, 2, 4, 6}}));
    EXPECT_TRUE(ParseBubbles("").empty());
}

TEST(GameChatRules, FloodGateCountsOnAnInjectedClock) {
    uint32_t now = 1000;
    // The clock is captured by reference, so adding to now moves the gate's time. A result of 0
    // lets the line through; another result is the seconds left, as 5 - 2 = 3 below.
    CChatGate gate([&] { return now; });
    EXPECT_EQ(gate.Pass(5), 0);
    now += 2;
    EXPECT_EQ(gate.Pass(5), 3);  // refused; the gate keeps the first line's second
    now += 2;
    EXPECT_EQ(gate.Pass(5), 1);
    now += 1;
    EXPECT_EQ(gate.Pass(5), 0);
    EXPECT_EQ(gate.Pass(0), 0);  // no interval, no wait
}

TEST(GameChatRules, FirstLineOnTheRealClockPasses) {
    CChatGate gate;
    EXPECT_EQ(gate.Pass(30), 0);
    // Only the sign is checked, because the real clock may tick between the two calls.
    EXPECT_GT(gate.Pass(30), 0);
}

TEST(GameChatRules, PhraseVoiceBySex) {
    EXPECT_EQ(PhraseVoice('0', 3), 3);
    EXPECT_EQ(PhraseVoice('1', 3), 103);
    // Only the character '0' keeps the number; a zero byte is a different value and gets the added
    // 100 like '1'.
    EXPECT_EQ(PhraseVoice(0, 3), 103);
}

TEST(GameChatRules, PlayerRowColumns) {
    // Three wins in 3 + 1 + 0 = 4 games give the 75%, and the 4 is also the last column.
    RoomPlayerInfo p = Player(3, 1, 0, 3, 2);
    EXPECT_EQ(PlayerRowColumns(p, 2),
              (std::vector<std::string>{"2", "3", "阿明", "500", "120", "75%", ScoreTitle(120), "-",
                                        "-", "3", "1", "0", "4"}));
    EXPECT_EQ(PlayerRowItem(p, 2), -1);
    p.game.tableIndex = 4;
    p.game.seatIndex = 0;
    const auto seated = PlayerRowColumns(p, 1);
    // Table and seat are shown counted from 1, with "-" for -1, whereas PlayerRowItem returns the
    // table index unchanged.
    EXPECT_EQ(seated[7], "5");
    EXPECT_EQ(seated[8], "1");
    EXPECT_EQ(PlayerRowItem(p, 1), 4);
    // With no games played there is nothing to divide by, and the rate is given as 100%.
    EXPECT_EQ(PlayerRowColumns(Player(0, 0, 0), 2)[5], "100%");

    p.alt.value[0] = 11;
    p.alt.value[1] = 22;
    p.alt.value[2] = 33;
    p.alt.value[4] = 7;
    // In this mode value[1] comes before value[0], and the row's item is value[4].
    EXPECT_EQ(PlayerRowColumns(p, 0), (std::vector<std::string>{"2", "22", "11", "33", "阿明"}));
    EXPECT_EQ(PlayerRowItem(p, 0), 7);
}

TEST(GameChatRules, KickChecksInOrder) {
    struct Case {
        int myVip, status, targetVip;
        std::string refusal;
    } cases[] = {
        {0, 4, 5, "只有会员才能使用该功能"},
        {3, 4, 0, "玩家正在游戏，不能使用该功能"},
        {3, 6, 0, "玩家正在游戏，不能使用该功能"},
        {3, 11, 0, "玩家正在游戏，不能使用该功能"},
        {3, 0, 3, "用户会员等级较高，不能使用该功能"},
        {3, 5, 4, "用户会员等级较高，不能使用该功能"},
        {3, 3, 2, ""},
    };
    // The first row breaks all three rules and must get the membership text, so that check runs
    // first. An equal level is refused too (3 against 3); an empty text means the kick is allowed.
    for (const auto& c : cases) {
        EXPECT_EQ(KickRefusal(c.myVip, Player(0, 0, 0, c.status, c.targetVip)), c.refusal)
            << c.myVip << " " << c.status << " " << c.targetVip;
    }
}

TEST(GameChatRules, PropsMenuAndTargets) {
    const auto items = PropMenuItems([](int id) { return id == 7 ? 2 : 0; });
    ASSERT_EQ(items.size(), 7u);
    // Item 7 stands second, so a row's position does not give its id.
    const int ids[] = {1, 7, 2, 3, 4, 5, 6};
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(items[i].id, ids[i]);
    EXPECT_EQ(items[0].label, "赠送鲜花(0)");
    EXPECT_EQ(items[1].label, "魔法猪头(2)");
    EXPECT_EQ(items[4].label, "美女打屁屁(0)");
    // Without a counting function the counts are 0.
    EXPECT_EQ(PropMenuItems({})[1].label, "魔法猪头(0)");

    for (int id : {1, 2, 3, 7}) EXPECT_EQ(PropTarget(id, 42), 42) << id;
    // These props go to nobody: the player passed in is replaced by 0.
    for (int id : {4, 5, 6}) EXPECT_EQ(PropTarget(id, 42), 0) << id;
}

TEST(GameChatRules, MenuOpensAwayFromTheEdges) {
    const Rect bounds{100, 100, 900, 700};
    EXPECT_EQ(PlaceNearCursor({200, 200}, 120, 150, bounds), QPoint(205, 205));
    // Below and right would end at 880 + 5 + 120 = 1005, past 900, so the menu goes to 880 - 5 -
    // 120 = 755. Each axis is decided by itself, as the next case shows.
    EXPECT_EQ(PlaceNearCursor({880, 680}, 120, 150, bounds), QPoint(755, 525));
    EXPECT_EQ(PlaceNearCursor({880, 200}, 120, 150, bounds), QPoint(755, 205));
    // 775 + 5 + 120 = 900 and 545 + 5 + 150 = 700: touching the edge still counts as fitting.
    EXPECT_EQ(PlaceNearCursor({775, 545}, 120, 150, bounds), QPoint(780, 550));  // just fits
}

}  // namespace
