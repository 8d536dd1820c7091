// CRoomState: the lobby's picture of the rooms it has entered and the rules that keep it: every
// known player of every entered room with his table and seat, the game window of each room,
// entering and leaving, and the handlers of the messages that change them (player lists, seat
// changes, tables, player acts, game and match messages, chat, items, the match lists of the
// sign-up server) and of the game server's answers to the room requests.
//
// The main window owns it; the room and match records live in the main window's CRoomStore,
// which this class changes too. What it needs of the main window goes through IRoomHost, and it
// reaches the room's windows through RoomViews (room/RoomViews.h).
//
// User-interface thread only. The room lock (recursive) is held while a room is closed, so that
// nothing sees the stores half changed; closing may run inside the handling of a message of the
// very game client it closes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "data/RoomInfo.h"
#include "data/RoomStore.h"
#include "protocol/CommonBodies.h"
#include "protocol/GameBodies.h"
#include "protocol/SignUpBodies.h"
#include "room/RoomViews.h"
#include "skin/MsgBoxService.h"

// What the room state asks of the main window. User-interface thread.
class IRoomHost : public virtual IMsgBoxService {
  public:
    ~IRoomHost() override = default;
    // The session's own 64-bit id.
    virtual int64_t UserId() const = 0;
    // The bank gold of the last MSGPLAYERVALUE about the user.
    virtual int BankGold() const = 0;
    // The user's own record in a room carries his gold: carried gold and the sixth value of the
    // player values, then the gold warning.
    virtual void SetOwnGold(int gold, int value5) = 0;
    // Masks the filtered words; true when anything was masked.
    virtual bool FilterWords(std::string& text) = 0;

    // The room requests; each does nothing without the room's client.
    virtual void RequestPlayerAct(int roomId, int action, int64_t targetUserId) = 0;
    // signUp true signs up for the match, false withdraws.
    virtual void RequestMatchIO(int roomId, bool signUp) = 0;
    virtual void RequestRoomSet(int roomId, const RoomSetInfo& preferences) = 0;
    virtual void RequestGetDate(int roomId, int msgId) = 0;

    // The room's game client.
    virtual bool HasGameClient(int roomId) const = 0;
    virtual void CloseGameClient(int roomId) = 0;
    // Queues the reconnection of the room's game server (connection kind 5); false without a
    // connector.
    virtual bool ReconnectGameClient(int roomId) = 0;
    // The lobby's wait window.
    virtual bool IsWaitVisible() const = 0;
    virtual void HideWait() = 0;
    // Stops the reconnection of the lobby and sign-up links (the account logged in elsewhere).
    virtual void StopLobbyReconnects() = 0;
    // Posts WM_LOBBY_LEAVEROOM (roomId, flags) to the main window.
    virtual void PostLeaveRoom(int roomId, int flags) = 0;
};

class CRoomState {
  public:
    // Item 23 clears a negative score.
    static constexpr int kResetCard = 23;
    // The id under which a match item's next match is filed.
    static constexpr int kNextMatchOffset = 100000;

    CRoomState(CRoomStore& rooms, IRoomHost& host);
    ~CRoomState();
    CRoomState(const CRoomState&) = delete;
    CRoomState& operator=(const CRoomState&) = delete;

    // The views; set again whenever one is made or goes.
    void SetViews(const RoomViews& views) { m_views = views; }
    const RoomViews& Views() const { return m_views; }
    // The table preferences sent on entering a room.
    void SetRoomPreferences(const RoomSetInfo& preferences) { m_preferences = preferences; }
    const RoomSetInfo& RoomPreferences() const { return m_preferences; }

    // ---- room records (the main window's store) ----
    // Replaces the record; a room with a module hears of it.
    bool UpdateRoomInfo(int roomId, const RoomInfo& room);

    // ---- the room players ----
    // Inserts or replaces; the user's own record in a room with tables carries his gold.
    void SetRoomPlayer(int roomId, int64_t userId, const RoomPlayerInfo& player);
    // Replaces the game part of a stored player of the part's room (value9).
    void SetPlayerGameInfo(int64_t userId, const PlayerGameInfo& game);
    // Replaces the match part of a stored player of the part's room (the fourth value).
    void SetPlayerMatchPart(int64_t userId, const IntSix& alt);
    // value4 and value5 of the player in every room that holds him.
    void SetPlayerGold(int64_t userId, int gold, int value5);
    // Every stored player of the room loses his table and seat.
    void ResetRoomSeats(int roomId);
    // The stored record, or one with both id halves 0 and table and seat -1.
    RoomPlayerInfo GetRoomPlayer(int roomId, int64_t userId) const;
    // The user ids at the table, in map order.
    std::vector<int64_t> GetTablePlayers(int roomId, int table) const;
    // The player's table and seat: the game part in rooms with tables, the match part in match
    // rooms.
    static int TableOf(const RoomPlayerInfo& player, int roomtype);
    static int SeatOf(const RoomPlayerInfo& player, int roomtype);
    bool HasRoomPlayers(int roomId) const { return m_players.count(roomId) != 0; }
    // The side panel's row texts of a player.
    static std::vector<std::string> PlayerRowTexts(const RoomPlayerInfo& player);
    // The side panel's row of the player, when the panel exists.
    void UpdatePlayerRow(int roomId, const RoomPlayerInfo& player);

    // ---- the game windows ----
    IGameView* GetGameDlg(int roomId) const;
    // In room-id order.
    std::vector<IGameView*> GetGameDlgs() const;
    std::vector<int> GameDlgRooms() const;
    void DestroyGameDlgs();

