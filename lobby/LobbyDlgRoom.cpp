// The main window's room page: its creator, what the page asks of this window, and the game
// classes it is given.
#include <QObject>

#include "base/LogThread.h"
#include "lobby/LobbyDlg.h"
#include "lobby/UserSet.h"
#include "room/ClassShowWnd.h"
#include "room/RoomOwner.h"
#include "room/RoomWnd.h"
#include "util/Path.h"

void CLobbyDlg::CreateRoomWnd() {
    // The page's way back into this window. It is a child of the page, so that it outlives
    // everything the page does while it goes.
    class RoomOwner : public QObject, public IRoomOwner {
      public:
        RoomOwner(CLobbyDlg* lobby, QObject* parent) : QObject(parent), m_lobby(lobby) {}
        RoomInfo GetRoomInfo(int key) override { return m_lobby->GetRoomInfo(key); }
        GameClassInfo GetGameClassInfo(int classId) override {
            return m_lobby->GetGameClassInfo(classId);
        }
        std::vector<int32_t> GetRoomList(int classId) override {
            return m_lobby->GetRoomList(classId);
        }
        void ShowMsgBox(int code, int face, int buttons, const std::string& text) override {
            m_lobby->ShowMsgBox(code, face, buttons, text);
        }
        Refreshkit::IRefreshkitProxy* UpdateProxy() override { return m_lobby->Proxy(); }
        void ConnectGameSvr(int roomId) override { m_lobby->ConnectGameSvr(roomId); }
        // The request comes with the request functions; until then a match room stops here.
        void RequestMatchPlayerData(int key) override {
            LogFormat(LOG_WARN, "CLobbyDlg::RequestMatchPlayerData %d: no network", key);
        }
        bool OpenWebLink(const std::string& url) override { return m_lobby->OpenLink(url); }
        // The table password prompt is hidden here once it exists.
        void HideSeatPassword() override {}
        std::string UserSetFile() override {
            return UserSetPath(GetExeDir(), m_lobby->m_self.account);
        }
        bool IsVipActive() override { return m_lobby->m_vipLevel != 0 && !m_lobby->m_vipExpired; }
        void ApplyRoomSet() override { m_lobby->ApplyRoomSet(); }
        void BroadcastUserSet() override { m_lobby->BroadcastUserSet(); }

      private:
        CLobbyDlg* m_lobby;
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
