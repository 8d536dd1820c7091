// The lobby's player menu: every command's answer for oneself, the seats and a busy target.
#include <gtest/gtest.h>

#include "lobby/PlayerMenuRules.h"

namespace {

// Builds a player from a table and a status and leaves the other fields zero, so a row differs
// from its neighbours in just these two. Table -1 stands for a player who sits nowhere.
RoomPlayerInfo At(int table, int status = 0) {
    RoomPlayerInfo p{};
    p.game.tableIndex = table;
    p.game.status = status;
    return p;
}

TEST(PlayerMenuRules, AnswersByCommandSeatAndStatus) {
    // Rows that differ in one input pin the order of the checks: command 5 with oneself at table
    // -1 and the target at 2 gets the answer about one's own seat, not the one about different
    // tables. Command 6 refuses target statuses 4 and 11 but lets 3 through, even for a target
    // without a table.
    struct Case {
        int command;
        bool self;
        RoomPlayerInfo own, target;
        PlayerMenuAnswer answer;
    } cases[] = {
        {1, true, At(1), At(1), {"不能加自己为好友"}},
        {1, false, At(1), At(1), {"该功能正在开发中，敬请期待"}},
        {3, true, At(1), At(1), {"不能把自己加入黑名单"}},
        {3, false, At(1), At(2), {"该功能正在开发中，敬请期待"}},
        {5, true, At(1), At(1), {"该功能不能对自己使用"}},
        {5, false, At(1), At(1), {"", 2}},
        {5, false, At(1), At(2), {"该功能只能对同桌玩家使用"}},
        {5, false, At(-1), At(2), {"该功能必须自己在桌子上"}},
        {5, false, At(1), At(-1), {"玩家不在桌子上"}},
        {6, true, At(1), At(1), {"不能邀请自己游戏"}},
        {6, false, At(-1), At(1), {"请先坐下再邀请玩家游戏"}},
        {6, false, At(1), At(2, 4), {"玩家正在游戏中，不能接受邀请"}},
        {6, false, At(1), At(2, 11), {"玩家正在游戏中，不能接受邀请"}},
        {6, false, At(1), At(-1, 3), {"", 3}},
        {2, false, At(1), At(1), {}},
    };
    for (const Case& c : cases) {
        // The whole answer is compared, so a row that gives just a text also expects the default
        // in the field after it.
        EXPECT_EQ(LobbyPlayerMenuAnswer(c.command, c.self, c.own, c.target), c.answer)
            << c.command << " " << c.self << " " << c.answer.text;
    }
}

}  // namespace
