// The uses of items (MSGPLAYERITEMACT): the lobby server's for items used in the lobby, the game
// server's for items used in a room, and the horns that a horn line takes. A use that goes
// through is told as the item acted on (MSGREFRESHPLAYERITEM, action 1), never as a result,
// since the lobby shows every result of a use as a failure; a refused one is answered with
// MSGRESULT and its reason.
#include <algorithm>

#include "testing/peer/PlatformImpl.h"

namespace Peer {

namespace {

constexpr int MSGRESULT_ID = 2;
constexpr int MSGREFRESHPLAYERITEM_ID = 101;
constexpr int MSGPLAYERITEMACT_ID = 100;

constexpr int kItemUsed = 1;
constexpr int kBigHorn = 21, kSmallHorn = 22;
constexpr int kTicketItem = 200;
constexpr int kScoreReset = 23;
// Items 1 to 50 are used in a room; the others in the lobby.
constexpr int kLastRoomItem = 50;
// The chat kinds of the two horns' lines.
constexpr int kBigHornLine = 3, kSmallHornLine = 4;

enum : int {
    kOk = 0,
    kNoMatch = 100050,
    kNoneOwned = 100051,
    kTooFew = 100053,
    kScoreNotNegative = 100054,
};

// Horns go with their lines and tickets with the wheel: no use of theirs is asked for.
bool UsedElsewhere(int item) {
    return item == kBigHorn || item == kSmallHorn || item == kTicketItem;
}

}  // namespace

int CLocalPlatform::Impl::TakeItem(const Account& account, int item, int count) {
    Holdings& h = HoldingsOf(account);
    const auto entry = std::find_if(h.items.begin(), h.items.end(),
                                    [&](const ItemEntry& e) { return e.id == item; });
    if (entry == h.items.end() || entry->count <= 0) return kNoneOwned;
    if (entry->count < count) return kTooFew;
    entry->count -= count;
    return kOk;
}

void CLocalPlatform::Impl::UseLobbyItem(int conn, const Account& account, const DecodedBody& body) {
    const int item = static_cast<int>(body.Int("itemid"));
    const int count = static_cast<int>(body.Int("one2"));
    int result = kNoMatch;
    if (count > 0 && item > kLastRoomItem && !UsedElsewhere(item)) {
        result = TakeItem(account, item, count);
    }
    if (result != kOk) {
        return Send(Server::kLobby, conn, MSGRESULT_ID,
                    ResultBody(MSGPLAYERITEMACT_ID, result, item));
    }
    const int values[7] = {m_world.areaId,
                           account.userNumber,
                           item,
                           kItemUsed,
                           count,
                           static_cast<int>(body.Int("targetarea")),
                           static_cast<int>(body.Int("targetuser"))};
    Send(Server::kLobby, conn, MSGREFRESHPLAYERITEM_ID, PropActBody(values));
}

void CLocalPlatform::Impl::UseRoomItem(int conn, const DecodedBody& body) {
    Occupant* me = nullptr;
    RoomState* room = RoomOf(conn, &me);
    if (!room || body.Int("user") != me->player.userNumber ||
        body.Int("areaid") != me->player.areaId) {
        return;
    }
    const Account* account = FindUser(me->player.userNumber);
    if (!account) return;
    const int item = static_cast<int>(body.Int("itemid"));
    const int count = static_cast<int>(body.Int("one2"));
    int result = kNoMatch;
    if (count > 0 && item >= 1 && item <= kLastRoomItem && !UsedElsewhere(item)) {
        result = item == kScoreReset && me->player.game.score >= 0
                     ? kScoreNotNegative
                     : TakeItem(*account, item, count);
    }
    if (result != kOk) {
        return Send(Server::kGame, conn, MSGRESULT_ID,
                    ResultBody(MSGPLAYERITEMACT_ID, result, item));
    }
    // Every player of the room sees it, for its effect on the table.
    const int values[7] = {me->player.areaId,
                           me->player.userNumber,
                           item,
                           kItemUsed,
                           count,
                           static_cast<int>(body.Int("targetarea")),
                           static_cast<int>(body.Int("targetuser"))};
    Broadcast(*room, MSGREFRESHPLAYERITEM_ID, PropActBody(values));
    if (item == kScoreReset) {
        me->player.game.score = 0;
        BroadcastGameInfo(*room, *me);
    }
}

bool CLocalPlatform::Impl::TakeHorn(int conn, const Occupant& sender, int kind) {
    const int horn = kind == kBigHornLine ? kBigHorn : kind == kSmallHornLine ? kSmallHorn : 0;
    if (horn == 0) return true;
    const Account* account = FindUser(sender.player.userNumber);
    if (!account || TakeItem(*account, horn, 1) != kOk) return false;
    const int values[7] = {sender.player.areaId, sender.player.userNumber, horn, kItemUsed, 1,
                           sender.player.areaId, sender.player.userNumber};
    Send(Server::kGame, conn, MSGREFRESHPLAYERITEM_ID, PropActBody(values));
    return true;
}

}  // namespace Peer
