// The main window's rooms: the room state it owns (CRoomState) and what that state asks of it,
// the room windows it hands the state, the handlers of the room messages, and the requests of
// the game servers that rooms make (login, seat change, player act, ready, match sign-up).
#include <QObject>
#include <cstring>

#include "account/SetWnd.h"
#include "account/UserSettings.h"
#include "base/LogThread.h"
#include "data/UserSet.h"
#include "lobby/GameDlgView.h"
#include "lobby/LobbyDlg.h"
#include "lobby/TableFieldView.h"
#include "net/LobbyNet.h"
#include "net/MsgSenders.h"
#include "net/Pool.h"
#include "room/GameDlgOwner.h"
#include "room/GameModule.h"
#include "room/InputDlg.h"
#include "room/RoomRightWnd.h"
#include "room/RoomWnd.h"
#include "room/RoomWnd2D.h"
#include "room/TableWnd.h"
#include "service/BagDlg.h"
#include "service/MatchListWnd.h"
#include "skin/Displayed.h"
#include "skin/HtmlView.h"
#include "skin/WaitDlg.h"
#include "util/Path.h"

namespace {

// Turns a missing network object into a null registry, so that callers have one pointer to test.
CPool* RegistryOf(CLobbyNet* net) { return net != nullptr ? net->Registry() : nullptr; }

// Null when there is no network, no registry or no client for the room, and callers treat these
// cases alike. The shared pointer keeps the client alive while a caller sends through it, even if
// the registry drops the room meanwhile.
std::shared_ptr<CGameClient> GameOf(CLobbyNet* net, int roomId) {
    CPool* registry = RegistryOf(net);
    return registry != nullptr ? registry->GetGameClient(roomId) : nullptr;
}

}  // namespace

// What the room state and the game windows ask of the main window.
class CLobbyDlg::RoomHost : public IRoomHost, public IGameDlgOwner {
  public:
    // Members are initialised in the order they are declared, and m_lobby is declared last. The
    // dialog factory therefore receives this host before m_lobby is bound, so its constructor may
    // keep the reference but must not call back through it.
    explicit RoomHost(CLobbyDlg& lobby)
        : field(lobby), pages(lobby), panels(lobby), gameDlgs(*this), m_lobby(lobby) {}

    // IRoomHost
    int64_t UserId() const override { return m_lobby.m_self.UserId(); }
    int BankGold() const override { return m_lobby.m_self.value.value4; }
    // Both amounts are stored before the limit check runs, so whatever the check leads to already
    // finds the new values in m_self.
    void SetOwnGold(int gold, int value5) override {
        m_lobby.m_self.value.value3 = gold;
        m_lobby.m_self.value.value6 = value5;
        m_lobby.CheckGoldLimit(gold);
    }
    void ShowMsgBox(MsgBoxCode code, int face, MsgBoxButtons buttons, const std::string& text,
                    int param, const std::string& extra) override {
        m_lobby.ShowMsgBox(code, face, buttons, text, param, extra);
    }
    bool FilterWords(std::string& text) override { return m_lobby.FilterWords(text); }
    void RequestPlayerAct(int roomId, int action, int64_t target) override {
        m_lobby.RequestPlayerAct(roomId, action, target);
    }
    void RequestMatchIO(int roomId, bool signUp) override {
        m_lobby.RequestMatchIO(roomId, signUp);
    }
    void RequestRoomSet(int roomId, const RoomSetInfo& preferences) override {
        m_lobby.RequestRoomSet(roomId, preferences);
    }
    void RequestGetDate(int roomId, int msgId) override { m_lobby.RequestGetDate(roomId, msgId); }
    bool HasGameClient(int roomId) const override {
        return GameOf(m_lobby.m_net.get(), roomId) != nullptr;
    }
    void CloseGameClient(int roomId) override {
        if (CPool* registry = RegistryOf(m_lobby.m_net.get())) registry->CloseGameClient(roomId);
    }
    // False means only that there is no network object. True says that a connection attempt was
    // asked for, not that it succeeded.
    bool ReconnectGameClient(int roomId) override {
        if (!m_lobby.m_net) return false;
        m_lobby.ConnectGameSvr(roomId, true);
        return true;
    }
    bool IsWaitVisible() const override { return theWaitDlg != nullptr && theWaitDlg->isVisible(); }
    void HideWait() override { m_lobby.HideWait(); }
    // The two clients are looked up separately, so a missing one does not keep the other from
    // losing its retries.
    void StopLobbyReconnects() override {
        CPool* registry = RegistryOf(m_lobby.m_net.get());
        if (registry == nullptr) return;
        if (auto lobby = registry->GetLobbyClient()) lobby->SetRetries(0);
        if (auto signUp = registry->GetSignUpClient()) signUp->SetRetries(0);
    }
    // Posted rather than called, so the leave is handled from the message loop after the caller
    // has returned, not in the middle of its work. The room travels in WPARAM and the flags in
    // LPARAM; whoever handles the message must unpack them the same way.
    void PostLeaveRoom(int roomId, int flags) override {
        Platform::PostMsg(&m_lobby, WM_LOBBY_LEAVEROOM, static_cast<WPARAM>(roomId),
                          static_cast<LPARAM>(flags));
    }

