// The main window's requests: one function per request, each filling its body from the session
// and its arguments and handing it to the sender on its server's client. A few check the bag or
// the room first and tell the player instead of sending.
#include <cstring>

#include "base/LogThread.h"
#include "lobby/LobbyDlg.h"
#include "net/LobbyNet.h"
#include "net/MacAdress.h"
#include "net/MsgSenders.h"
#include "net/Pool.h"
#include "protocol/MsgIds.h"
#include "skin/MsgBoxCodes.h"

namespace {

// Each request looks up its client through the registry at the moment of the call and holds it by
// shared_ptr, so the client stays alive while the packet is sent. RequestAuthLogin leaves account,
// digest and area in m_self, where the later requests read them. Without a client the two
// authentication requests are queued and a connect is started if none is under way, and
// RequestLobbyLogin reports a failed login. The other requests then send nothing. BagCount and
// LacksItem are the shared check for items the player must own.
constexpr int kBigSpeaker = 21;
constexpr int kSmallSpeaker = 22;
constexpr int kResetCard = 23;
constexpr int kLuckyTicket = 200;

template <size_t N>
void CopyToken(uint8_t (&out)[N], const std::array<uint8_t, 16>& token) {
    // memcpy reads N bytes from a 16-byte token, so a field of another size must fail to compile
    // rather than read past the end or leave bytes unset.
    static_assert(N == 16);
    std::memcpy(out, token.data(), N);
}

}  // namespace

const std::string& CLobbyDlg::MacText() {
    // The address is looked up once, at first use, and kept for later requests.
    if (!m_macText) m_macText = GetMacAdress();
    return *m_macText;
}

std::optional<int> CLobbyDlg::BagCount(int itemId) const {
    // No value means that there is no source for the counts, which is different from a count of
    // zero; callers let a request pass in that case.
    if (!m_bagCounts) return std::nullopt;
    return m_bagCounts(itemId);
}

// True means the player has been offered the item to buy and the caller must stop. A count of 0
// gives true, a count of 1 gives false, and so does an unknown count.
bool CLobbyDlg::LacksItem(int itemId, const std::string& text) {
    const std::optional<int> count = BagCount(itemId);
    if (!count || *count > 0) return false;
    ShowMsgBox(MsgBoxCode::Buy, 0, MsgBoxButtons::BuyCancel, text, itemId);
    return true;
}

void CLobbyDlg::LoginUnreachable() {
    ResetLoginButton();
    // Counted before the test below, so the first two failures show the shorter-term message and
    // the third shows the one advising to try later.
    ++m_authFailures;
    ShowLoginFailure(
        MsgBoxCode::Quit, 1,
        m_authFailures >= 3 ? "长时间未响应，稍后请重新登录" : "网络异常，请尝试重新登录");
}

void CLobbyDlg::OnAuthLoginUnreachable() { LoginUnreachable(); }

void CLobbyDlg::RequestAuthLogin(const std::string& account, const std::string& digest) {
    // Whatever becomes of the request, the login window is given back in time.
    AwaitLoginAnswer();
    if (!m_net || !m_net->HasNetwork() || m_net->Registry() == nullptr) return;
    CPool& registry = *m_net->Registry();
    // Kept before anything is sent, because RequestLobbyLogin builds its own request from these
    // fields.
    m_self.account = account;
    m_self.digest = digest;
    m_self.areaId = registry.AreaId();
    LoginReq req{};
    req.account = account;
    req.areaId = registry.AreaId();
    // The account names the player here; the later logins send the number held in m_self.
    req.userNumber = 0;
    req.digest = digest;
    req.mac = MacText();
    CopyToken(req.token, m_self.token);
    if (std::shared_ptr<CAuthClient> auth = registry.GetAuthClient()) {
        SendAuthLogin(auth.get(), req);
        return;
    }
    // The authentication link is closed after every login: open it again, the login waits for
    // it. Only a connect that fails tells the player (OnAuthLoginUnreachable).
    // A request already waiting means a connect is under way: this login replaces a login.
    std::vector<PendingPacket>& pending = registry.PendingAuth();
    // Must be read before the old login is erased. If that login were the only packet waiting, the
    // queue would look empty afterwards and a second connect would start beside the first.
    const bool connecting = !pending.empty();
    // Only logins are removed; a sign-up waiting in the same queue stays.
    std::erase_if(pending, [](const PendingPacket& p) { return p.msgId == MSGAUTHLOGIN; });
    // With an empty queue the login is queued and a connect starts; with one already waiting it is
    // only queued. If queuing fails, no connect is started.
    if (QueueAuthLogin(registry, req) && !connecting) ConnectAuthSvr();
}

