// The main window's match list: what the room page's match list asks of this window, and the
// wait of a match's sign-up request for its answer.
#include "base/LogThread.h"
#include "lobby/LobbyDlg.h"
#include "room/RoomWnd.h"
#include "service/MatchListWnd.h"

namespace {

// Lets the match list page reach the main window through a narrow interface, and keeps the set of
// rooms whose sign-up request is still unanswered. Queries go straight to the window, while
// leaving a room and the room info are posted, so the page's own call returns before the window
// acts on them.
class MatchListOwnerOf : public IMatchListOwner {
  public:
    explicit MatchListOwnerOf(CLobbyDlg& lobby) : m_lobby(lobby) {}
    RoomInfo GetRoomInfo(int roomId) override { return m_lobby.GetRoomInfo(roomId); }
    std::vector<int32_t> GetMatchList(int itemId) override { return m_lobby.GetMatchList(itemId); }
    std::string MatchBannerLink() override { return m_lobby.MatchDspLink(); }
    void AddDownTask(const DownFileTask& task) override { m_lobby.AddDownTask(task); }
    bool OpenWebLink(const std::string& url) override { return m_lobby.OpenLink(url); }
    void PostLeaveRoom(int roomId, int flags) override {
        Platform::PostMsg(&m_lobby, WM_LOBBY_LEAVEROOM, static_cast<WPARAM>(roomId),
                          static_cast<LPARAM>(flags));
    }
    void PostRoomInfo() override {
        Platform::PostMsg(&m_lobby, WM_LOBBY_ROOMINFO, WPARAM{0}, LPARAM{0});
    }

  private:
    CLobbyDlg& m_lobby;
};

}  // namespace

IMatchListOwner* CLobbyDlg::MatchListOwner() {
    // Made on first use and kept, so later calls return the same pointer; the window owns it.
    if (!m_matchListOwner) m_matchListOwner = std::make_unique<MatchListOwnerOf>(*this);
    return m_matchListOwner.get();
}

CMatchListWnd* CLobbyDlg::MatchListPage() const {
    return m_roomWnd != nullptr ? m_roomWnd->MatchListPage() : nullptr;
}

bool CLobbyDlg::BeginMatchIO(int roomId) {
    // The insert fails for an id already in the set: a second request for room 7 returns false
    // until EndMatchIO(7) or EndAllMatchIO.
    if (!m_matchIoPending.insert(roomId).second) {
        LogFormat(LOG_DEBUG,
                  "CLobbyDlg::RequestMatchIO roomid = %d: the last request is unanswered", roomId);
        return false;
    }
    return true;
}

// An id that is not waiting is simply ignored.
void CLobbyDlg::EndMatchIO(int roomId) { m_matchIoPending.erase(roomId); }

void CLobbyDlg::EndAllMatchIO() { m_matchIoPending.clear(); }
