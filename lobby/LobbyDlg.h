// CLobbyDlg: the lobby's main window, run modally by the application. It owns nearly everything
// the lobby has (the player, the stores, every sub-window, the network objects, the update proxy),
// receives every window message of the lobby in OnMessage and creates every sub-window once at
// start-up. It stays 0 x 0 until the lobby login succeeds.
//
// One class over several files, one concern each:
//   LobbyDlg.cpp            construction, OnInitDialog's order, the message switch, keys,
//                           OnDestroy
//   LobbyDlgSkin.cpp        set.lock paths, the skin's images, colours and texts, ApplySkin
//   LobbyDlgPaint.cpp       DrawSkin, the mouse, cursors and tips
//   LobbyDlgTimers.cpp      timers 1001-1008 and the member count-down
//   LobbyDlgServices.cpp    message boxes, pages, value texts, per-user settings, filtered words
//   LobbyDlgWindows.cpp     the creators of the sub-windows, in their calling order, and those
//                           left for idle time after the login window shows
//   LobbyDlgUpdate.cpp      the update proxy, its listener and the update window
//   LobbyDlgConfig.cpp      configuration download and line choice, the catalogues and their
//                           stores, the check of the lobby's own version and its update
//   LobbyDlgButtons.cpp     the tool buttons (ToolButtons.h) and what a click does
//   LobbyDlgMsgBox.cpp      the message boxes' answers (MsgBoxCodes.h), the quit, skin packages
//   LobbyDlgNet.cpp         the network (CLobbyNet), link states, received messages, restart
//   LobbyDlgLogin.cpp       the login answers and the failure count
//   LobbyDlgSignUp.cpp      the login window's commands, the sign-up window, the skin chooser
//   LobbyDlgPlayer.cpp      what the lobby server tells of the own player
//   LobbyDlgPlayerData.cpp  the player data page
//   LobbyDlgRequests.cpp    the requests, one function each
//   LobbyDlgResults.cpp     the servers' answers to requests (MSGRESULT)
//   LobbyDlgRoom.cpp        the room page's creator, what the page asks of this window and the
//                           game classes it shows
//   LobbyDlgRooms.cpp       the rooms: the room state (CRoomState) and what it asks of this
//                           window, the room messages' handlers, the rooms' requests
//   LobbyDlgTables.cpp      the table view's password prompt, quick join and leave question
//   LobbyDlgMatches.cpp     the match list and the wait of a match sign-up
//   LobbyDlgDownFile.cpp    the picture download thread
//   LobbyDlgShop.cpp        the buttons of the shop and the bag
//   LobbyDlgRecharge.cpp    the card, allowance and gift-bag dialogs and the recharge page
//   LobbyDlgMail.cpp        the mail page
//   LobbyDlgTasks.cpp       the task window and the lucky wheel
//   LobbyDlgSettings.cpp    the settings page and the spreading of the per-user settings
//   LobbyDlgPanels.cpp      the web panels, the chat line, the player menu, the face picker and
//                           the notice line: their creators and skin switches
//   LobbyDlgPlayerMenu.cpp  the room side panel, the speaker dialog and the player menu's
//                           commands
//   LobbyDlgChat.cpp        the lobby chat line's lines and the items used from the bag
// Rules of their own (stores, tables of results) go into plain classes that the window holds.
// A sub-window that does not exist yet is a null pointer, and every step that would use it
// skips it.
//
// Threads: the user-interface thread only, except g_lobbyDlg, which network threads read.
#pragma once

#include <QDialog>
#include <QEvent>
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "account/AccountOwner.h"
#include "account/BankOwner.h"
#include "data/Catalogues.h"
#include "data/PlayerRecords.h"
#include "data/SelfPlayer.h"
#include "lobby/ConfigDownload.h"
#include "lobby/MsgBoxTarget.h"
#include "lobby/OnlineClock.h"
#include "lobby/PlayerWindows.h"
#include "lobby/RoomState.h"
#include "lobby/SkinTextItem.h"
#include "lobby/WindowTimers.h"
#include "lobby/WordFilter.h"
#include "net/NetMsgHandler.h"
#include "net/NetOwner.h"
#include "platform/HostName.h"
#include "platform/WindowMessage.h"
#include "protocol/LobbyBodies.h"
#include "room/GameChatRules.h"
#include "service/MatchListOwner.h"
#include "service/ServiceOwner.h"
#include "service/ShopOwner.h"
#include "skin/PopupOwner.h"
#include "skin/SkinWindow.h"
#include "update/IRefreshkitListener.h"

class CGuardMain;
class CLobbyNet;
class CMsgboxPool;
class CNetMsgDispatcher;
class CDownFile;
struct DownFileTask;
class CMatchListWnd;
struct NetOptions;
class CTextTipDlg;
class CWaitDlg;
class IGameDlgOwner;
namespace Utility {
class CSoundPlayer;
}
// The sub-windows, each built by its own concern.
class CBagDlg;
class CBankWnd;
class CBigWheelDlg;
class CDisplayed;
class CFaceDlg;
class CGameDlg;
class CGetLowDlg;
class CGiftBagDlg;
class CInputDlg;
class CLoginDlg;
class CMailWnd;
class CMenuDlg;
class CPlayerDataWnd;
class CPsdDlg;
class CRechargeDlg;
class CRechargeWnd;
class CRegisterDlg;
class CRoomRightWnd;
class CRoomWnd;
class CSetWnd;
class CTableWnd;
struct SeatRequest;
struct MsgboxContext;
class CShopDlg;
class CSpeakerDlg;
class CSwitchDlg;
class CTaskDlg;
class CUpdateDlg;
class HtmlViewNoScroll;
class IMailBox;
namespace Refreshkit {
class IRefreshkitProxy;
}