    // IGameDlgOwner
    QWidget* MainWindow() const override { return &m_lobby; }
    std::string LobbySkinFolder() const override { return m_lobby.m_skinFolder; }
    // The setting is read again on each call, so a changed folder counts from the next screenshot
    // on. An unusable folder is reported as an empty string, which callers have to expect.
    std::string ScreenshotFolder() const override {
        const std::string folder =
            ReadUserSetValues(UserSetPath(GetExeDir(), m_lobby.m_self.account)).cutpath;
        return IsUsableFolder(folder) ? folder : std::string();
    }
    RoomInfo GetRoomInfo(int roomId) const override { return m_lobby.GetRoomInfo(roomId); }
    RoomPlayerInfo GetRoomPlayer(int roomId, int64_t userId) const override {
        return m_lobby.GetRoomPlayer(roomId, userId);
    }
    void RequestChangeSeat(int roomId, int table, int seat, bool watch,
                           const std::string& password) override {
        // Game windows pass no separate password flag, so it is derived here: an empty string
        // means a seat change without a password.
        m_lobby.RequestChangeSeat(roomId, table, seat, watch, !password.empty(), password);
    }
    // The status the window names is dropped; the request is made from the room id alone.
    void RequestPlayerState(int roomId, int /*newStatus*/) override {
        m_lobby.RequestPlayerState(roomId);
    }
    void RequestGameMsg(int roomId, int length, const void* data) override {
        m_lobby.RequestGameMsg(roomId, length, static_cast<const uint8_t*>(data));
    }
    void SendGameReady(int roomId) override { m_lobby.RequestGameReady(roomId); }
    Utility::CSoundPlayer* SoundPlayer() const override { return m_lobby.m_soundPlayer; }
    IBankOwner* BankOwner() const override { return &m_lobby; }
    IAccountOwner* AccountOwner() const override { return &m_lobby; }
    void RequestChatMsg(int roomId, int kind, const std::string& sender, int64_t senderId,
                        int64_t secondId, int number, const std::string& text) override {
        m_lobby.RequestChatMsg(roomId, kind, sender, text, static_cast<int32_t>(senderId),
                               static_cast<int32_t>(senderId >> 32), static_cast<int32_t>(secondId),
                               static_cast<int32_t>(secondId >> 32), number);
    }
    int ChatInterval() const override { return m_lobby.ChatInterval(); }
    // An expired membership counts as level 0, so game windows need no expiry test of their own.
    int UserVipLevel() const override { return m_lobby.VipExpired() ? 0 : m_lobby.VipLevel(); }
    // The 64-bit user id is split into halves, the high one first: 0x0000000500000007 is passed on
    // as 5 and 7.
    void RequestRoomUseProp(int roomId, int itemId, int64_t target) override {
        m_lobby.RequestRoomUseProp(roomId, itemId, static_cast<int32_t>(target >> 32),
                                   static_cast<int32_t>(target));
    }
    // Without a bag window the count is 0, the same answer as for a prop the player does not own.
    int PropCount(int itemId) const override {
        return m_lobby.m_bagDlg != nullptr ? m_lobby.m_bagDlg->GetPropCount(itemId) : 0;
    }
    // The option lives in the check box of the settings window, so it reads as off as long as that
    // window does not exist.
    bool BubbleOption() const override {
        return m_lobby.m_setWnd != nullptr && m_lobby.m_setWnd->IsChecked(CSetWnd::kBubbleCheck);
    }

