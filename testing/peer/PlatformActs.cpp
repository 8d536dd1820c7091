// The game server's player acts of the local platform: a kick from the table and an
// invitation, each handed to the player it names.
#include "testing/peer/PlatformImpl.h"

namespace Peer {

namespace {
constexpr int MSGPLAYERACT_ID = 13110;
constexpr int kKick = 2;
constexpr int kInvite = 3;
}  // namespace

void CLocalPlatform::Impl::PlayerAct(int conn, const DecodedBody& body) {
    Occupant* me = nullptr;
    RoomState* room = RoomOf(conn, &me);
    if (!room || body.Int("roomid") != room->id) return;
    const auto target = room->players.find(static_cast<int>(body.Int("targetuser")));
    if (target == room->players.end() || target->second.conn < 0 || &target->second == me) return;
    Occupant& other = target->second;
    const int action = static_cast<int>(body.Int("action"));
    const int table = me->player.game.table;
    const std::string act = [&](int value3) {
        return PlayerActBody(room->id, action, me->player.areaId, me->player.userNumber, 0, 0,
                             value3);
    }(action == kInvite ? table : 0);
    if (action == kKick) {
        // Only from the kicker's own table.
        if (table < 0 || other.player.game.table != table) return;
        Send(Server::kGame, other.conn, MSGPLAYERACT_ID, act);
        StandUp(*room, other);
    } else if (action == kInvite) {
        if (table < 0) return;
        Send(Server::kGame, other.conn, MSGPLAYERACT_ID, act);
    }
}

}  // namespace Peer
