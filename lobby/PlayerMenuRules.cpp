/*
 * Answers a menu command with either a message or an action number, checking the conditions in
 * order so that the first one that fails gives the text. Unknown commands give an empty answer.
 */
#include "lobby/PlayerMenuRules.h"

#include "protocol/PlayerStatus.h"

namespace {
constexpr char kNotYet[] = "该功能正在开发中，敬请期待";
constexpr int kKickAct = 2;
constexpr int kInviteAct = 3;
}  // namespace

PlayerMenuAnswer LobbyPlayerMenuAnswer(int command, bool self, const RoomPlayerInfo& own,
                                       const RoomPlayerInfo& target) {
    const bool ownSeated = own.game.tableIndex >= 0;
    switch (command) {
        case 1:
            return {self ? "不能加自己为好友" : kNotYet};
        case 3:
            return {self ? "不能把自己加入黑名单" : kNotYet};
        case 5:
            if (self) return {"该功能不能对自己使用"};
            // The user's own seat is checked before the tables are compared; otherwise two players
            // at no table, both -1, would count as sharing one.
            if (!ownSeated) return {"该功能必须自己在桌子上"};
            if (target.game.tableIndex < 0) return {"玩家不在桌子上"};
            if (own.game.tableIndex != target.game.tableIndex) return {"该功能只能对同桌玩家使用"};
            return {"", kKickAct};
        // The target may sit anywhere or nowhere; only being busy rules out the invitation.
        case 6:
            if (self) return {"不能邀请自己游戏"};
            if (!ownSeated) return {"请先坐下再邀请玩家游戏"};
            if (IsPlayerBusy(target)) return {"玩家正在游戏中，不能接受邀请"};
            return {"", kInviteAct};
        default:
            return {};
    }
}
