/*
 * Pairs each outgoing message id with the writer that lays out its record, and passes the finished
 * body to a client. Most functions are one call of SendBody, which serialises on the stack and
 * sends at once. Authentication requests take SendAuthBody instead, which either sends or appends
 * a copy to the registry's pending list; CLobbyNet flushes that list when the authentication link
 * comes up and clears it when the connect fails or the login is abandoned.
 */
#include "net/MsgSenders.h"

#include <cstring>

#include "net/Pool.h"
#include "protocol/MsgIds.h"

namespace {

// R is deduced from both the writer and the record, so a writer paired with the wrong record type
// does not compile.
template <class R>
using Writer = MsgStream& (*)(MsgStream&, const R&);

// The body of record in buffer; its length, or -1 when it does not fit.
template <class R>
int WriteBody(uint8_t (&buffer)[MAX_LINK_BODY], Writer<R> write, const R& record) {
    // The parameter is a reference to the array, so sizeof gives the full MAX_LINK_BODY and not
    // the size of a pointer.
    MsgStream s = MsgStream::ForWriting(buffer, sizeof buffer);
    // Whatever a writer throws ends here as -1. The half-written buffer is then discarded by the
    // callers, so no partial body is sent.
    try {
        write(s, record);
    } catch (...) {
        return -1;
    }
    return static_cast<int>(s.Used());
}

// The body is written before the client is tested; a null client and a failed write both give
// false with nothing sent.
template <class R>
bool SendBody(CProtocolClient* client, int id, Writer<R> write, const R& record) {
    uint8_t buffer[MAX_LINK_BODY] = {};
    const int length = WriteBody(buffer, write, record);
    if (length < 0 || client == nullptr) return false;
    return client->Send(id, buffer, length);
}

// An authentication request goes out at once only when the user-interface thread has seen its
// link come up (and sent what waited); otherwise it waits, in order, for that.
template <class R>
bool SendAuthBody(CPool& registry, CAuthClient* client, int id, Writer<R> write, const R& record) {
    uint8_t buffer[MAX_LINK_BODY] = {};
    const int length = WriteBody(buffer, write, record);
    if (length < 0) return false;
    std::vector<PendingPacket>& pending = registry.PendingAuth();
    // All three conditions are needed. If a sign-up is already waiting, a login sent directly
    // would overtake it; and a link that is up but not yet flushed here still has its waiting
    // requests to send first.
    if (client != nullptr && pending.empty() && client->IsFlushed()) {
        return client->Send(id, buffer, length);
    }
    PendingPacket& packet = pending.emplace_back();
    packet.msgId = id;
    packet.length = length;
    // Copied because buffer ends with this call, while the packet may wait until a later link
    // comes up.
    std::memcpy(packet.body, buffer, static_cast<size_t>(length));
    // True means accepted, not sent: the packet can still be dropped if the connect fails or the
    // login is abandoned.
    return true;
}

}  // namespace

bool SendResNetType(CSignUpClient* client, const NetTypeInfo& info) {
    return SendBody(client, MSGRESNETTYPE, WriteNetTypeInfo, info);
}
// Takes the base client type, so the compiler does not check that the link leads to a server that
// accepts this message; the caller must.
bool SendReqPlayerInfo(CProtocolClient* client, const PlayerInfoReq& req) {
    return SendBody(client, MSGREQPLAYERINFO, WritePlayerInfoReq, req);
}
bool SendMarkMail(CLobbyClient* client, const MarkMailReq& req) {
    return SendBody(client, MSGMARKMAIL, WriteMarkMailReq, req);
}
bool SendModifyPassword(CLobbyClient* client, const ModifyPasswordReq& req) {
    return SendBody(client, MSGMODIFYPASSWORD, WriteModifyPasswordReq, req);
}
bool SendBankInOut(CProtocolClient* client, const BankInOutReq& req) {
    return SendBody(client, MSGBANKINOUT, WriteBankInOutReq, req);
}
bool SendGsChat(CGameClient* client, const ChatInfo& info) {
    return SendBody(client, MSGGSCHAT, WriteChatInfo, info);
}
bool SendPlayerItemAct(CProtocolClient* client, const ItemActReq& req) {
    return SendBody(client, MSGPLAYERITEMACT, WriteItemActReq, req);
}
bool SendBuyItem(CLobbyClient* client, const BuyItemReq& req) {
    return SendBody(client, MSGBUYITEM, WriteBuyItemReq, req);
}
// The writer is a general one for four integers, so the order of the record's values is the only
// thing that gives them meaning on the wire.
bool SendPlayerTaskAct(CLobbyClient* client, const TaskActReq& req) {
    return SendBody(client, MSGPLAYERTASKACT, WriteIntQuad, req);
}