// Unlike a login, a sign-up leaves m_self untouched: the account and digest go only into the
// request.
void CLobbyDlg::RequestRegister(const std::string& account, const std::string& nickname,
                                const std::string& digest, char gender, int headIndex) {
    if (!m_net || !m_net->HasNetwork() || m_net->Registry() == nullptr) return;
    CPool& registry = *m_net->Registry();
    RegisterReq req{};
    req.account = account;
    req.nickname = nickname;
    req.areaId = registry.AreaId();
    req.digest = digest;
    req.gender = static_cast<uint8_t>(gender);
    req.mac = MacText();
    // The protocol record has two fields for the head, and both get the same index, as in
    // RequestModifyInfo.
    req.headIndex = headIndex;
    req.headIndex2 = headIndex;
    if (std::shared_ptr<CAuthClient> auth = registry.GetAuthClient()) {
        SendAuthRegister(auth.get(), req);
        return;
    }
    // No authentication link (its connect at start-up failed, or a login gave it up): the
    // sign-up waits for a new one as a login does, and a sign-up still waiting is replaced.
    std::vector<PendingPacket>& pending = registry.PendingAuth();
    // Any waiting packet, a login too, means a connect is under way, so this is read before the
    // old sign-up is erased.
    const bool connecting = !pending.empty();
    std::erase_if(pending, [](const PendingPacket& p) { return p.msgId == MSGAUTHREGISTER; });
    if (QueueAuthRegister(registry, req) && !connecting) ConnectAuthSvr();
}

// Second step of the login, sent with the account, digest and area that RequestAuthLogin stored. A
// missing client is reported as a failed login, since the player is waiting for an answer.
void CLobbyDlg::RequestLobbyLogin() {
    std::shared_ptr<CLobbyClient> lobby;
    if (m_net && m_net->Registry() != nullptr) lobby = m_net->Registry()->GetLobbyClient();
    if (!lobby) {
        LoginUnreachable();
        return;
    }
    LoginReq req{};
    req.account = m_self.account;
    req.areaId = m_self.areaId;
    req.userNumber = m_self.userNumber;
    req.digest = m_self.digest;
    req.mac = MacText();
    CopyToken(req.token, m_self.token);
    SendLsLogin(lobby.get(), req);
}

// Identifies the player by area, number, digest and token, without account or hardware address. A
// missing sign-up client is no error here: the call just returns.
void CLobbyDlg::RequestSignUpLogin() {
    if (!m_net || m_net->Registry() == nullptr) return;
    std::shared_ptr<CSignUpClient> signUp = m_net->Registry()->GetSignUpClient();
    if (!signUp) return;
    SignUpLoginReq req{};
    req.areaId = m_self.areaId;
    req.userNumber = m_self.userNumber;
    req.digest = m_self.digest;
    CopyToken(req.token, m_self.token);
    SendSsLogin(signUp.get(), req);
}

namespace {

// The registry's clients of the current moment; null when the network is absent.
CPool* RegistryOf(CLobbyNet* net) { return net != nullptr ? net->Registry() : nullptr; }

// An empty pointer covers three cases alike: no network, no registry and no lobby client. Callers
// need only one test.
std::shared_ptr<CLobbyClient> LobbyOf(CLobbyNet* net) {
    CPool* registry = RegistryOf(net);
    return registry != nullptr ? registry->GetLobbyClient() : nullptr;
}

// Shared by the lobby and the game-room bank requests, so both send the same body. The digest is
// the one the caller passes in, not the login digest in m_self.
BankInOutReq BankBody(const SelfPlayerInfo& self, const std::string& digest, int direction,
                      int amount) {
    BankInOutReq req{};
    req.areaId = self.areaId;
    req.userNumber = self.userNumber;
    req.digest = digest;
    req.direction = direction;
    req.amount = amount;
    return req;
}

// The game client is looked up by room id, so the result is empty when there is none for that
// room.
std::shared_ptr<CGameClient> GameOf(CLobbyNet* net, int roomId) {
    CPool* registry = RegistryOf(net);
    return registry != nullptr ? registry->GetGameClient(roomId) : nullptr;
}

}  // namespace

