// The senders: one function per message the lobby sends. Each writes its record into a zeroed
// MAX_LINK_BODY buffer on the stack and sends the body through the given client's link, with
// header parameters 0. They decide nothing about the content.
//
// Results: true when the frame was queued by the link. False for a null or unconnected client,
// a body that does not fit, or a link that refuses the frame. The two authentication requests
// are the exception: while their client's link is not up (or requests already wait) they join
// the registry's pending list, go out in order when the link comes up, and return true.
//
// User-interface thread (the request functions, the room and game windows). No allocation on
// the way except the pending list and the GBK form of non-ASCII texts.
#pragma once

#include "net/ProtocolClient.h"
#include "protocol/AuthBodies.h"
#include "protocol/CommonBodies.h"
#include "protocol/GameBodies.h"
#include "protocol/LobbyBodies.h"
#include "protocol/SignUpBodies.h"

// Common messages; where two servers take the message, the caller picks the client.
bool SendResNetType(CSignUpClient* client, const NetTypeInfo& info);
bool SendReqPlayerInfo(CProtocolClient* client, const PlayerInfoReq& req);  // lobby or sign-up
bool SendMarkMail(CLobbyClient* client, const MarkMailReq& req);
bool SendModifyPassword(CLobbyClient* client, const ModifyPasswordReq& req);
bool SendBankInOut(CProtocolClient* client, const BankInOutReq& req);  // lobby or game
bool SendGsChat(CGameClient* client, const ChatInfo& info);
bool SendPlayerItemAct(CProtocolClient* client, const ItemActReq& req);  // lobby or game
bool SendBuyItem(CLobbyClient* client, const BuyItemReq& req);
bool SendPlayerTaskAct(CLobbyClient* client, const TaskActReq& req);

// Authentication server: queued until the link is up.
bool SendAuthLogin(CAuthClient* client, const LoginReq& req);
bool SendAuthRegister(CAuthClient* client, const RegisterReq& req);
// A login or sign-up for an authentication client still to be made: it waits in the registry's
// pending list and goes out when the next authentication link comes up.
bool QueueAuthLogin(CPool& registry, const LoginReq& req);
bool QueueAuthRegister(CPool& registry, const RegisterReq& req);

// Lobby server.
bool SendLsLogin(CLobbyClient* client, const LoginReq& req);
bool SendLsModifyInfo(CLobbyClient* client, const ModifyInfoReq& req);
bool SendLsLockMachine(CLobbyClient* client, const LockMachineReq& req);
bool SendBankTransfer(CLobbyClient* client, const BankTransferReq& req);
bool SendLsSingUp(CLobbyClient* client, const UserIdInfo& self);
bool SendLsGiftBag(CLobbyClient* client, const UserIdInfo& self);
bool SendLsCdKey(CLobbyClient* client, const CdKeyReq& req);
bool SendLsBigWheel(CLobbyClient* client);  // an empty body

// Sign-up server.
bool SendSsLogin(CSignUpClient* client, const SignUpLoginReq& req);
bool SendSsReqMatchIo(CSignUpClient* client, const MatchIOReq& req);

// The game server of one room.
bool SendGsClientEnter(CGameClient* client, const ClientEnterReq& req);
bool SendGsGetData(CGameClient* client, const GetDataReq& req);
bool SendGameMsg(CGameClient* client, const GameMsgInfo& info);  // at most 8,000 data bytes
bool SendPlayerChangeSeat(CGameClient* client, const SeatChangeInfo& info);
bool SendGsPlayerState(CGameClient* client, const PlayerStateReq& req);
bool SendGsAcceptInvite(CGameClient* client, const AcceptInviteReq& req);
bool SendGsQuickJoin(CGameClient* client, const RoomIdReq& req);
bool SendGsRoomSet(CGameClient* client, const RoomSetReq& req);
bool SendPlayerAct(CGameClient* client, const PlayerActInfo& info);
bool SendGsGameReady(CGameClient* client, const RoomIdReq& req);