// The client must belong to a registry, as that registry's pending list decides between sending
// and waiting. A null client is refused here; use QueueAuthLogin when there is none yet.
bool SendAuthLogin(CAuthClient* client, const LoginReq& req) {
    if (client == nullptr) return false;
    return SendAuthBody(*client->Registry(), client, MSGAUTHLOGIN, WriteAuthLoginReq, req);
}
bool SendAuthRegister(CAuthClient* client, const RegisterReq& req) {
    if (client == nullptr) return false;
    return SendAuthBody(*client->Registry(), client, MSGAUTHREGISTER, WriteRegisterReq, req);
}
// The null client forces the waiting branch, so false can only mean that the body could not be
// written. Nothing here starts a connect; the caller needs ConnectAuthSvr for that.
bool QueueAuthLogin(CPool& registry, const LoginReq& req) {
    return SendAuthBody(registry, nullptr, MSGAUTHLOGIN, WriteAuthLoginReq, req);
}
bool QueueAuthRegister(CPool& registry, const RegisterReq& req) {
    return SendAuthBody(registry, nullptr, MSGAUTHREGISTER, WriteRegisterReq, req);
}

// Takes the same LoginReq as SendAuthLogin but through a different writer; the two must not be
// exchanged.
bool SendLsLogin(CLobbyClient* client, const LoginReq& req) {
    return SendBody(client, MSGLSLOGIN, WriteLoginReq, req);
}
bool SendLsModifyInfo(CLobbyClient* client, const ModifyInfoReq& req) {
    return SendBody(client, MSGLSMODIFYINFO, WriteModifyInfoReq, req);
}
bool SendLsLockMachine(CLobbyClient* client, const LockMachineReq& req) {
    return SendBody(client, MSGLSLOCKMACHINE, WriteLockMachineReq, req);
}
bool SendBankTransfer(CLobbyClient* client, const BankTransferReq& req) {
    return SendBody(client, MSGBANKTRANSFER, WriteBankTransferReq, req);
}
// Shares record and writer with SendLsGiftBag; only the message id tells the server which is
// meant.
bool SendLsSingUp(CLobbyClient* client, const UserIdInfo& self) {
    return SendBody(client, MSGLSSINGUP, WriteUserIdInfo, self);
}
bool SendLsGiftBag(CLobbyClient* client, const UserIdInfo& self) {
    return SendBody(client, MSGLSGIFTBAG, WriteUserIdInfo, self);
}
bool SendLsCdKey(CLobbyClient* client, const CdKeyReq& req) {
    return SendBody(client, MSGLSCDKEY, WriteCdKeyReq, req);
}
// No record to write, so SendBody is bypassed and the null test it would have made is repeated
// here.
bool SendLsBigWheel(CLobbyClient* client) {
    return client != nullptr && client->Send(MSGLSBIGWHEEL, nullptr, 0);
}

bool SendSsLogin(CSignUpClient* client, const SignUpLoginReq& req) {
    return SendBody(client, MSGSSLOGIN, WriteSignUpLoginReq, req);
}
bool SendSsReqMatchIo(CSignUpClient* client, const MatchIOReq& req) {
    return SendBody(client, MSGSSREQMATCHIO, WriteMatchIOReq, req);
}

bool SendGsClientEnter(CGameClient* client, const ClientEnterReq& req) {
    return SendBody(client, MSGGSCLIENTENTER, WriteClientEnterReq, req);
}
bool SendGsGetData(CGameClient* client, const GetDataReq& req) {
    return SendBody(client, MSGGSGETDATA, WriteGetDataReq, req);
}
bool SendGameMsg(CGameClient* client, const GameMsgInfo& info) {
    return SendBody(client, MSGGAMEMSG, WriteGameMsgInfo, info);
}
bool SendPlayerChangeSeat(CGameClient* client, const SeatChangeInfo& info) {
    return SendBody(client, MSGPLAYERCHANGESEAT, WriteSeatChangeInfo, info);
}
bool SendGsPlayerState(CGameClient* client, const PlayerStateReq& req) {
    return SendBody(client, MSGGSPLAYERSTATE, WritePlayerStateReq, req);
}
bool SendGsAcceptInvite(CGameClient* client, const AcceptInviteReq& req) {
    return SendBody(client, MSGGSACCEPTINVITE, WriteAcceptInviteReq, req);
}
bool SendGsQuickJoin(CGameClient* client, const RoomIdReq& req) {
    return SendBody(client, MSGGSQUICKJOIN, WriteRoomIdReq, req);
}
bool SendGsRoomSet(CGameClient* client, const RoomSetReq& req) {
    return SendBody(client, MSGGSROOMSET, WriteRoomSetReq, req);
}
bool SendPlayerAct(CGameClient* client, const PlayerActInfo& info) {
    return SendBody(client, MSGPLAYERACT, WritePlayerActInfo, info);
}
// Has the same body as SendGsQuickJoin and differs only in the id.
bool SendGsGameReady(CGameClient* client, const RoomIdReq& req) {
    return SendBody(client, MSGGSGAMEREADY, WriteRoomIdReq, req);
}