// The mask is passed through unchanged. gameId is 0 here; RequestMatchPlayerData sends the same
// kind of record with a game id.
void CLobbyDlg::RequestPlayerData(int mask, int flag) {
    std::shared_ptr<CLobbyClient> lobby = LobbyOf(m_net.get());
    if (!lobby) return;
    PlayerInfoReq req{};
    req.areaId = m_self.areaId;
    req.userNumber = m_self.userNumber;
    req.account = m_self.account;
    req.digest = m_self.digest;
    req.mask = mask;
    req.gameId = 0;
    req.param = flag;
    SendReqPlayerInfo(lobby.get(), req);
}

// Goes to the sign-up server instead of the lobby server, with a fixed mask and the game named in
// gameId.
void CLobbyDlg::RequestMatchPlayerData(int gameId) {
    CPool* registry = RegistryOf(m_net.get());
    std::shared_ptr<CSignUpClient> signUp = registry ? registry->GetSignUpClient() : nullptr;
    if (!signUp) return;
    PlayerInfoReq req{};
    req.areaId = m_self.areaId;
    req.userNumber = m_self.userNumber;
    req.account = m_self.account;
    req.digest = m_self.digest;
    req.mask = 0x100000;
    req.gameId = gameId;
    req.param = 0;
    SendReqPlayerInfo(signUp.get(), req);
}

void CLobbyDlg::RequestModifyInfo(int headIndex, char gender, const std::string& nickname) {
    std::shared_ptr<CLobbyClient> lobby = LobbyOf(m_net.get());
    if (!lobby) return;
    ModifyInfoReq req{};
    req.areaId = m_self.areaId;
    req.userNumber = m_self.userNumber;
    req.digest = m_self.digest;
    req.nickname = nickname;
    req.gender = static_cast<uint8_t>(gender);
    req.headIndex = headIndex;
    req.headIndex2 = headIndex;
    SendLsModifyInfo(lobby.get(), req);
}

// The hardware address is sent only when locking. On unlocking the field stays empty from the
// zeroed request, and the digest and token identify the player.
void CLobbyDlg::RequestLockMachine(bool lock) {
    std::shared_ptr<CLobbyClient> lobby = LobbyOf(m_net.get());
    if (!lobby) return;
    LockMachineReq req{};
    req.areaId = m_self.areaId;
    req.userNumber = m_self.userNumber;
    req.lock = lock ? 1 : 0;
    req.digest = m_self.digest;
    CopyToken(req.token, m_self.token);
    if (lock) req.mac = MacText();
    SendLsLockMachine(lobby.get(), req);
}

// The login digest in m_self is not changed here, so requests sent before the answer still carry
// the old one. Kinds other than 0 leave m_newLoginDigest alone.
void CLobbyDlg::RequestModifyPassword(int kind, const std::string& oldDigest,
                                      const std::string& newDigest) {
    std::shared_ptr<CLobbyClient> lobby = LobbyOf(m_net.get());
    if (!lobby) return;
    ModifyPasswordReq req{};
    req.areaId = m_self.areaId;
    req.userNumber = m_self.userNumber;
    req.kind = kind;
    req.digest1 = oldDigest;
    req.digest2 = newDigest;
    // The stored digest takes the new one only when the server agrees (the answer of 30).
    if (kind == 0) m_newLoginDigest = newDigest;
    SendModifyPassword(lobby.get(), req);
    Log("CLobbyDlg::RequestModifyPassword send MSGMODIFYPASSWORD", LOG_DEBUG);
}

