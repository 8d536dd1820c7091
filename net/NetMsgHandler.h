// INetMsgHandler: the handlers of the received messages, one per message id that the lobby
// accepts, called by CNetMsgDispatcher with the decoded record. The main window implements it
// (each concern overrides its handlers); a handler not overridden ignores its message. Tests
// implement it to see what the dispatcher decoded.
//
// User-interface thread. A record is valid during the call only; a handler that keeps data
// copies it. Handlers that serve messages of one room get the room id of the game client that
// received it.
#pragma once

#include <cstdint>

#include "protocol/AuthBodies.h"
#include "protocol/CommonBodies.h"
#include "protocol/GameBodies.h"
#include "protocol/LobbyBodies.h"
#include "protocol/SignUpBodies.h"

class INetMsgHandler {
  public:
    virtual ~INetMsgHandler() = default;

    // Common messages.
    virtual void OnMSGRESULT(const ResultInfo&, int /*roomId*/) {}
    virtual void OnMSGREQNETTYPE() {}
    virtual void OnMSGSYSSYNC(int32_t /*serverTime*/) {}
    virtual void OnMSGSYSLOOTITEM(const LootItemInfo&) {}
    virtual void OnMSGPLAYERBASEINFO(const UserIdInfo&, const PlayerBaseInfo&) {}
    virtual void OnMSGPLAYERVALUE(const UserIdInfo&, const PlayerValueInfo&) {}
    virtual void OnMSGPLAYERGAMEINFO(const UserIdInfo&, const PlayerGameInfo&, int /*roomId*/) {}
    virtual void OnMSGPLAYERITEMINFO(const PlayerItemList&) {}
    virtual void OnMSGPLAYERMAILINFO(const PlayerMailList&) {}
    virtual void OnMSGPLAYERTASKINFO(const PlayerTaskList&) {}
    virtual void OnMSGONLINE(const OnlineInfo&) {}
    // Only for a MSGONLINETIME whose first value is 0; it gets the second.
    virtual void OnMSGONLINETIME(int32_t /*seconds*/) {}
    virtual void OnMSGCHAT(const ChatInfo&, int /*roomId*/) {}
    virtual void OnMSGREFRESHPLAYERITEM(const PropActInfo&, int /*roomId*/) {}

    // Authentication and lobby servers. The last two are the dispatcher's own cases (their
    // effects are the main window's): the allowance settings and the first login of the day.
    virtual void OnMSGAUTHLOGINRE(const AuthLoginResult&) {}
    virtual void OnMSGBANKTRANSFERCFG(const BankTransferCfg&) {}
    virtual void OnMSGLSSINGUPCFG(const AllowanceCfg&) {}
    virtual void OnMSGLSDAYFIRSTLOGIN(const DayFirstLoginInfo&) {}

    // Sign-up server.
    virtual void OnMSGSSMATCHSTATUS(const MatchList&) {}
    virtual void OnMSGSSMATCHLIST(int32_t /*value*/, const MatchList&, const MatchIdList&) {}
    virtual void OnMSGSSSIGNUPNUMBER(const SignUpNumberList&) {}
    virtual void OnMSGSSRESMATCHIO(const MatchIOResult&) {}
    virtual void OnMSGSSJOINMS(int32_t /*matchId*/) {}
    virtual void OnMSGSSAWARD(int32_t /*value*/, const MatchAwardInfo&) {}

    // Game servers.
    virtual void OnMSGGAMEMSG(const GameMsgInfo&, int /*roomId*/) {}
    virtual void OnMSGTABLELIST(const TableList&) {}
    virtual void OnMSGPLAYERLIST(const RoomPlayerList&, int /*roomId*/) {}
    virtual void OnMSGPLAYERINFOROOM(int32_t /*value*/, const RoomPlayerInfo&, int /*roomId*/) {}
    virtual void OnMSGPLAYERCHANGESEAT(const SeatChangeInfo&, int /*roomId*/) {}
    virtual void OnMSGPLAYERACT(const PlayerActInfo&, int /*roomId*/) {}
    virtual void OnMSGWATCHERLEAVE(const WatcherLeaveInfo&, int /*roomId*/) {}
    virtual void OnMSGGSMATCHSTART(const MatchStartInfo&, int /*roomId*/) {}
    virtual void OnMSGMATCHSTEP(const MatchStepInfo&, int /*roomId*/) {}
    virtual void OnMSGMATCHDATA(int32_t /*value*/, const MatchDataInfo&, int /*roomId*/) {}
    virtual void OnMSGTABLESTATUS(const TableStatusInfo&, int /*roomId*/) {}
    virtual void OnMSGTABLEMULTIPLE(const TableMultipleInfo&, int /*roomId*/) {}
    virtual void OnMSGGAMERESULT(const GameResultInfo&, int /*roomId*/) {}
    virtual void OnMSGGSNOTIFYCLIENT(const NotifyClientInfo&, int /*roomId*/) {}
};