// The received messages' handlers (INetMsgHandler) are overridden by the concerns they belong
// to; INetOwner is what the network asks of the windows (LobbyDlgNet.cpp).
class CLobbyDlg : public CSkinWindow<QDialog>,
                  public Platform::IMsgReceiver,
                  public Refreshkit::IRefreshkitListener,
                  public INetMsgHandler,
                  public INetOwner,
                  public IPopupAnchor,
                  public IAccountOwner,
                  public IBankOwner,
                  public IShopOwner,
                  public IServiceOwner {
  public:
    // Timer ids.
    enum : int {
        IDT_LOBBY_PLAYERDATA = 1001,       // 120 s: player data, mask 1024
        IDT_LOBBY_PLAYERDATA2 = 1002,      // 1200 s: player data, mask 2048
        IDT_LOBBY_ONLINETIME = 1003,       // 60 s: one more online minute
        IDT_LOBBY_SHOWADVERT = 1004,       // 200 ms once: the login window's advert
        IDT_LOBBY_REFRESHCOOLDOWN = 1005,  // the refresh cooldown, once
        IDT_LOBBY_DAILYWND = 1006,         // 500 ms once: the gift bag
        IDT_LOBBY_COUNTDOWN = 1008,        // the end of the membership
        IDT_LOBBY_LOGINWAIT = 1021,        // once: a login's answer did not come in time
    };
    // The text items, in drawing order.
    enum TextItem : int {
        kTitleText,
        kLevelText,
        kNicknameText,
        kGoldText,
        kIngotText,
        kBankText,
        kOnlineTimeText,
        kOnlineCountText,
        kTextItemCount,
    };
    // Opens a web address in the browser; true when it was opened.
    using UrlOpener = std::function<bool(const std::string& url)>;
    static constexpr int kTitleBandHeight = 31;  // a press above this drags the window
    static constexpr int kTipHoverMs = 200;

    explicit CLobbyDlg(QWidget* parent = nullptr);
    ~CLobbyDlg() override;

    // OnInitDialog, the window's loop until done() or the application's quit, then OnDestroy.
    // The loop blocks no other window. Returns done()'s result (0 on a quit).
    int DoModal();
    // Start-up in its fixed order. True.
    virtual bool OnInitDialog();
    // The end of the modal window: stops what runs and frees what the window holds. Once.
    void OnDestroy();
    // The crash guard: from now on dumps go to dump\LobbyDump. Not owned.
    void SetGuard(CGuardMain* guard);

    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM lParam) override;
    void OnBtnClick(int id) override;

    // ---- paths and skin (LobbyDlgSkin.cpp) ----
    // set.lock (created with its defaults when missing), the skin folder and name, the icon.
    void InitPaths();
    // Title, channel colours, text items, images, the update proxy.
    void InitWindow();
    // A skin switch: re-reads respath and hands the new folder to every window that exists.
    void ApplySkin();
    // The main window's own part of a skin: channel colours, text items, images.
    void BuildControls(const std::string& skinFolder) override;
    void ReloadSkin(const std::string& skinFolder) override;
    const std::string& SkinFolder() const { return m_skinFolder; }
    const std::string& SkinName() const override { return m_skinName; }

    // ---- the update proxy and window (LobbyDlgUpdate.cpp) ----
    // The proxy's reports; null until InitWindow made it.
    void OnModulesUpdated(const std::vector<UpdateModuleResult>& results) override;
    void OnLobbyUpdateFailed(int result, const std::string& text) override;
    // The update window's button, the lobby package's download (LobbyDlgConfig.cpp).
    void StartLobbyUpdate();
    Refreshkit::IRefreshkitProxy* Proxy() const { return m_proxy.get(); }
    CUpdateDlg* UpdateDlg() const { return m_updateDlg; }

    // ---- services for the other windows (LobbyDlgServices.cpp) ----
    void ShowMsgBox(MsgBoxCode code, int face, MsgBoxButtons buttons, const std::string& text,
                    int param = 0, const std::string& extra = {}) override;
    // Where the pop-ups over this window go: this window once it is the main screen, the
    // login window while that shows instead.
    const QWidget* PopupAnchor() const override;
    // The centre pages at (226, 187) (CentrePages): their creators register them here.
    void SetCentrePage(int which, QWidget* page);
    QWidget* CentrePage(int which) const override {
        return which >= 0 && which < kCentrePageCount ? m_centrePages[static_cast<size_t>(which)]
                                                      : nullptr;
    }
    // Shows that centre page and hides the others.
    void ShowPage(QWidget* page) override;
    void CheckGoldLimit(int gold);
    void SetIngotText(int ingots);
    void SetBankGoldText(int gold);
    void UpdateOnlineTimeText(int minutes);
    void UpdateTooltips(int x, int y);
    void OnCountdownTimer();
    // The per-user settings file of the logged-in account: created with its defaults.
    void LoadUserSet();
    // The settings (LobbyDlgSettings.cpp). ApplyRoomSet: the table preferences from the settings
    // windows, sent to every game server when they changed. BroadcastUserSet: the settings
    // file again into the settings page, the room settings dialog and every open game
    // window's settings dialog.
    void ApplyRoomSet() override;
    void BroadcastUserSet() override;
    // Check 2004 of the settings page: a game window shows chat bubbles only while it is on.
    bool IsBubbleOn() const;
    CSetWnd* SetWnd() const { return m_setWnd; }
    // The table preferences last stored, the room state's (sent on entering a room).
    const RoomSetInfo& RoomSet() const;
    bool FilterWords(std::string& text) override;
    // The chat line's edit field, which takes the focus when the player types while the line
    // is shown; set by the chat line's creator.
    void SetChatLineEdit(QWidget* edit) { m_chatEdit = edit; }

    // ---- the lobby's chat line (LobbyDlgChat.cpp) ----
    // It shows while a room's table page and the side panel show in the main screen and no game
    // window lies over it, and hides while they do not; it opens with the keyboard in it. Run
    // again whenever one of them shows or hides, the main window's or a game window's state
    // changes, and after each line.
    void UpdateChatLine();
    bool ChatLineWanted() const;
    // A game window of the main window's that shows, not minimised; null when none does.
    CGameDlg* ShownGameWindow() const;
    // Its place under the room page, in screen coordinates: (left + 15, bottom - 26) of the
    // page's window rectangle, 45 narrower than the page, 25 high.
    Rect ChatLineRect() const;
    // A shown line follows the room page (the main window moved).
    void MoveAttachedWnds();

    // ---- configuration, catalogues and the lobby's own update (LobbyDlgConfig.cpp) ----
    // The room store: rooms and matches by key (see CRoomStore).
    bool AddRoomInfo(int roomId, const RoomInfo& room);
    bool UpdateRoomInfo(int roomId, const RoomInfo& room);
    RoomInfo GetRoomInfo(int roomId) const;
    GameClassInfo GetGameClassInfo(int classId) const;
    std::vector<int32_t> GetRoomList(int classId) const;
    void AddMatchId(int itemId, int matchId);
    void RemoveMatchId(int itemId, int matchId);
    std::vector<int32_t> GetMatchList(int itemId) const;
    const CRoomStore& RoomStore() const { return m_roomStore; }

    // ---- the room page (LobbyDlgRoom.cpp) ----
    // The centre page; null before its creator and without it.
    CRoomWnd* RoomWnd() const { return m_roomWnd; }
    // Lays every game class out on the game class page, from an empty page (the lobby login
    // and a skin switch).
    void FillGameClassPage();
    // The item and goods catalogues: the record, or a default one.
    PropInfo GetPropInfo(int itemId) const override;
    GoodsInfo GetGoodsInfo(int goodsId) const;
    // What the shop and task windows are given: the goods in file order, the task definitions.
    const std::vector<GoodsInfo>& GoodsList() const { return m_goodsList; }
    const std::map<int32_t, TaskInfo>& TaskDefinitions() const { return m_taskDefs; }
    // Dotted IPv4 address of a host name; "" when it does not resolve. Blocks while the name
    // server answers: called on the connector thread and off the user-interface thread only.
    static std::string ResolveHost(const std::string& host);
    // The configuration base the files came from (handed to the updater).
    const std::string& ConfigBase() const { return m_configBase; }
    const std::string& LobbyVersion() const { return m_lobbyVersion; }
    int ChatInterval() const { return m_chatInterval; }
    int RefreshCooldownMs() const { return m_refreshCooldownMs; }
    int OpenBigWheel() const { return m_openBigWheel; }

    // ---- picture downloads (LobbyDlgDownFile.cpp) ----
    // Start-up: the download thread, reporting to this window, started.
    void InitDownFile();
    // Queues a task's url, folder, file name and parameter; nothing before InitDownFile.
    void AddDownTask(const DownFileTask& task);
    // Shutdown, after the send gate closed: the thread stopped, its transfer given up.
    void StopDownFile();
    // WM_LOBBY_DOWNFILEDONE: a stored banner is shown when the match page lists its item.
    void OnDownFileDone(WPARAM wParam, LPARAM lParam);
    // [config] "matchdsplink" of the program directory's config.ini, read by InitDownFile.
    const std::string& MatchDspLink() const { return m_matchDspLink; }

    // ---- the match list (LobbyDlgMatches.cpp) ----
    // What the room page's match list asks of this window.
    IMatchListOwner* MatchListOwner();
    // The room page's match list; null without it.
    CMatchListWnd* MatchListPage() const;
    // A match's sign-up request is on its way (its answer ends the wait, as does the loss of
    // the sign-up link): no second request goes for it meanwhile.
    bool IsMatchIOPending(int roomId) const { return m_matchIoPending.count(roomId) != 0; }

    // ---- network (LobbyDlgNet.cpp) ----
    // Start-up: the link pool and registry from config.ini; the connector and the
    // authentication server's connect from svr.ini (again for a new login attempt).
    void InitNet();
    void ConnectAuthSvr();
    // After the authentication login: one lobby server drawn from svr.ini.
    void ConnectLobbySvr();
    // After the lobby login: the main screen's size, the sign-up server, timers 1001 to 1003.
    void ConnectSignUpSvr();
    // Entering a room: its game server from the catalogue's record (again: a reconnection).
    void ConnectGameSvr(int roomId, bool again = false);
    // WM_LOBBY_NETMSG (a NetMsgHeader* and the body) and WM_LOBBY_LINKSTATE (kind, a
    // LinkStateInfo*). 0.
    LRESULT OnMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnLinkState(WPARAM wParam, LPARAM lParam);
    // Lets go of the single-instance lock, starts the lobby program again and quits.
    void RestartLobby();
    // INetOwner
    void ShowNetNotice(int face, const std::string& text) override;
    void ShowWait(const std::string& text) override;
    void HideWait() override;
    void ResetLoginButton() override;
    void OnServerLinkUp(int kind, int roomId) override;
    void OnGameConnectFailed(int roomId) override;
    bool IsMatchRoom(int roomId) override;
    void LeaveRoom(int roomId) override;
    // Null before InitNet.
    CLobbyNet* Net() const { return m_net.get(); }

    // ---- rooms, tables and seats (LobbyDlgRooms.cpp; the rules are CRoomState's) ----
    CRoomState& Rooms();
    const CRoomState& Rooms() const;
    // The room's windows the room state reaches; a null game-window factory, table field, room
    // page or lobby panel puts the main window's own back (CGameDlg, the table view's field,
    // CRoomWnd, its panels).
    void SetRoomViews(const RoomViews& views);
    // What the game windows ask of the main window.
    IGameDlgOwner& GameDlgOwner();
    // The room players and game windows (CRoomState's, by the same names).
    RoomPlayerInfo GetRoomPlayer(int roomId, int64_t userId) const;
    std::vector<int64_t> GetTablePlayers(int roomId, int table) const;
    void SetPlayerGameInfo(int64_t userId, const PlayerGameInfo& game);
    void SetPlayerMatchPart(int64_t userId, const IntSix& alt);
    void SetPlayerGold(int64_t userId, int gold, int value5);
    void ResetRoomSeats(int roomId);
    // The side panel's row of the player.
    void UpdatePlayerRow(int roomId, const RoomPlayerInfo& player);
    IGameView* GetGameDlg(int roomId) const;
    std::vector<IGameView*> GetGameDlgs() const;
    void DestroyGameDlgs();
    void EnterRoom(int roomId);
    void OpenGameDlg(int roomId);
    void CloseRoomWnd(int roomId);
    void CloseGameRoom(int roomId);
    void ReconnectGameSvr(int roomId);
    // WM_LOBBY_LEAVEROOM (flags 4, 2, 1) and WM_LOBBY_ROOMINFO.
    void OnLeaveRoom(int roomId, int flags);
    void OnRoomInfo();
    // The game servers' answers to 13010, 13080, 13110 and 13130; false for other requests.
    bool OnRoomResult(int roomId, const ResultInfo& result);
    // The requests of rooms on the room's game client; nothing without it.
    void RequestLoginGS(int roomId);
    // MSGPLAYERCHANGESEAT: the own table and seat from the room's own record (-1 when not
    // seated), the lock of the own table from the table field. Table -1 and seat -1 stand up.
    void RequestChangeSeat(int roomId, int table, int seat, bool watch, bool withPassword,
                           const std::string& password);
    void RequestPlayerAct(int roomId, int action, int64_t targetUserId);
    void RequestGameReady(int roomId);
    // Signs up for (true) or withdraws from a match; the stored flag follows a request sent.
    void RequestMatchIO(int roomId, bool signUp);
    void OnMSGSYSLOOTITEM(const LootItemInfo& notice) override;
    void OnMSGCHAT(const ChatInfo& line, int roomId) override;
    void OnMSGREFRESHPLAYERITEM(const PropActInfo& act, int roomId) override;
    void OnMSGSSMATCHSTATUS(const MatchList& list) override;
    void OnMSGSSMATCHLIST(int32_t itemId, const MatchList& list, const MatchIdList& ids) override;
    void OnMSGSSSIGNUPNUMBER(const SignUpNumberList& list) override;
    void OnMSGSSRESMATCHIO(const MatchIOResult& result) override;
    void OnMSGSSJOINMS(int32_t matchId) override;
    void OnMSGSSAWARD(int32_t roomId, const MatchAwardInfo& award) override;
    void OnMSGGAMEMSG(const GameMsgInfo& msg, int roomId) override;
    void OnMSGTABLELIST(const TableList& list) override;
    void OnMSGPLAYERLIST(const RoomPlayerList& list, int roomId) override;
    void OnMSGPLAYERINFOROOM(int32_t value, const RoomPlayerInfo& player, int roomId) override;
    void OnMSGPLAYERCHANGESEAT(const SeatChangeInfo& change, int roomId) override;
    void OnMSGPLAYERACT(const PlayerActInfo& act, int roomId) override;
    void OnMSGWATCHERLEAVE(const WatcherLeaveInfo& info, int roomId) override;
    void OnMSGGSMATCHSTART(const MatchStartInfo& info, int roomId) override;
    void OnMSGMATCHSTEP(const MatchStepInfo& step, int roomId) override;
    void OnMSGMATCHDATA(int32_t value, const MatchDataInfo& data, int roomId) override;
    void OnMSGTABLESTATUS(const TableStatusInfo& status, int roomId) override;
    void OnMSGTABLEMULTIPLE(const TableMultipleInfo& info, int roomId) override;
    void OnMSGGAMERESULT(const GameResultInfo& result, int roomId) override;
    void OnMSGGSNOTIFYCLIENT(const NotifyClientInfo& notice, int roomId) override;

    // ---- requests to the servers (LobbyDlgRequests.cpp) ----
    // Each fills its body from the session and its arguments and hands it to the sender on the
    // client of its server; without that client nothing is sent. None waits for an answer.
    // Digests are the password digests the windows computed; the gender byte is '1' or '0'.
    void RequestAuthLogin(const std::string& account, const std::string& digest);
    void RequestRegister(const std::string& account, const std::string& nickname,
                         const std::string& digest, char gender, int headIndex) override;
    void RequestLobbyLogin();
    void RequestSignUpLogin();
    void RequestPlayerData(int mask, int flag) override;
    void RequestMatchPlayerData(int gameId);
    void RequestModifyInfo(int headIndex, char gender, const std::string& nickname) override;
    void RequestLockMachine(bool lock);
    // kind 0 the login password, 1 the safe password.
    void RequestModifyPassword(int kind, const std::string& oldDigest,
                               const std::string& newDigest) override;
    // kind 0 deposit, 1 take out.
    void RequestBankInOut(int kind, int amount, const std::string& safeDigest);
    void RequestBankOut(int roomId, int amount, const std::string& safeDigest) override;
    void RequestBankTransfer(int receiverNumber, int amount, const std::string& safeDigest);
    void RequestGetLow() override;
    void RequestGiftBag() override;
    void RequestCDKey(const std::string& cardNumber, const std::string& cardDigest) override;
    // True when the request went out.
    bool RequestBigWheel() override;
    // action 2 read, 3 take the attachments.
    void RequestMarkMail(int mailId, int action) override;
    void RequestTaskAct(int action, int taskId) override;
    void RequestLobbyUseProp(int itemId, int targetAreaId, int targetNumber);
    void RequestRoomUseProp(int roomId, int itemId, int targetAreaId, int targetNumber);
    void RequestBuyGoods(int goodsId, int count, const std::string& safeDigest, int value1,
                         int value2) override;
    void RequestMatchIO(int roomId);
    void RequestGetDate(int roomId, int msgId);
    // Room id 0: every game server the lobby is connected to.
    void RequestRoomSet(int roomId, const RoomSetInfo& preferences);
    void RequestAcceptInvite(int roomId, int table);
    void RequestPlayerState(int roomId);
    void RequestChatMsg(int roomId, int kind, const std::string& sender, const std::string& text,
                        int value1 = 0, int value2 = 0, int value3 = 0, int value4 = 0,
                        int value5 = 0);
    // At most GameMsgInfo::kMaxData bytes; a longer block is refused (logged).
    void RequestGameMsg(int roomId, int length, const uint8_t* data);
    // What the bag window holds of an item; nullopt while there is no bag window, and the
    // item checks are skipped then. Set by the bag window's creator.
    using BagCountSource = std::function<std::optional<int>(int itemId)>;
    void SetBagCountSource(BagCountSource source) { m_bagCounts = std::move(source); }
    // The own player's game part in a room (score, status, table, seat); nullopt when he is
    // not in it. Set by the rooms' store.
    using RoomSelfSource = std::function<std::optional<PlayerGameInfo>(int roomId)>;
    void SetRoomSelfSource(RoomSelfSource source) { m_roomSelf = std::move(source); }
    // The login failures counted since the last successful authentication login.
    int LoginFailures() const { return m_authFailures; }
    void OnAuthLoginUnreachable() override;

    // ---- login road, player data and request results (LobbyDlgLogin.cpp,
    //      LobbyDlgPlayer.cpp, LobbyDlgResults.cpp) ----
    void OnMSGAUTHLOGINRE(const AuthLoginResult& result) override;
    void OnMSGREQNETTYPE() override;
    void OnMSGSYSSYNC(int32_t serverTime) override;
    void OnMSGPLAYERBASEINFO(const UserIdInfo& id, const PlayerBaseInfo& base) override;
    void OnMSGPLAYERVALUE(const UserIdInfo& id, const PlayerValueInfo& values) override;
    void OnMSGPLAYERGAMEINFO(const UserIdInfo& id, const PlayerGameInfo& game, int roomId) override;
    void OnMSGPLAYERITEMINFO(const PlayerItemList& list) override;
    void OnMSGPLAYERMAILINFO(const PlayerMailList& list) override;
    void OnMSGPLAYERTASKINFO(const PlayerTaskList& list) override;
    void OnMSGONLINE(const OnlineInfo& online) override;
    void OnMSGONLINETIME(int32_t seconds) override;
    void OnMSGBANKTRANSFERCFG(const BankTransferCfg& cfg) override;
    void OnMSGLSSINGUPCFG(const AllowanceCfg& cfg) override;
    void OnMSGLSDAYFIRSTLOGIN(const DayFirstLoginInfo& info) override;
    void OnMSGRESULT(const ResultInfo& result, int roomId) override;
    // The windows of the player's tasks and rewards; null puts the silent default back.
    // Not owned.
    void SetPlayerWindows(IPlayerWindows* windows);
    // The player's tasks as the lobby server last told them.
    const CPlayerRecords& Records() const { return m_records; }
    const AllowanceCfg& Allowance() const override { return m_allowance; }
    // The online count the lobby server last told.
    int OnlineTotal() const { return m_onlineTotal; }
    // The main window's buttons (lock 1003, unlock 1004, refresh 1018 ...); null before its skin.
    IBtnGroup* ButtonGroup() const { return m_btnGroup.get(); }
    // ---- the login window's commands, the sign-up window, the skin chooser
    //      (LobbyDlgSignUp.cpp) ----
    // WM_LOBBY_LOGIN: 1001 quit, 1002 log in (lParam a LoginCmdInfo*), 1004 the sign-up window
    // centred over the login window. 0.
    LRESULT OnLoginCmd(WPARAM command, LPARAM lParam);
    // The server took the sign-up: the sign-up window resets and hides, the login window takes
    // the account (when the windows exist).
    void OnRegisterDone();
    // The answer to the skin chooser's download question (message box code 19): OK asks for the
    // package, any other answer marks the skin in use again.
    void OnSkinDownloadAnswer(int button, const std::string& name);
    // Null before their creators.
    CRegisterDlg* RegisterDlg() const { return m_registerDlg.get(); }
    CSwitchDlg* SwitchDlg() const { return m_switchDlg.get(); }

    // ---- the table view's requests and the table password prompt (LobbyDlgTables.cpp) ----
    // MSGGSQUICKJOIN on the room's game client; nothing without one.
    void RequestQuickJoin(int roomId);
    // WM_LOBBY_SEATPSD: the prompt's request, sent with the password flag.
    void OnSeatPsd(const SeatRequest& request);
    // The answer to the table view's leave question (message-box code 11, param the room):
    // OK leaves the room (WM_LOBBY_LEAVEROOM with flags 3), once.
    void OnLeaveTableAnswer(int button, int roomId);
    // The prompt given the pending seat and shown; hidden. Nothing without the prompt.
    void ShowSeatPassword(int roomId, int table, int seat, bool watch);
    void HideSeatPassword();
    CPsdDlg* PsdDlg() const { return m_psdDlg; }
    // The room page's table view; null without it.
    CTableWnd* TableView() const;
    // The room page shows a room (its table view); the id of that room, else 0.
    bool IsInRoom() const;
    int GetCurRoomId() const;
    // The leave question of the room's game window (CGameDlg::GetLeaveConfirmText; may be
    // empty); nullopt when the room has no game window.
    std::optional<std::string> LeaveConfirmText(int roomId);

    // ---- the room side panel, the speaker dialog, faces and the player menu
    //      (LobbyDlgPlayerMenu.cpp) ----
    // Null before their creators and after OnDestroy.
    CRoomRightWnd* RoomRightWnd() const { return m_roomRightWnd.get(); }
    CSpeakerDlg* SpeakerDlg() const { return m_speakerDlg.get(); }
    // WM_LOBBY_FACE: the face's code "[:n]" into the chat line when it is shown; else nothing.
    void OnFace(int face);
    // WM_LOBBY_PLAYERMENU: a command of the player menu on a player of the side panel's room.
    void OnPlayerMenu(int64_t target, int command);
    // The message itself: lParam points to the menu's posted copy of the choice. 0.
    LRESULT OnPlayerMenuMsg(LPARAM lParam);

    // ---- state other windows read ----
    const SelfPlayerInfo& Self() const override { return m_self; }
    SelfPlayerInfo& Self() { return m_self; }
    // The player's level as the level tip tells it.
    struct LevelInfo {
        int level = 0;
        std::string title;
        int minutesToNext = 0;
    };
    LevelInfo& Level() { return m_levelInfo; }
    bool HasSafePassword() const override { return m_hasSafePassword; }
    // The has-safe-password flag, followed by the bank's change and set pages.
    void SetSafePasswordFlag(bool hasSafePassword);
    // The bank's four value texts from the player's values: total (carried plus bank gold),
    // bank, carried, second value.
    void SetBankValues(const PlayerValueInfo& values);
    // The lobby server's last bank-transfer settings (all 0 until they arrive): least balance,
    // largest and smallest transfer.
    const BankTransferCfg& TransferCfg() const override { return m_bankTransferCfg; }
    void SetTransferCfg(const BankTransferCfg& cfg) { m_bankTransferCfg = cfg; }
    const SkinTextItem& Text(int item) const { return m_texts[static_cast<size_t>(item)]; }
    int VipLevel() const override { return m_vipLevel; }
    bool VipExpired() const override { return m_vipExpired; }
    const Rect& VipRect() const { return m_vipRect; }
    bool IsPackagePending() const { return m_packagePending; }
    Utility::CSoundPlayer* SoundPlayer() const override { return m_soundPlayer; }
    CWindowTimers& Timers() { return m_timers; }
    CMsgboxPool& MsgBoxes() { return *m_msgboxPool; }
    CWordFilter& WordFilter() { return m_wordFilter; }
    // The login window, from its creator to OnDestroy; null otherwise.
    CLoginDlg* LoginDlg() const { return m_loginDlg.get(); }
    // The bank page, from its creator to OnDestroy; null otherwise.
    CBankWnd* BankWnd() const { return m_bankWnd.get(); }
    // The shop and the bag, from their creators to OnDestroy; null otherwise.
    CShopDlg* ShopDlg() const { return m_shopDlg.get(); }
    // The card, allowance and gift-bag dialogs and the recharge page (LobbyDlgRecharge.cpp).
    CRechargeDlg* RechargeDlg() const { return m_rechargeDlg; }
    CGetLowDlg* GetLowDlg() const { return m_getLowDlg; }
    CGiftBagDlg* GiftBagDlg() const { return m_giftBagDlg; }
    CRechargeWnd* RechargeWnd() const { return m_rechargeWnd; }
    void CreateGetLowDlg();
    void CreateRechargeDlg();
    void CreateGiftBagDlg();
    void CreateRechargeWnd();
    void ReloadRechargeSkins(const std::string& folder);
    // Buttons 1014 (recharge page), 1022 (allowance), 1023 (card); false for other ids.
    bool OnRechargeBtn(int id);
    void ClearRechargeDlgEdits();
    CBagDlg* BagDlg() const { return m_bagDlg.get(); }
    // ---- the mail page (LobbyDlgMail.cpp) ----
    // What the received mails and the claim answers go to; null before the page's creator.
    IMailBox* MailBox() const;
    CMailWnd* MailWnd() const { return m_mailWnd; }
    // The mail button's badge: the unread count.
    void SetMailBadge(int unread);
    // ---- the task window and the lucky wheel (LobbyDlgTasks.cpp) ----
    CTaskDlg* TaskDlg() const { return m_taskDlg; }
    CBigWheelDlg* BigWheelDlg() const { return m_bigWheelDlg; }
    // The task button's badge: the tasks that can be accepted.
    void SetTaskBadge(int count) override;
    // Buttons 1021 and 1026: the windows shown centred on this one (the wheel only while
    // "openbigwheel" is not 0).
    void ShowTaskDlg();
    bool ShowBigWheelDlg();  // false: not opened by the configuration, or no wheel
    // The player data page, from its creator to OnDestroy; null otherwise.
    CPlayerDataWnd* PlayerDataWnd() const { return m_playerDataWnd.get(); }
    // What the player data page shows of the base record and the values (LobbyDlgPlayerData.cpp):
    // the six setters of a base record of the player (account, nickname, user number, member
    // badge, head modulo 4, gender), the three of his values, and the shown nickname, head and
    // gender back to the stored record after a refused change. Nothing without the page.
    void ShowPlayerDataBase(const PlayerBaseInfo& base);
    void ShowPlayerDataValues(const PlayerValueInfo& values);
    void RevertPlayerDataEdits();

    // ---- tool buttons, message-box answers, quit and skin packages (LobbyDlgButtons.cpp,
    //      LobbyDlgMsgBox.cpp) ----
    // The 24 buttons of the main window from the current skin, all shown, none with a badge.
    void CreateButtons();
    // A skin switch: every button's image (and badge image) again; places, states and badge
    // numbers stay.
    void ReloadButtonImages(const std::string& skinFolder);
    // WM_LOBBY_MSGBOXRESULT: what the answer to each kind of question does.
    void OnMsgBoxResult(int button, const MsgboxContext& context);
    // WM_LOBBY_QUIT: hides the lobby's windows and ends the process (CLobbyApp::ExitProcess).
    void OnQuit();
    // WM_LOBBY_UPDATEPACKAGE: switches to the skin package of that name, through the updater
    // unless it is the built-in skin or up to date. Its respath is written once the package is
    // there to apply, so that a package that never comes leaves the skin in use.
    void OnUpdatePackage(const std::string& name);
    // The respath that OnUpdatePackage found; a failed package puts it back.
    const std::string& PreviousRespath() const { return m_previousRespath; }

    // ---- the web panels, chat line, player menu, face picker and notice line
    //      (LobbyDlgPanels.cpp); the lobby's chat lines and items (LobbyDlgChat.cpp) ----
    enum WebPanel : int { kTopPanel, kRightPanel, kNoticePanel, kWebPanelCount };
    // Null before their creators and after OnDestroy.
    HtmlViewNoScroll* WebPanelView(int which) const;
    CInputDlg* InputDlg() const { return m_inputDlg.get(); }
    // The chat line's showing or hiding waits for the change under way to end.
    bool ChatLineUpdatePending() const { return m_chatLineUpdatePending; }
    CMenuDlg* MenuDlg() const { return m_menuDlg.get(); }
    CFaceDlg* FaceDlg() const { return m_faceDlg.get(); }
    CDisplayed* NoticeBar() const { return m_noticeBar.get(); }
    // WM_LOBBY_CHATINPUT from the lobby's chat line: at most 60 GBK bytes, one line per chat
    // interval, sent to the room of the table view shown (0 without one).
    void OnChatInput(const std::string& text, int kind);
    // WM_LOBBY_USEPROP: an item double-clicked in the bag.
    void OnUseProp(int itemId);
    // Whole seconds of a monotonic clock, for the chat interval (MonotonicSeconds by default).
    void SetChatClock(std::function<uint32_t()> seconds);

    // ---- what tests put in place of the clock, the browser and the message boxes ----
    // Milliseconds since 1970 on the lobby's clock (GetNowMs by default).
    void SetClock(std::function<int64_t()> nowMs) { m_nowMs = std::move(nowMs); }
    // Milliseconds of a monotonic clock, for the on-line minutes (the steady clock by default).
    void SetSteadyClock(std::function<int64_t()> nowMs) { m_steadyMs = std::move(nowMs); }
    void SetUrlOpener(UrlOpener opener) { m_urlOpener = std::move(opener); }
    // Opens a link of the lobby's windows in the browser: http and https only; true when opened.
    bool OpenLink(const std::string& url) override;
    // Null puts the lobby's own pool back.
    void SetMsgBoxTarget(IMsgBoxTarget* target);
    // Starts a program without a shell; true when it started (posix_spawn by default).
    using ProgramStarter = std::function<bool(const std::string& program)>;
    void SetProgramStarter(ProgramStarter starter) { m_programStarter = std::move(starter); }
    // The program a restart starts: the running program's own file unless a test names another.
    void SetRestartProgram(std::string program) { m_restartProgram = std::move(program); }
    // The clocks and look-ups of the network; a test sets them before OnInitDialog.
    void SetNetOptions(const NetOptions& options);
    // The time-outs of the configuration downloads and the probe socket and clock of the ping.
    void SetConfigDownloadOptions(ConfigDownloadOptions options) {
        m_configOptions = std::move(options);
    }

    // ---- the start-up's windows (LobbyDlgWindows.cpp) ----
    // The program's start-up (true) shows the login window before the windows it does not need
    // are built: they follow in their order in idle time, one an event-loop turn, or all at once
    // as soon as a message, a timer, a click or the updater needs them. Off (the default),
    // OnInitDialog builds them all in turn. Before OnInitDialog.
    void SetLoginFirst(bool on) { m_loginFirst = on; }
    // Builds now what the start-up left for later.
    void CompleteStartup();
    bool IsStartupComplete() const { return m_pendingCreators.empty(); }

  protected:
    void OnTimer(int id);
    void DrawSkin(QPainter& painter);
    // A key pressed anywhere in the lobby, before target sees it; true when handled. A key
    // (but Esc and Enter) typed into the main window while the chat line shows goes to the
    // line, with the focus.
    bool PreTranslateMessage(QWidget* target, QKeyEvent* event);

    void OnMouseMove(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnMouseLeave() override;
    void OnMouseHover(int x, int y) override;

    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // OnMove: MoveAttachedWnds.
    void moveEvent(QMoveEvent* event) override;
    // The window comes into sight or goes out of it: the on-line time's timer follows.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // start-up steps (LobbyDlgConfig.cpp)
    bool DownloadConfig();
    // The test's look-up from SetNetOptions, else ResolveHost; for the connects and the game
    // list alike.
    Platform::HostResolver HostResolverInUse() const;
    void InitGameList();
    void InitPropList();
    void InitShopList();
    void InitTaskList();
    bool CheckLobbyUpdate(const std::string& version);
    void InitSound();
    // the creators (LobbyDlgWindows.cpp)
    using Creator = void (CLobbyDlg::*)();
    void CreateSubWindows();
    // The pictures the main window paints when the login shows it: its background and those of
    // the pages shown in it, decoded beforehand so that the login does not wait for them.
    void DecodeShownPictures();
    void ScheduleNextCreator();
    std::deque<Creator> m_pendingCreators;
    bool m_loginFirst = false;
    bool m_creating = false;  // a creator runs
    void CreateWaitDlg();
    void CreateLoginDlg();
    void CreateTextTipDlg();
    void CreateMsgboxes();
    void CreateLinks();      // LobbyDlgPanels.cpp
    void CreateInputDlg();   // LobbyDlgPanels.cpp
    void CreateMenuDlg();    // LobbyDlgPanels.cpp
    void CreateFaceDlg();    // LobbyDlgPanels.cpp
    void CreateNoticeBar();  // LobbyDlgPanels.cpp
    // ApplySkin's steps for them: the panels' addresses (5), chat line, menu and faces (9),
    // the notice line's colours (11).
    void NavigateWebPanels();
    void ReloadChatSkins(const std::string& skinFolder);
    void ReloadNoticeSkin(const std::string& skinFolder);
    void DestroyPanels();
    void CreateRoomWnd();      // LobbyDlgRoom.cpp
    void CreateRegisterDlg();  // LobbyDlgSignUp.cpp
    void CreateSwitchDlg();    // LobbyDlgSignUp.cpp
    void CreatePsdDlg();       // LobbyDlgTables.cpp
    void ReloadPsdSkin(const std::string& skinFolder);
    void CreateBankWnd();
    // Lobby buttons 1013 and 1016: the shop and the bag, centred on this window.
    void ShowShopDlg();
    void ShowBagDlg();
    void CreateMailWnd();  // LobbyDlgMail.cpp
    void CreateTaskDlg();  // LobbyDlgTasks.cpp
    void CreateBigWheelDlg();
    void ReloadTaskSkin(const std::string& skinRoot);
    void ReloadMailSkin(const std::string& skinRoot);
    void CreateSetWnd();  // LobbyDlgSettings.cpp
    // The table preferences as the settings windows give them now.
    RoomSetInfo CollectRoomSet() const;
    // LoadUserSet's part for the settings windows: the room settings dialog loaded; the
    // settings page loaded, with sound, music, volume and the watch flag taken from it.
    void TakeLoadedUserSet();
    void SetGameBankGold(int gold);
    void CreatePlayerDataWnd();  // LobbyDlgPlayerData.cpp
    // the side panel and the speaker dialog (LobbyDlgPlayerMenu.cpp)
    void CreateSpeakerDlg();
    void CreateRoomRightWnd();
    void ReloadRoomRightSkins(const std::string& skinFolder);
    void DestroyRoomRightWnd();
    class RoomRightHost;
    struct PanelDeleter {
        void operator()(CRoomRightWnd* panel) const;
        void operator()(CSpeakerDlg* dlg) const;
        void operator()(RoomRightHost* host) const;
    };
    void DestroySubWindows();
    // the update proxy and window (LobbyDlgUpdate.cpp)
    void InitUpdateProxy();
    void CreateUpdateDlg();
    void ShowUpdateDlg();
    // skin parts (LobbyDlgSkin.cpp)
    void ReadChannelColours(const std::string& skinFolder);
    void ReadTextColours(const std::string& skinFolder);
    void LoadImages(const std::string& skinFolder);
    void CreateTextItems(const std::string& skinFolder);
    // the text tip (LobbyDlgWindows.cpp)
    void ShowTip(const std::string& text, int x, int y);
    void HideTip();
    bool IsTipVisible() const;
    void ApplyTextTipSkin();
    void RedrawText(int item);
    int64_t NowSeconds() const;
    // The on-line minutes (LobbyDlgTimers.cpp): counted from the lobby login; their timer runs
    // while the window can be seen, and what it missed is counted when it can again.
    void StartOnlineTime();
    void FollowOnlineTime();
    bool InVipRect(int x, int y) const;
    bool InLinkRect(int x, int y) const;

    // -- window resources and seams --
    CGuardMain* m_guard = nullptr;  // not owned
    std::function<int64_t()> m_nowMs;
    std::function<int64_t()> m_steadyMs;
    UrlOpener m_urlOpener;
    CWindowTimers m_timers;
    bool m_destroyed = false;

    // -- configuration (downloaded config.ini, gamelist.lua) --
    ConfigDownloadOptions m_configOptions;
    std::string m_lobbyVersion;
    std::string m_matchPictureLink;
    bool m_packagePending = false;
    int m_chatInterval = 5;  // seconds
    int m_refreshCooldownMs = 60000;
    int m_openBigWheel = 0;

    // -- the catalogues' stores --
    CRoomStore m_roomStore;
    std::map<int32_t, PropInfo> m_props;
    std::map<int32_t, GoodsInfo> m_goods;
    std::vector<GoodsInfo> m_goodsList;      // for the shop window, in file order
    std::map<int32_t, TaskInfo> m_taskDefs;  // for the task list

    // -- the player --
    SelfPlayerInfo m_self;
    bool m_hasSafePassword = false;
    BankTransferCfg m_bankTransferCfg{};
    int m_authFailures = 0;
    COnlineClock m_onlineClock;
    bool m_outOfSight = false;  // hidden, by the program or by the window system
    LevelInfo m_levelInfo;

    // -- skin (m_skinFolder and m_background are the base's) --
    std::string m_skinName;
    std::unique_ptr<QImage> m_logo;
    std::unique_ptr<QImage> m_vipImage;
    const QImage* m_headImage = nullptr;  // the picture cache's
    Rect m_vipRect;
    int m_vipLevel = 0;
    bool m_vipExpired = false;
    std::array<SkinTextItem, kTextItemCount> m_texts;
    int m_tipButton = 0;  // the title button whose tip is shown

    // -- message boxes, filtered words, sound, per-user settings --
    std::unique_ptr<CMsgboxPool> m_msgboxPool;
    IMsgBoxTarget* m_msgBoxTarget = nullptr;  // the pool unless a test put another
    bool m_userSetFirstUse = false;
    CWordFilter m_wordFilter;
    Utility::CSoundPlayer* m_soundPlayer = nullptr;  // the process's player, once made

    // -- the process-wide wait window (theWaitDlg) and text tip (g_TextTipDlg), owned here --
    std::unique_ptr<CWaitDlg> m_waitDlg;
    std::unique_ptr<CTextTipDlg> m_textTipDlg;

    // -- sub-windows: children of this window (Qt deletes them with it) unless said otherwise;
    // null until their concern builds them --
    CUpdateDlg* m_updateDlg = nullptr;
    std::unique_ptr<CLoginDlg> m_loginDlg;        // a child, freed by OnDestroy with the caches
    std::unique_ptr<CRegisterDlg> m_registerDlg;  // a child, freed by OnDestroy with the caches
    CPsdDlg* m_psdDlg = nullptr;
    // the chat line, menu, faces and notice line draw with cached fonts: freed by OnDestroy
    std::unique_ptr<CInputDlg> m_inputDlg;  // the chat line
    std::unique_ptr<CMenuDlg> m_menuDlg;
    std::unique_ptr<CFaceDlg> m_faceDlg;
    CGetLowDlg* m_getLowDlg = nullptr;
    CRechargeDlg* m_rechargeDlg = nullptr;
    std::unique_ptr<CBagDlg> m_bagDlg;
    std::unique_ptr<CSpeakerDlg, PanelDeleter> m_speakerDlg;
    CGiftBagDlg* m_giftBagDlg = nullptr;  // a top-level tool window all the same
    std::unique_ptr<CShopDlg> m_shopDlg;
    std::unique_ptr<CSwitchDlg> m_switchDlg;  // a child, freed by OnDestroy with the caches
    CTaskDlg* m_taskDlg = nullptr;
    CBigWheelDlg* m_bigWheelDlg = nullptr;
    std::unique_ptr<CDisplayed> m_noticeBar;
    std::array<HtmlViewNoScroll*, 3> m_webPanels{};  // top, right, notice
    // the centre pages at (226, 187) and the room side panel
    std::unique_ptr<CPlayerDataWnd> m_playerDataWnd;
    CRoomWnd* m_roomWnd = nullptr;
    std::unique_ptr<CRoomRightWnd, PanelDeleter> m_roomRightWnd;
    std::unique_ptr<CBankWnd> m_bankWnd;  // a child, freed by OnDestroy with the caches
    CSetWnd* m_setWnd = nullptr;
    CMailWnd* m_mailWnd = nullptr;
    CRechargeWnd* m_rechargeWnd = nullptr;
    std::array<QWidget*, kCentrePageCount> m_centrePages{};
    QWidget* m_chatEdit = nullptr;
    CChatGate m_lobbyChatGate;  // the lobby chat line's interval
    // UpdateChatLine once the show or hide under way is over.
    void ScheduleChatLineUpdate();
    void WatchChatLineViews(const QObject* watched, QEvent::Type type);
    // One of the main window's own game windows.
    bool IsGameWindow(const QObject* watched) const;
    bool m_chatLineUpdatePending = false;

    // -- the update proxy: made by InitWindow, kept until the window itself goes --
    struct ProxyRelease {
        void operator()(Refreshkit::IRefreshkitProxy* proxy) const;
    };
    std::unique_ptr<Refreshkit::IRefreshkitProxy, ProxyRelease> m_proxy;
    std::string m_configBase;  // the chosen configuration host's base (configuration download)

    // -- network (LobbyDlgNet.cpp) --
    std::unique_ptr<NetOptions> m_netOptions;
    std::unique_ptr<CLobbyNet> m_net;
    std::unique_ptr<CNetMsgDispatcher> m_dispatcher;
    ProgramStarter m_programStarter;
    std::string m_restartProgram;

    // -- picture downloads (LobbyDlgDownFile.cpp) --
    std::unique_ptr<CDownFile> m_downFile;
    std::string m_matchDspLink;

    // -- the match list (LobbyDlgMatches.cpp) --
    // False (nothing to send) while the match's last request is unanswered.
    bool BeginMatchIO(int roomId);
    // Its answer came, or the request never went out.
    void EndMatchIO(int roomId);
    // The sign-up link was lost: no answer comes.
    void EndAllMatchIO();
    std::unique_ptr<IMatchListOwner> m_matchListOwner;
    std::set<int> m_matchIoPending;  // matches whose sign-up request awaits its answer

    // -- rooms (LobbyDlgRooms.cpp): the host before the state, which uses it --
    class RoomHost;
    struct RoomHostDeleter {
        void operator()(RoomHost* host) const;
    };
    std::unique_ptr<RoomHost, RoomHostDeleter> m_roomHost;
    std::unique_ptr<CRoomState> m_roomState;
    std::unique_ptr<RoomRightHost, PanelDeleter> m_roomRightHost;  // the side panel's owner

    // -- requests (LobbyDlgRequests.cpp) --
    const std::string& MacText();
    std::optional<int> BagCount(int itemId) const;
    // A count of the item is missing from the bag window: the buy box, true.
    bool LacksItem(int itemId, const std::string& text);
    void LoginUnreachable();
    std::optional<std::string> m_macText;  // read once
    BagCountSource m_bagCounts;
    RoomSelfSource m_roomSelf;
    // -- the table view (LobbyDlgTables.cpp) --
    std::string m_newLoginDigest;  // of the last login-password change asked for

    // -- tool buttons and message-box answers (LobbyDlgButtons.cpp, LobbyDlgMsgBox.cpp) --
    void ShowCentrePage(int which);
    void OpenMainLink(const char* key);
    void PressRoomListBack();
    void ShowMatchRoomList();
    // Buttons 1010 and 1011: askCode is the question asked while a game is on.
    void LeaveToHall(MsgBoxCode askCode);
    void Refresh();
    void PostLeaveRoom(int roomId);
    void AnswerLowGold(int button);
    void AnswerInvite(int table);
    void StandUpAnswer(int roomId);
    void RestorePreviousRespath();
    // The package's folder as respath, then the skin switch.
    void ApplyPackage(const std::string& name);
    // Start-up held the login window back for a waiting skin package: shows it once that package
    // is done with, applied or not.
    void EndPendingPackage();
    std::string m_previousRespath;
    std::string m_requestedPackage;  // the skin package asked of the updater, until its result

    // -- login road, player data, request results --
    void OnLobbyLoginResult(const ResultInfo& result);
    void OnSignUpLoginResult(const ResultInfo& result);
    // A refused login: the quit question from the third failure on, else the text as a notice.
    void TellLoginFailure(const std::string& text, int noticeFace);
    // A login's failure, told in the one box of its kind: a later failure replaces what it
    // shows, a successful login closes it.
    void ShowLoginFailure(MsgBoxCode code, int face, const std::string& text);
    // A login waits for the answer of its authentication or lobby server (ResetLoginButton
    // and the lobby login's success end the wait); without one in time it is given up and told.
    void AwaitLoginAnswer();
    void OnLoginTimeout();
    int AnswerTimeoutMs() const;
    void UpdateLevel();
    IPlayerWindows& PlayerWindows() { return m_playerWindows ? *m_playerWindows : m_noWindows; }
    IPlayerWindows m_noWindows;
    IPlayerWindows* m_playerWindows = nullptr;
    CPlayerRecords m_records;
    // What m_playerWindows is unless another was set: the task window and the lucky wheel.
    std::unique_ptr<IPlayerWindows> m_serviceWindows;
    AllowanceCfg m_allowance{};
    int m_onlineTotal = 0;
    bool m_securityReminded = false;  // the security reminder, once a run
};

// The main window, from the start of its OnInitDialog to its OnDestroy; read by other threads.
extern std::atomic<CLobbyDlg*> g_lobbyDlg;