    // The room page, as the room state reaches it.
    class Pages : public IRoomPages {
      public:
        explicit Pages(CLobbyDlg& lobby) : m_lobby(lobby) {}
        // The chat line update is scheduled even when there is no room page to switch.
        void ShowPage(int page, const GameClassInfo& cls, const RoomInfo& room) override {
            if (m_lobby.m_roomWnd != nullptr) m_lobby.m_roomWnd->ShowPage(page, cls, room);
            // The chat line comes with the table page and goes with it.
            m_lobby.ScheduleChatLineUpdate();
        }
        // Returns -1 when there is no room page.
        int CurrentPage() const override {
            return m_lobby.m_roomWnd != nullptr ? m_lobby.m_roomWnd->CurrentPage() : -1;
        }
        bool HasMatchList() const override { return m_lobby.MatchListPage() != nullptr; }
        // The match list page is looked up on each call and may be missing; the request is then
        // dropped.
        void LoadMatches() override {
            if (CMatchListWnd* page = m_lobby.MatchListPage()) page->LoadMatches();
        }
        void RefreshStatus() override {
            if (CMatchListWnd* page = m_lobby.MatchListPage()) page->RefreshStatus();
        }

      private:
        CLobbyDlg& m_lobby;
    };

    // The lobby's own panels beside a room.
    class Panels : public ILobbyPanels {
      public:
        explicit Panels(CLobbyDlg& lobby) : m_lobby(lobby) {}
        // Only the first slot is tested here, while ShowWebPanels checks each of the two slots
        // before it touches one.
        bool HasWebPanels() const override { return m_lobby.m_webPanels[0] != nullptr; }
        void ShowWebPanels(bool show) override {
            for (size_t i = 0; i < 2; ++i) {
                if (QWidget* panel = reinterpret_cast<QWidget*>(m_lobby.m_webPanels[i])) {
                    panel->setVisible(show);
                }
            }
        }
        // The text is cleared as well as hidden, so an unsent line does not turn up again when the
        // chat line is next shown.
        void ResetChatLine() override {
            if (m_lobby.m_inputDlg == nullptr) return;
            m_lobby.m_inputDlg->Edit()->clear();
            m_lobby.m_inputDlg->hide();
        }
        bool HasNoticeLine() const override { return m_lobby.m_noticeBar != nullptr; }
        void SetNoticeOnce(const std::string& text) override {
            if (m_lobby.m_noticeBar != nullptr) m_lobby.m_noticeBar->SetText(text, 1, false);
        }
        bool HasBag() const override { return m_lobby.m_bagDlg != nullptr; }
        void AddProp(int itemId, int count) override {
            if (m_lobby.m_bagDlg != nullptr) m_lobby.m_bagDlg->AddProp(itemId, count);
        }
        void SubProp(int itemId, int count) override {
            if (m_lobby.m_bagDlg != nullptr) m_lobby.m_bagDlg->SubProp(itemId, count);
        }

      private:
        CLobbyDlg& m_lobby;
    };

    // The table view's field, whenever the room page has one; without it every call does
    // nothing (no table is in range).
    class Field : public ITableField {
      public:
        explicit Field(CLobbyDlg& lobby) : m_lobby(lobby) {}
        int TableCount() const override { return Call(&CTableFieldView::TableCount, 0); }
        int SeatCount(int table) const override {
            return Call(&CTableFieldView::SeatCount, 0, table);
        }
        void SeatPlayer(int64_t userId, const std::string& nickname, int head, bool vip, int status,
                        bool redraw, int table, int seat) override {
            // The CTableFieldView is a temporary wrapped around the widget for this one call.
            // Nothing of it is kept, so it cannot outlast the widget.
            if (CRoomWnd2D* field = Widget()) {
                CTableFieldView(*field).SeatPlayer(userId, nickname, head, vip, status, redraw,
                                                   table, seat);
            }
        }
        void RemovePlayer(int64_t userId) override {
            if (CRoomWnd2D* field = Widget()) field->RemovePlayer(userId);
        }
        void SetTableLocked(int table, bool locked, bool redraw) override {
            if (CRoomWnd2D* field = Widget()) field->SetTableLocked(table, locked, redraw);
        }
        bool IsTableLocked(int table) const override {
            return Call(&CTableFieldView::IsTableLocked, false, table);
        }
        void SetTableName(int table, const std::string& name, bool redraw) override {
            if (CRoomWnd2D* field = Widget()) field->SetTableName(table, name, redraw);
        }
        void SetTableStake(int table, const std::string& label, bool redraw) override {
            if (CRoomWnd2D* field = Widget()) field->SetTableStake(table, label, redraw);
        }
        void SetTableStatus(int table, int status) override {
            if (CRoomWnd2D* field = Widget()) CTableFieldView(*field).SetTableStatus(table, status);
        }
        void DrawTable(int table) override {
            if (CRoomWnd2D* field = Widget()) field->DrawTable(table);
        }
        void RebuildField() override {
            if (CRoomWnd2D* field = Widget()) field->Rebuild();
        }
        void SetTablesLoaded() override {
            if (CRoomWnd2D* field = Widget()) field->SetTablesLoaded(true);
        }