    // ---- entering and leaving ----
    void EnterRoom(int roomId);
    void OpenGameDlg(int roomId);
    void CloseRoomWnd(int roomId);
    void CloseGameRoom(int roomId);
    void ReconnectGameSvr(int roomId);
    // WM_LOBBY_LEAVEROOM: flags 4 (withdraw from the match), 2 (the player action), 1 (close),
    // in that order.
    void OnLeaveRoom(int roomId, int flags);
    // WM_LOBBY_ROOMINFO: the room page shows its room list again.
    void OnRoomInfo();
    // An entry asked of the room's game server: it is over when the server has let the user in
    // (a match room's accepting answer, a table room's list holding the user), refused him, or
    // the room was closed. Returns the attempt's number for EntryTimedOut.
    int BeginEntry(int roomId);
    bool IsEntering(int roomId) const { return m_entering.count(roomId) != 0; }
    // The entry ended without an answer to wait for (its connect failed and was told).
    void EndEntry(int roomId) { m_entering.erase(roomId); }
    // The time for an answer to that attempt is up: unless it is over, the player is told that
    // the room could not be entered and what was being entered is closed.
    void EntryTimedOut(int roomId, int attempt);
    static constexpr const char* kNoEntryText = "进入房间失败，请检测您的网络";

    // ---- game-server messages ----
    void OnMSGPLAYERLIST(int roomId, const RoomPlayerList& list);
    void OnMSGTABLELIST(const TableList& list);
    void OnMSGPLAYERINFOROOM(int roomId, const RoomPlayerInfo& player);
    void OnMSGTABLESTATUS(int roomId, const TableStatusInfo& status);
    void OnMSGPLAYERCHANGESEAT(int roomId, const SeatChangeInfo& change);
    void OnMSGWATCHERLEAVE(int roomId, const WatcherLeaveInfo& info);
    void OnMSGPLAYERACT(int roomId, const PlayerActInfo& act);
    void OnMSGGAMERESULT(int roomId, const GameResultInfo& result);
    void OnMSGGSMATCHSTART(int roomId, const MatchStartInfo& info);
    void OnMSGTABLEMULTIPLE(int roomId, const TableMultipleInfo& info);
    void OnMSGMATCHDATA(int roomId, const MatchDataInfo& data);
    void OnMSGMATCHSTEP(int roomId, const MatchStepInfo& step);
    void OnMSGSSAWARD(int roomId, const MatchAwardInfo& award);
    void OnMSGGAMEMSG(int roomId, const GameMsgInfo& msg);
    void OnMSGGSNOTIFYCLIENT(int roomId, const NotifyClientInfo& notice);

    // ---- chat, items, loot ----
    void OnMSGCHAT(int roomId, const ChatInfo& line);
    void OnMSGREFRESHPLAYERITEM(int roomId, const PropActInfo& act);
    void OnMSGSYSLOOTITEM(const LootItemInfo& notice);

    // ---- the sign-up server's matches ----
    void OnMSGSSMATCHLIST(int itemId, const MatchList& list, const MatchIdList& ids);
    void OnMSGSSMATCHSTATUS(const MatchList& list);
    void OnMSGSSSIGNUPNUMBER(const SignUpNumberList& list);
    void OnMSGSSJOINMS(int matchId);
    void OnMSGSSRESMATCHIO(const MatchIOResult& result);
    // The show rule: whether a match entry is kept in the store.
    static bool ShowsMatch(int status, int showFlags, bool signedUp);
    // The text of a refused sign-up (signUp true) or withdrawal.
    static std::string MatchIOText(int result, bool signUp, int roomtype);

    // ---- the game server's answers (MSGRESULT) to 13010, 13080, 13110 and 13130 ----
    // True when the request id is one of them (the answer is handled); false for others.
    bool OnRoomResult(int roomId, const ResultInfo& result);
    // The box of "not enough gold" (113016) by the bank gold, with the context code.
    void ShowNoGoldBox(MsgBoxCode code);
    // The texts of the answers; "" where nothing is shown.
    static std::string EnterResultText(int result, int roomtype, const std::string& otherRoom);
    static std::string SeatResultText(int result, int value3);
    static std::string ReadyResultText(int result);

  private:
    using PlayerMap = std::map<int64_t, RoomPlayerInfo>;
    RoomPlayerInfo* FindPlayer(int roomId, int64_t userId);
    int RoomType(int roomId) const;
    bool IsUser(const RoomPlayerInfo& player) const;
    // The user's table in the room (-1 when he is not stored there).
    int UserTable(int roomId) const;
    bool TableInRange(int table) const;
    bool SeatInRange(int table, int seat) const;
    void CloseRoom(int roomId);
    void SeatChangeOfUser(int roomId, int roomtype, const SeatChangeInfo& change);
    void ItemEffect(int roomId, const PropActInfo& act);
    // The item's matches removed from the room store, its list emptied.
    void DropMatches(int itemId);
    void ReloadMatchList();
    void RefreshMatchList();

    CRoomStore& m_rooms;
    IRoomHost& m_host;
    RoomViews m_views;
    RoomSetInfo m_preferences{};
    std::map<int32_t, PlayerMap> m_players;
    std::map<int32_t, std::unique_ptr<IGameView>> m_gameDlgs;
    std::map<int32_t, int> m_entering;  // room id to the number of its entry under way
    int m_entryAttempts = 0;
    std::recursive_mutex m_roomLock;
};