// The kind becomes the direction field of the body, and the request goes to the lobby server.
void CLobbyDlg::RequestBankInOut(int kind, int amount, const std::string& safeDigest) {
    std::shared_ptr<CLobbyClient> lobby = LobbyOf(m_net.get());
    if (!lobby) return;
    SendBankInOut(lobby.get(), BankBody(m_self, safeDigest, kind, amount));
    Log("CLobbyDlg::RequestBankInOut send MSGBANKINOUT", LOG_DEBUG);
}

void CLobbyDlg::RequestBankOut(int roomId, int amount, const std::string& safeDigest) {
    std::shared_ptr<CGameClient> game = GameOf(m_net.get(), roomId);
    if (!game) return;
    // From a room the direction is fixed at 1, and the request goes to that room's game server
    // rather than the lobby.
    SendBankInOut(game.get(), BankBody(m_self, safeDigest, 1, amount));
    Log("CLobbyDlg::RequestBankOut send MSGBANKINOUT", LOG_DEBUG);
}

void CLobbyDlg::RequestBankTransfer(int receiverNumber, int amount, const std::string& safeDigest) {
    std::shared_ptr<CLobbyClient> lobby = LobbyOf(m_net.get());
    if (!lobby) return;
    BankTransferReq req{};
    req.areaId = m_self.areaId;
    req.userNumber = m_self.userNumber;
    // The caller names the receiver by number alone, and the area is taken from the own player, so
    // a transfer stays within one area.
    req.targetAreaId = m_self.areaId;
    req.targetUserNumber = receiverNumber;
    req.amount = amount;
    req.digest = safeDigest;
    SendBankTransfer(lobby.get(), req);
    Log("CLobbyDlg::RequestBankTransfer send MSGBANKTRANSFER", LOG_DEBUG);
}

void CLobbyDlg::RequestGetLow() {
    std::shared_ptr<CLobbyClient> lobby = LobbyOf(m_net.get());
    if (!lobby) return;
    SendLsSingUp(lobby.get(), UserIdInfo{m_self.areaId, m_self.userNumber});
    Log("CLobbyDlg::RequestGetLow send MSGLSSINGUP", LOG_DEBUG);
}

void CLobbyDlg::RequestGiftBag() {
    std::shared_ptr<CLobbyClient> lobby = LobbyOf(m_net.get());
    if (!lobby) return;
    SendLsGiftBag(lobby.get(), UserIdInfo{m_self.areaId, m_self.userNumber});
}

// The digest field carries the card's digest here, not the player's.
void CLobbyDlg::RequestCDKey(const std::string& cardNumber, const std::string& cardDigest) {
    std::shared_ptr<CLobbyClient> lobby = LobbyOf(m_net.get());
    if (!lobby) return;
    CdKeyReq req{};
    req.areaId = m_self.areaId;
    req.userNumber = m_self.userNumber;
    req.cardNumber = cardNumber;
    req.digest = cardDigest;
    SendLsCdKey(lobby.get(), req);
    Log("CLobbyDlg::RequestCDKey send MSGLSCDKEY", LOG_DEBUG);
}

bool CLobbyDlg::RequestBigWheel() {
    const std::optional<int> tickets = BagCount(kLuckyTicket);
    // A known count of zero stops the request with a message. An unknown count lets it through, as
    // in LacksItem.
    if (tickets && *tickets <= 0) {
        ShowMsgBox(MsgBoxCode::Notice, 0, MsgBoxButtons::BuyCancel, "很抱歉，您的幸运券不足");
        return false;
    }
    std::shared_ptr<CLobbyClient> lobby = LobbyOf(m_net.get());
    // True only when a lobby client exists and the sender reports success, so the caller can tell
    // whether the request went out.
    return lobby && SendLsBigWheel(lobby.get());
}

void CLobbyDlg::RequestMarkMail(int mailId, int action) {
    std::shared_ptr<CLobbyClient> lobby = LobbyOf(m_net.get());
    if (!lobby) return;
    MarkMailReq req{};
    // The field is 16 bits wide in the packet, so the action must fit into that range.
    req.action = static_cast<int16_t>(action);
    req.areaId = m_self.areaId;
    req.userNumber = m_self.userNumber;
    req.mailId = mailId;
    SendMarkMail(lobby.get(), req);
    Log("CLobbyDlg::RequestMarkMail send MSGMARKMAIL", LOG_DEBUG);
}

