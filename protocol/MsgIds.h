// The message ids of the lobby's protocol: 2 to 120 common, 10001 to 10020 authentication
// server, 11001 to 11130 lobby server, 12001 to 12060 sign-up server, 13010 to 13200 game server.
// "in" is server to lobby, "out" lobby to server.
#pragma once

#include <cstdint>

// Common
constexpr int32_t MSGRESULT = 2;               // in: ResultInfo
constexpr int32_t MSGREQNETTYPE = 3;           // in: empty
constexpr int32_t MSGRESNETTYPE = 4;           // out: NetTypeInfo
constexpr int32_t MSGSYSSYNC = 6;              // in: SysSyncInfo
constexpr int32_t MSGSYSLOOTITEM = 10;         // in: LootItemInfo
constexpr int32_t MSGREQPLAYERINFO = 20;       // out: PlayerInfoReq
constexpr int32_t MSGPLAYERBASEINFO = 21;      // in: UserIdInfo, PlayerBaseInfo
constexpr int32_t MSGPLAYERVALUE = 22;         // in: UserIdInfo, PlayerValueInfo
constexpr int32_t MSGPLAYERGAMEINFO = 23;      // in: UserIdInfo, PlayerGameInfo
constexpr int32_t MSGPLAYERITEMINFO = 24;      // in: PlayerItemList
constexpr int32_t MSGPLAYERMAILINFO = 25;      // in: PlayerMailList
constexpr int32_t MSGMARKMAIL = 26;            // out: MarkMailReq
constexpr int32_t MSGPLAYERTASKINFO = 27;      // in: PlayerTaskList
constexpr int32_t MSGMODIFYPASSWORD = 30;      // out: ModifyPasswordReq
constexpr int32_t MSGBANKINOUT = 31;           // out: BankInOutReq
constexpr int32_t MSGONLINE = 40;              // in: OnlineInfo
constexpr int32_t MSGONLINETIME = 45;          // in: OnlineTimeInfo
constexpr int32_t MSGCHAT = 60;                // in: ChatInfo
constexpr int32_t MSGGSCHAT = 60;              // out: ChatInfo (the same id as MSGCHAT)
constexpr int32_t MSGPLAYERITEMACT = 100;      // out: ItemActReq
constexpr int32_t MSGREFRESHPLAYERITEM = 101;  // in: PropActInfo
constexpr int32_t MSGBUYITEM = 110;            // out: BuyItemReq
constexpr int32_t MSGPLAYERTASKACT = 120;      // out: TaskActReq

// Authentication server
constexpr int32_t MSGAUTHLOGIN = 10001;     // out: int32 0, LoginReq
constexpr int32_t MSGAUTHLOGINRE = 10002;   // in: AuthLoginResult
constexpr int32_t MSGAUTHREGISTER = 10020;  // out: RegisterReq

// Lobby server
constexpr int32_t MSGLSLOGIN = 11001;          // out: LoginReq
constexpr int32_t MSGLSMODIFYINFO = 11020;     // out: ModifyInfoReq
constexpr int32_t MSGLSLOCKMACHINE = 11030;    // out: LockMachineReq
constexpr int32_t MSGBANKTRANSFERCFG = 11052;  // in: BankTransferCfg
constexpr int32_t MSGBANKTRANSFER = 11053;     // out: BankTransferReq
constexpr int32_t MSGLSSINGUPCFG = 11090;      // in: AllowanceCfg
constexpr int32_t MSGLSSINGUP = 11091;         // out: UserIdInfo (own)
constexpr int32_t MSGLSDAYFIRSTLOGIN = 11092;  // in: DayFirstLoginInfo
constexpr int32_t MSGLSGIFTBAG = 11093;        // out: UserIdInfo (own)
constexpr int32_t MSGLSCDKEY = 11120;          // out: CdKeyReq
constexpr int32_t MSGLSBIGWHEEL = 11130;       // out: empty

// Sign-up server
constexpr int32_t MSGSSLOGIN = 12001;         // out: SignUpLoginReq
constexpr int32_t MSGSSMATCHSTATUS = 12010;   // in: MatchList
constexpr int32_t MSGSSMATCHLIST = 12020;     // in: int32, MatchList, MatchIdList
constexpr int32_t MSGSSSIGNUPNUMBER = 12035;  // in: SignUpNumberList
constexpr int32_t MSGSSREQMATCHIO = 12040;    // out: MatchIOReq
constexpr int32_t MSGSSRESMATCHIO = 12041;    // in: MatchIOResult
constexpr int32_t MSGSSJOINMS = 12050;        // in: JoinMatchInfo
constexpr int32_t MSGSSAWARD = 12060;         // in: int32, MatchAwardInfo

// Game server
constexpr int32_t MSGGSCLIENTENTER = 13010;     // out: ClientEnterReq
constexpr int32_t MSGGSGETDATA = 13020;         // out: GetDataReq
constexpr int32_t MSGGAMEMSG = 13030;           // in and out: GameMsgInfo
constexpr int32_t MSGTABLELIST = 13050;         // in: TableList
constexpr int32_t MSGPLAYERLIST = 13060;        // in: RoomPlayerList
constexpr int32_t MSGPLAYERINFOROOM = 13070;    // in: int32, RoomPlayerInfo
constexpr int32_t MSGPLAYERCHANGESEAT = 13080;  // in and out: SeatChangeInfo
constexpr int32_t MSGGSPLAYERSTATE = 13090;     // out: PlayerStateReq
constexpr int32_t MSGGSACCEPTINVITE = 13091;    // out: AcceptInviteReq
constexpr int32_t MSGGSQUICKJOIN = 13092;       // out: RoomIdReq
constexpr int32_t MSGGSROOMSET = 13100;         // out: RoomSetReq
constexpr int32_t MSGPLAYERACT = 13110;         // in and out: PlayerActInfo
constexpr int32_t MSGWATCHERLEAVE = 13120;      // in: WatcherLeaveInfo
constexpr int32_t MSGGSGAMEREADY = 13130;       // out: RoomIdReq
constexpr int32_t MSGGSMATCHSTART = 13140;      // in: MatchStartInfo
constexpr int32_t MSGMATCHSTEP = 13150;         // in: MatchStepInfo
constexpr int32_t MSGMATCHDATA = 13151;         // in: int32, MatchDataInfo
constexpr int32_t MSGTABLESTATUS = 13170;       // in: TableStatusInfo
constexpr int32_t MSGTABLEMULTIPLE = 13175;     // in: TableMultipleInfo
constexpr int32_t MSGGAMERESULT = 13180;        // in: GameResultInfo
constexpr int32_t MSGGSNOTIFYCLIENT = 13200;    // in: NotifyClientInfo