      private:
        // Looked up on each call and never cached, because the table view, or the field inside it,
        // may be missing at one call and present at the next. Callers must test the result for
        // null.
        CRoomWnd2D* Widget() const {
            CTableWnd* view = m_lobby.TableView();
            return view != nullptr ? view->Field() : nullptr;
        }
        // Runs a const query on the field, or returns the fallback when there is no field. R is
        // deduced from the member and from the fallback, and A from the member and from the
        // arguments, so the types have to match exactly: 0 goes with an int result and false with
        // a bool one.
        template <class R, class... A>
        R Call(R (CTableFieldView::*op)(A...) const, R none, A... args) const {
            CRoomWnd2D* field = Widget();
            return field != nullptr ? (CTableFieldView(*field).*op)(args...) : none;
        }
        CLobbyDlg& m_lobby;
    };

    // These four are public because Rooms and SetRoomViews hand their addresses to the room state.
    // They live exactly as long as the host, so the host must not go while the state still uses
    // its views.
    Field field;
    Pages pages;
    Panels panels;
    CGameDlgFactory gameDlgs;

  private:
    CLobbyDlg& m_lobby;
};

// RoomHost is defined only in this file, so the delete has to be compiled here, where its
// destructor is known. Code that sees only the declaration could not destroy it properly.
void CLobbyDlg::RoomHostDeleter::operator()(RoomHost* host) const { delete host; }

// Creates the host and the room state on first use and returns the same state afterwards. The
// methods below go through here instead of using m_roomState directly, so none of them depends on
// an earlier setup call.
CRoomState& CLobbyDlg::Rooms() {
    if (!m_roomState) {
        // The host comes first because the state is constructed with a reference to it.
        m_roomHost.reset(new RoomHost(*this));
        m_roomState = std::make_unique<CRoomState>(m_roomStore, *m_roomHost);
        // The null slot is the side panel, which the host has no object for; SetRoomViews fills it
        // from m_roomRightWnd.
        m_roomState->SetViews(RoomViews{&m_roomHost->gameDlgs, &m_roomHost->field, nullptr,
                                        &m_roomHost->pages, &m_roomHost->panels});
        // The own game part of a room, for the requests.
        SetRoomSelfSource([this](int roomId) -> std::optional<PlayerGameInfo> {
            // Using m_roomState directly is fine here, since this function is set only after the
            // state has been created.
            const RoomPlayerInfo own = m_roomState->GetRoomPlayer(roomId, m_self.UserId());
            // Both id parts being zero marks a player the room does not have. The caller then gets
            // no value instead of a game part full of zeros; a record with area 0 and number 7
            // still counts as found.
            if (own.areaId == 0 && own.userNumber == 0) return std::nullopt;
            return own.game;
        });
    }
    return *m_roomState;
}

// Lets const getters such as GetRoomPlayer create the state on first use. The cast relies on the
// window object itself not having been defined const.
const CRoomState& CLobbyDlg::Rooms() const { return const_cast<CLobbyDlg*>(this)->Rooms(); }

