// The main window's room page: its creator, what the page asks of this window, and the game
// classes it is given.
#include <QObject>
#include <QPointer>

#include "data/UserSet.h"
#include "lobby/LobbyDlg.h"
#include "room/ClassShowWnd.h"
#include "room/PsdDlg.h"
#include "room/RoomOwner.h"
#include "room/RoomWnd.h"
#include "room/TableOwner.h"
#include "util/Path.h"

void CLobbyDlg::CreateRoomWnd() {
    // The page's way back into this window. It is a child of the page, so that it outlives
    // everything the page does while it goes.
    class RoomOwner : public QObject, public ITableOwner {
      public:
        RoomOwner(CLobbyDlg* lobby, QObject* parent)
            : QObject(parent), m_lobby(lobby), m_prompt(lobby->m_psdDlg) {}
        RoomInfo GetRoomInfo(int key) override { return m_lobby->GetRoomInfo(key); }
        GameClassInfo GetGameClassInfo(int classId) override {
            return m_lobby->GetGameClassInfo(classId);
        }
        std::vector<int32_t> GetRoomList(int classId) override {
            return m_lobby->GetRoomList(classId);
        }
        void ShowMsgBox(MsgBoxCode code, int face, MsgBoxButtons buttons, const std::string& text,
                        int param, const std::string& extra) override {
            m_lobby->ShowMsgBox(code, face, buttons, text, param, extra);
        }
        Refreshkit::IRefreshkitProxy* UpdateProxy() override { return m_lobby->Proxy(); }
        void ConnectGameSvr(int roomId) override { m_lobby->ConnectGameSvr(roomId); }
        void RequestMatchPlayerData(int key) override { m_lobby->RequestMatchPlayerData(key); }
        IMatchListOwner* MatchListOwner() override { return m_lobby->MatchListOwner(); }
        bool OpenWebLink(const std::string& url) override { return m_lobby->OpenLink(url); }
        // Also while the main window goes and its pages are hidden on their way out: the
        // prompt is reached without the window then.
        void HideSeatPassword() override {
            if (m_prompt) m_prompt->hide();
        }
        ITableOwner* TableOwner() override { return this; }
        std::string UserSetFile() override {
            return UserSetPath(GetExeDir(), m_lobby->m_self.account);
        }
        bool IsVipActive() override { return m_lobby->m_vipLevel != 0 && !m_lobby->m_vipExpired; }
        void ApplyRoomSet() override { m_lobby->ApplyRoomSet(); }
        void BroadcastUserSet() override { m_lobby->BroadcastUserSet(); }

        // The table view's requests (LobbyDlgTables.cpp).
        RoomPlayerInfo GetRoomPlayer(int roomId, int64_t userId) override {
            return m_lobby->GetRoomPlayer(roomId, userId);
        }
        int64_t SelfId() override { return m_lobby->m_self.UserId(); }
        void RequestChangeSeat(int roomId, int table, int seat, bool watch, bool psdFlag,
                               const std::string& password) override {
            m_lobby->RequestChangeSeat(roomId, table, seat, watch, psdFlag, password);
        }
        void ShowSeatPassword(int roomId, int table, int seat, bool watch) override {
            m_lobby->ShowSeatPassword(roomId, table, seat, watch);
        }
        void RequestQuickJoin(int roomId) override { m_lobby->RequestQuickJoin(roomId); }
        std::optional<std::string> LeaveConfirmText(int roomId) override {
            return m_lobby->LeaveConfirmText(roomId);
        }
        void PostLeaveRoom(int roomId, int flags) override {
            Platform::PostMsg(m_lobby, WM_LOBBY_LEAVEROOM, static_cast<WPARAM>(roomId),
                              static_cast<LPARAM>(flags));
        }

      private:
        CLobbyDlg* m_lobby;
        QPointer<CPsdDlg> m_prompt;
    };

    m_roomWnd = new CRoomWnd(nullptr, this);
    m_roomWnd->SetOwner(new RoomOwner(this, m_roomWnd));
    m_roomWnd->BuildControls(m_skinFolder + "room\\");
    m_roomWnd->move(226, 187);
    m_roomWnd->show();
    SetCentrePage(kRoomPage, m_roomWnd);
}

void CLobbyDlg::FillGameClassPage() {
    if (m_roomWnd == nullptr || m_roomWnd->ClassPage() == nullptr) return;
    // Cleared first: a second lobby login (after a reconnect) would otherwise add every class
    // again behind the first ones.
    m_roomWnd->ClassPage()->ClearItems();
    m_roomWnd->ClassPage()->SetItems(m_roomStore.GetGameClasses());
}
