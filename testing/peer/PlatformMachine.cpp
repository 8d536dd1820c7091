// The lobby server's binding of accounts to machines: 11030 with lock 1 binds the account to the
// MAC text it carries, lock 0 releases it. Each is answered with MSGRESULT (value 1 the lock
// asked for) and, when something changed, the new base record.
#include "testing/peer/PlatformImpl.h"

namespace Peer {

namespace {

constexpr int MSGRESULT_ID = 2;
constexpr int MSGPLAYERBASEINFO_ID = 21;
constexpr int MSGLSLOCKMACHINE_ID = 11030;
constexpr int kRefused = 111011;

}  // namespace

bool CLocalPlatform::Impl::AnswerMachine(int conn, const DecodedBody& body) {
    if (body.id != MSGLSLOCKMACHINE_ID) return false;
    // Only the logged-in user, for himself; anything else is only journalled.
    const int user = Conns(Server::kLobby)[conn].user;
    const Account* account = m_world.FindUser(user);
    if (!account || body.Int("user") != user || body.Int("areaid") != m_world.areaId) return true;
    const int lock = static_cast<int>(body.Int("lock"));
    const std::string& mac = body.Text("mac");
    int result = kRefused;
    if (SecretOk(Server::kLobby, conn, body, "digest") &&
        SecretOk(Server::kLobby, conn, body, "token")) {
        if (lock == 1 && !mac.empty() && m_boundMacs.count(user) == 0) {
            m_boundMacs[user] = mac;
            result = 0;
        } else if (lock == 0 && m_boundMacs.erase(user) != 0) {
            result = 0;
        }
    }
    Send(Server::kLobby, conn, MSGRESULT_ID, ResultBody(MSGLSLOCKMACHINE_ID, result, lock));
    if (result == 0) {
        Send(Server::kLobby, conn, MSGPLAYERBASEINFO_ID,
             PlayerBaseBody(m_world.areaId, Current(*account)));
    }
    return true;
}

}  // namespace Peer