// Slots the caller leaves null get the host's own views, so a caller can replace just the table
// field, say, and name nothing else. The whole set is replaced each time: a view given in an
// earlier call is not kept if its slot is null now.
void CLobbyDlg::SetRoomViews(const RoomViews& views) {
    RoomViews all = views;
    // Called for its effect: it makes sure that m_roomHost and m_roomState exist before they are
    // used below.
    Rooms();
    if (all.gameViews == nullptr) all.gameViews = &m_roomHost->gameDlgs;
    if (all.tableField == nullptr) all.tableField = &m_roomHost->field;
    if (all.roomPages == nullptr) all.roomPages = &m_roomHost->pages;
    if (all.lobby == nullptr) all.lobby = &m_roomHost->panels;
    // This can still be null if the right-hand window has not been created, so the panel is picked
    // up only by a call made after that.
    if (all.sidePanel == nullptr) all.sidePanel = m_roomRightWnd.get();
    m_roomState->SetViews(all);
}

IGameDlgOwner& CLobbyDlg::GameDlgOwner() {
    // The result is not needed; the call makes sure the host exists before it is dereferenced.
    Rooms();
    return *m_roomHost;
}

RoomPlayerInfo CLobbyDlg::GetRoomPlayer(int roomId, int64_t userId) const {
    return Rooms().GetRoomPlayer(roomId, userId);
}
std::vector<int64_t> CLobbyDlg::GetTablePlayers(int roomId, int table) const {
    return Rooms().GetTablePlayers(roomId, table);
}
void CLobbyDlg::SetPlayerGameInfo(int64_t userId, const PlayerGameInfo& game) {
    Rooms().SetPlayerGameInfo(userId, game);
}
void CLobbyDlg::SetPlayerMatchPart(int64_t userId, const IntSix& alt) {
    Rooms().SetPlayerMatchPart(userId, alt);
}
void CLobbyDlg::ResetRoomSeats(int roomId) { Rooms().ResetRoomSeats(roomId); }
void CLobbyDlg::UpdatePlayerRow(int roomId, const RoomPlayerInfo& player) {
    Rooms().UpdatePlayerRow(roomId, player);
}
IGameView* CLobbyDlg::GetGameDlg(int roomId) const { return Rooms().GetGameDlg(roomId); }
std::vector<IGameView*> CLobbyDlg::GetGameDlgs() const { return Rooms().GetGameDlgs(); }
void CLobbyDlg::DestroyGameDlgs() { Rooms().DestroyGameDlgs(); }
void CLobbyDlg::SetPlayerGold(int64_t userId, int gold, int value5) {
    Rooms().SetPlayerGold(userId, gold, value5);
}
void CLobbyDlg::EnterRoom(int roomId) { Rooms().EnterRoom(roomId); }
void CLobbyDlg::OpenGameDlg(int roomId) { Rooms().OpenGameDlg(roomId); }
void CLobbyDlg::CloseRoomWnd(int roomId) { Rooms().CloseRoomWnd(roomId); }
void CLobbyDlg::CloseGameRoom(int roomId) { Rooms().CloseGameRoom(roomId); }
void CLobbyDlg::ReconnectGameSvr(int roomId) { Rooms().ReconnectGameSvr(roomId); }
void CLobbyDlg::OnLeaveRoom(int roomId, int flags) { Rooms().OnLeaveRoom(roomId, flags); }
void CLobbyDlg::OnRoomInfo() { Rooms().OnRoomInfo(); }
// The result tells OnMSGRESULT whether to stop: true means the answer was consumed here.
bool CLobbyDlg::OnRoomResult(int roomId, const ResultInfo& result) {
    return Rooms().OnRoomResult(roomId, result);
}

// ---- the requests of rooms ----

void CLobbyDlg::RequestLoginGS(int roomId) {
    // Without a game client the request is dropped silently; the other requests sent through a
    // game client do the same.
    std::shared_ptr<CGameClient> game = GameOf(m_net.get(), roomId);
    if (!game) return;
    // Value-initialised, so a field not set below goes out as zero and not as leftover memory.
    ClientEnterReq req{};
    req.roomId = roomId;
    req.areaId = m_self.areaId;
    req.userNumber = m_self.userNumber;
    // Taken from m_self at the time of the call, so a room login after a successful password
    // change uses the digest stored by OnMSGRESULT.
    req.digest = m_self.digest;
    // The length is that of the request's array, so m_self.token must hold at least that many
    // bytes.
    std::memcpy(req.token, m_self.token.data(), sizeof req.token);
    SendGsClientEnter(game.get(), req);
}