void CLobbyDlg::RequestTaskAct(int action, int taskId) {
    std::shared_ptr<CLobbyClient> lobby = LobbyOf(m_net.get());
    if (!lobby) return;
    // The fields are given by position, in the order action, area, number, task; changing the
    // order would still compile, since all are integers.
    SendPlayerTaskAct(lobby.get(), TaskActReq{{action, m_self.areaId, m_self.userNumber, taskId}});
}

void CLobbyDlg::RequestLobbyUseProp(int itemId, int targetAreaId, int targetNumber) {
    // The check comes before the client lookup, so the player is offered the item even when there
    // is no connection.
    if (LacksItem(itemId, "您的" + GetPropInfo(itemId).name + "不足，快去购买吧")) return;
    std::shared_ptr<CLobbyClient> lobby = LobbyOf(m_net.get());
    if (!lobby) return;
    const ItemActReq req{m_self.areaId, m_self.userNumber, itemId, targetAreaId, targetNumber};
    SendPlayerItemAct(lobby.get(), req);
    Log("CLobbyDlg::RequestLobbyUseProp send MSGPLAYERITEMACT", LOG_DEBUG);
}

void CLobbyDlg::RequestRoomUseProp(int roomId, int itemId, int targetAreaId, int targetNumber) {
    if (LacksItem(itemId, "您的" + GetPropInfo(itemId).name + "不足，快去购买吧")) return;
    if (itemId == kResetCard) {
        const std::optional<PlayerGameInfo> own = m_roomSelf ? m_roomSelf(roomId) : std::nullopt;
        // The card clears a negative score, so it is refused at zero or above, and also when the
        // own record in the room is unknown: -5 goes on to the server, 0 does not.
        if (!own || own->score >= 0) {
            ShowMsgBox(MsgBoxCode::Buy, 0, MsgBoxButtons::BuyCancel,
                       "您的游戏积分不为负，无需使用负分清零卡", 0);
            return;
        }
    }
    std::shared_ptr<CGameClient> game = GameOf(m_net.get(), roomId);
    if (!game) return;
    // Three integers of the own side come first, then the target's area and number; the same
    // record as in RequestLobbyUseProp, sent to the game server of the room.
    const ItemActReq req{m_self.areaId, m_self.userNumber, itemId, targetAreaId, targetNumber};
    SendPlayerItemAct(game.get(), req);
    Log("CLobbyDlg::RequestRoomUseProp send MSGPLAYERITEMACT", LOG_DEBUG);
}

void CLobbyDlg::RequestBuyGoods(int goodsId, int count, const std::string& safeDigest, int value1,
                                int value2) {
    std::shared_ptr<CLobbyClient> lobby = LobbyOf(m_net.get());
    if (!lobby) return;
    BuyItemReq req{};
    req.goodsId = goodsId;
    req.count = static_cast<int16_t>(count);
    req.areaId = m_self.areaId;
    req.userNumber = m_self.userNumber;
    req.digest = safeDigest;
    req.value1 = value1;
    req.value2 = value2;
    SendBuyItem(lobby.get(), req);
}

// Works as a switch: it asks for the opposite of the room's current sign-up state, so a room with
// bsignup set passes false. The two-argument overload does the sending.
void CLobbyDlg::RequestMatchIO(int roomId) { RequestMatchIO(roomId, !GetRoomInfo(roomId).bsignup); }

void CLobbyDlg::RequestGetDate(int roomId, int msgId) {
    std::shared_ptr<CGameClient> game = GameOf(m_net.get(), roomId);
    if (!game) return;
    // msgId tells the server which data is wanted; it travels as a value in the body.
    SendGsGetData(game.get(), GetDataReq{roomId, msgId});
    LogFormat(LOG_DEBUG, "CLobbyDlg::RequestGetDate send MSGGSGETDATA pid = %d", msgId);
}