void CLobbyDlg::RequestChangeSeat(int roomId, int table, int seat, bool watch, bool withPassword,
                                  const std::string& password) {
    std::shared_ptr<CGameClient> game = GameOf(m_net.get(), roomId);
    if (!game) return;
    // The room type is needed because TableOf and SeatOf take it to read the player's own place
    // from the record.
    const int roomtype = GetRoomInfo(roomId).roomtype;
    const RoomPlayerInfo own = Rooms().GetRoomPlayer(roomId, m_self.UserId());
    const int ownTable = CRoomState::TableOf(own, roomtype);
    // The Rooms() call above has already created the state, so the pointer is valid here.
    ITableField* field = m_roomState->Views().tableField;
    SeatChangeInfo req{};
    req.roomId = roomId;
    req.areaId = m_self.areaId;
    req.userNumber = m_self.userNumber;
    req.fromTable = ownTable;
    req.fromSeat = CRoomState::SeatOf(own, roomtype);
    // Asks about the table being left, not the one being moved to. With no table field the lock
    // state is unknown and 0 is sent.
    req.flag1 = field != nullptr && field->IsTableLocked(ownTable) ? 1 : 0;
    req.toTable = table;
    req.toSeat = seat;
    // Follows the caller's flag and not the text, so the flag can be set even with an empty
    // password.
    req.flag2 = withPassword ? 1 : 0;
    req.password = password;
    req.flag3 = watch ? 1 : 0;
    SendPlayerChangeSeat(game.get(), req);
}

void CLobbyDlg::RequestPlayerAct(int roomId, int action, int64_t targetUserId) {
    std::shared_ptr<CGameClient> game = GameOf(m_net.get(), roomId);
    if (!game) return;
    // The values are matched to the fields by position, so a change in the order of PlayerActInfo
    // must be repeated here. The target's id goes in as two halves, high before low:
    // 0x0000000300000009 becomes 3 and 9.
    const PlayerActInfo req{roomId,
                            action,
                            m_self.areaId,
                            m_self.userNumber,
                            static_cast<int32_t>(targetUserId >> 32),
                            static_cast<int32_t>(targetUserId & 0xFFFFFFFF),
                            0};
    SendPlayerAct(game.get(), req);
}

void CLobbyDlg::RequestGameReady(int roomId) {
    std::shared_ptr<CGameClient> game = GameOf(m_net.get(), roomId);
    if (!game) return;
    SendGsGameReady(game.get(), RoomIdReq{roomId});
}

// Signs up for a match or withdraws from it. BeginMatchIO marks the match as busy; a failed send
// clears the mark at once, while after a successful one it stays until OnMSGSSRESMATCHIO brings
// the answer.
void CLobbyDlg::RequestMatchIO(int roomId, bool signUp) {
    RoomInfo match = GetRoomInfo(roomId);
    CPool* registry = RegistryOf(m_net.get());
    std::shared_ptr<CSignUpClient> client = registry ? registry->GetSignUpClient() : nullptr;
    // The last value is the direction: 1 signs up, 0 withdraws.
    const MatchIOReq req{match.itemid, roomId, signUp ? 1 : 0};
    // One request at a time per match: a quick second click would send the opposite one.
    if (!BeginMatchIO(roomId)) return;
    // A missing client counts as a failed send, and the test order keeps the null pointer from
    // being passed on. The mark must be cleared here, because no answer will come to do it and the
    // match would stay blocked.
    if (!client || !SendSsReqMatchIo(client.get(), req)) {
        EndMatchIO(roomId);
        return;
    }
    // The flag follows only a request that went out; the answer sets the server's view.
    match.bsignup = signUp;
    // The changed copy has to be written back before the refresh below, or the list would be
    // redrawn with the old flag.
    UpdateRoomInfo(roomId, match);
    // Goes through the state's current views, so a page set by SetRoomViews is refreshed and not
    // necessarily the host's own.
    if (IRoomPages* pages = Rooms().Views().roomPages; pages != nullptr && pages->HasMatchList()) {
        pages->RefreshStatus();
    }
}

// ---- the room messages ----

void CLobbyDlg::OnMSGSYSLOOTITEM(const LootItemInfo& notice) { Rooms().OnMSGSYSLOOTITEM(notice); }
// The handlers from here on pass the message to the room state, with the room id moved to the
// front where there is one. Only OnMSGSSRESMATCHIO does work of its own.
void CLobbyDlg::OnMSGCHAT(const ChatInfo& line, int roomId) { Rooms().OnMSGCHAT(roomId, line); }
void CLobbyDlg::OnMSGREFRESHPLAYERITEM(const PropActInfo& act, int roomId) {
    Rooms().OnMSGREFRESHPLAYERITEM(roomId, act);
}
void CLobbyDlg::OnMSGSSMATCHSTATUS(const MatchList& list) { Rooms().OnMSGSSMATCHSTATUS(list); }
void CLobbyDlg::OnMSGSSMATCHLIST(int32_t itemId, const MatchList& list, const MatchIdList& ids) {
    Rooms().OnMSGSSMATCHLIST(itemId, list, ids);
}
void CLobbyDlg::OnMSGSSSIGNUPNUMBER(const SignUpNumberList& list) {
    Rooms().OnMSGSSSIGNUPNUMBER(list);
}
void CLobbyDlg::OnMSGSSRESMATCHIO(const MatchIOResult& result) {
    // Ends the mark set by RequestMatchIO, whatever the answer says, so a refused request can be
    // tried again. value[1] has to be the same room id that BeginMatchIO was given, otherwise the
    // match stays busy. It runs first, so the match is already free when the room state handles
    // the answer.
    EndMatchIO(result.value[1]);
    Rooms().OnMSGSSRESMATCHIO(result);
}
void CLobbyDlg::OnMSGSSJOINMS(int32_t matchId) { Rooms().OnMSGSSJOINMS(matchId); }
void CLobbyDlg::OnMSGSSAWARD(int32_t roomId, const MatchAwardInfo& award) {
    Rooms().OnMSGSSAWARD(roomId, award);
}
void CLobbyDlg::OnMSGGAMEMSG(const GameMsgInfo& msg, int roomId) {
    Rooms().OnMSGGAMEMSG(roomId, msg);
}
void CLobbyDlg::OnMSGTABLELIST(const TableList& list) { Rooms().OnMSGTABLELIST(list); }
void CLobbyDlg::OnMSGPLAYERLIST(const RoomPlayerList& list, int roomId) {
    Rooms().OnMSGPLAYERLIST(roomId, list);
}
// The leading number of the message is not used; the player record and the room id are all the
// room state gets.
void CLobbyDlg::OnMSGPLAYERINFOROOM(int32_t /*value*/, const RoomPlayerInfo& player, int roomId) {
    Rooms().OnMSGPLAYERINFOROOM(roomId, player);
}
void CLobbyDlg::OnMSGPLAYERCHANGESEAT(const SeatChangeInfo& change, int roomId) {
    Rooms().OnMSGPLAYERCHANGESEAT(roomId, change);
}
void CLobbyDlg::OnMSGPLAYERACT(const PlayerActInfo& act, int roomId) {
    Rooms().OnMSGPLAYERACT(roomId, act);
}
void CLobbyDlg::OnMSGWATCHERLEAVE(const WatcherLeaveInfo& info, int roomId) {
    Rooms().OnMSGWATCHERLEAVE(roomId, info);
}
void CLobbyDlg::OnMSGGSMATCHSTART(const MatchStartInfo& info, int roomId) {
    Rooms().OnMSGGSMATCHSTART(roomId, info);
}
void CLobbyDlg::OnMSGMATCHSTEP(const MatchStepInfo& step, int roomId) {
    Rooms().OnMSGMATCHSTEP(roomId, step);
}
// As with the player record, the leading number is dropped here.
void CLobbyDlg::OnMSGMATCHDATA(int32_t /*value*/, const MatchDataInfo& data, int roomId) {
    Rooms().OnMSGMATCHDATA(roomId, data);
}
void CLobbyDlg::OnMSGTABLESTATUS(const TableStatusInfo& status, int roomId) {
    Rooms().OnMSGTABLESTATUS(roomId, status);
}
void CLobbyDlg::OnMSGTABLEMULTIPLE(const TableMultipleInfo& info, int roomId) {
    Rooms().OnMSGTABLEMULTIPLE(roomId, info);
}
void CLobbyDlg::OnMSGGAMERESULT(const GameResultInfo& result, int roomId) {
    Rooms().OnMSGGAMERESULT(roomId, result);
}
void CLobbyDlg::OnMSGGSNOTIFYCLIENT(const NotifyClientInfo& notice, int roomId) {
    Rooms().OnMSGGSNOTIFYCLIENT(roomId, notice);
}