// Room id 0 means every game client the registry holds; any other id means that room alone.
void CLobbyDlg::RequestRoomSet(int roomId, const RoomSetInfo& preferences) {
    CPool* registry = RegistryOf(m_net.get());
    if (registry == nullptr) return;
    const RoomSetReq req{m_self.areaId, m_self.userNumber, preferences};
    if (roomId != 0) {
        if (std::shared_ptr<CGameClient> game = registry->GetGameClient(roomId)) {
            SendGsRoomSet(game.get(), req);
        }
        // Leaves even when the room has no client, otherwise a request for one room would go to
        // all of them.
        return;
    }
    std::vector<std::shared_ptr<CGameClient>> games;
    // The list holds shared pointers, so each client stays alive until the loop is done.
    registry->GetGameClients(games);
    for (const std::shared_ptr<CGameClient>& game : games) SendGsRoomSet(game.get(), req);
}

void CLobbyDlg::RequestAcceptInvite(int roomId, int table) {
    std::shared_ptr<CGameClient> game = GameOf(m_net.get(), roomId);
    if (!game) return;
    SendGsAcceptInvite(game.get(),
                       AcceptInviteReq{roomId, table, m_self.areaId, m_self.userNumber});
}

void CLobbyDlg::RequestPlayerState(int roomId) {
    std::shared_ptr<CGameClient> game = GameOf(m_net.get(), roomId);
    if (!game) return;
    const std::optional<PlayerGameInfo> own = m_roomSelf ? m_roomSelf(roomId) : std::nullopt;
    // Reports the own status in the room as last known, or 0 when there is no source or no record
    // for it.
    const PlayerStateReq req{roomId, m_self.areaId, m_self.userNumber, own ? own->status : 0, 3};
    SendGsPlayerState(game.get(), req);
}

// Value1 and value2 carry the two halves of the sender's id when the speaker dialog calls. That
// call gives six arguments, so value3 to value5 must keep their defaults in the declaration.
void CLobbyDlg::RequestChatMsg(int roomId, int kind, const std::string& sender,
                               const std::string& text, int value1, int value2, int value3,
                               int value4, int value5) {
    // Only kinds 3 and 4 use up a speaker item and are checked against the bag; other kinds go
    // straight to the client lookup.
    if (kind == 3 && LacksItem(kBigSpeaker, "您的大喇叭不足，快去购买吧")) return;
    if (kind == 4 && LacksItem(kSmallSpeaker, "您的小喇叭不足，快去购买吧")) return;
    std::shared_ptr<CGameClient> game = GameOf(m_net.get(), roomId);
    if (!game) return;
    ChatInfo info{};
    info.roomId = roomId;
    info.kind = kind;
    info.value1 = value1;
    info.value2 = value2;
    info.sender = sender;
    info.value3 = value3;
    info.value4 = value4;
    info.value5 = value5;
    info.text = text;
    SendGsChat(game.get(), info);
    LogFormat(LOG_DEBUG, "CLobbyDlg::RequestChatMsg send MSGGSCHAT roomid = %d", roomId);
}

void CLobbyDlg::RequestGameMsg(int roomId, int length, const uint8_t* data) {
    // Checked before anything is copied: a negative length would turn into a huge size_t, and one
    // above kMaxData would write past the record's buffer. An empty message is allowed, with or
    // without a data pointer.
    if (length < 0 || length > GameMsgInfo::kMaxData || (length > 0 && data == nullptr)) {
        LogFormat(LOG_ERROR, "CLobbyDlg::RequestGameMsg roomid = %d, length = %d refused", roomId,
                  length);
        return;
    }
    std::shared_ptr<CGameClient> game = GameOf(m_net.get(), roomId);
    if (!game) return;
    GameMsgInfo info{};  // 8 KB: this one record is built in place, as every other
    info.roomId = roomId;
    info.length = length;
    // The record was zeroed above, so the bytes after length are zero. The test also keeps a null
    // pointer, allowed for length 0, away from memcpy.
    if (length > 0) std::memcpy(info.data, data, static_cast<size_t>(length));
    SendGameMsg(game.get(), info);
}
