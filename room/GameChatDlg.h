// CGameChatDlg: the side pane of a game window, a skinned pop-up that floats beside it and holds
// three views behind tab buttons: the chat view (the room's chat lines), the player list (the
// table's or the match's players) and the match panel. An ordinary room's pane offers the tabs
// chat and players (1001, 1002), a match room's the tabs match, rank and info (1003-1005).
// The pane only displays: the game window writes its lines and rows through ChatView() and
// PlayerList(), places it (it is moved, never resized) and shows it. The player list's notices
// go on unchanged to the owner (WM_PLAYERLISTNOTIFY, sent). User-interface thread only.
#pragma once

#include <QImage>
#include <memory>
#include <string>

#include "platform/WindowMessage.h"
#include "skin/SkinWindow.h"

class CMatchWnd;
class CPlayerListWnd;
class CRichEditCtrlEx;

// What a tab click does: each button of the tab's set gets its state, then each view is shown,
// hidden or left as it is.
struct PaneTab {
    enum class View { Unchanged, Shown, Hidden };
    int id = 0;
    int buttonIds[3] = {0, 0, 0};  // 0 where the set has fewer buttons
    int buttonStates[3] = {0, 0, 0};
    View chat = View::Unchanged;
    View players = View::Unchanged;
    View match = View::Unchanged;
    bool needsMatchPanel = false;  // the views change only when all three views exist
};
// The tab of a button id; null for any other id.
const PaneTab* FindPaneTab(int id);

class CGameChatDlg : public CSkinWindow<QDialog>, public Platform::IMsgReceiver {
  public:
    enum Tab {
        kChatTab = 1001,
        kPlayersTab = 1002,
        kMatchTab = 1003,
        kRankTab = 1004,
        kInfoTab = 1005
    };
    static constexpr UINT kPlayerListId = 1095;
    static constexpr UINT kChatViewId = 1096;
    static constexpr UINT kMatchPanelId = 1097;
    static constexpr int kRowHeight = 20;
    static constexpr int kTemplateWidth = 200;  // the size kept without a background
    static constexpr int kTemplateHeight = 150;

    // owner is the game window (may be null); parent the window that owns the pane.
    explicit CGameChatDlg(Platform::IMsgReceiver* owner, QWidget* parent = nullptr);
    ~CGameChatDlg() override;

    // Once: builds the pane from the game's skin folder (ending in a separator) for a room of
    // roomtype (0 a match room). The icons and faces come from the lobby's current skin folder
    // lobbySkin.
    void BuildControls(const std::string& skinDir, int roomtype, const std::string& lobbySkin);
    // The tab switch; ids other than 1001-1005 do nothing.
    void OnBtnClick(int id) override;

    CPlayerListWnd* PlayerList() const { return m_playerList.get(); }
    CRichEditCtrlEx* ChatView() const { return m_chatView.get(); }
    // The match panel: a child, made with the pane.
    CMatchWnd* MatchPanel() const { return m_matchPanel; }
    IBtnGroup* Buttons() const { return m_btnGroup.get(); }
    int RoomType() const { return m_roomtype; }
    const QImage* ScrollImage() const { return m_scrollImage.get(); }

    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM lParam) override;

    // BuildControls for the roomtype and lobby skin kept (an ordinary room by default).
    void BuildControls(const std::string& skinDir) override;
    // A game's skin does not switch while its room is open: nothing to reload.
    void ReloadSkin(const std::string& /*skinDir*/) override {}

  private:
    void BuildPlayerList(const std::string& ini);
    void BuildChatView(const std::string& ini);

    Platform::IMsgReceiver* m_owner;
    std::string m_lobbySkin;
    std::unique_ptr<QImage> m_scrollImage;  // "scroll.bmp", the chat view's bar
    std::unique_ptr<CPlayerListWnd> m_playerList;
    std::unique_ptr<CRichEditCtrlEx> m_chatView;
    CMatchWnd* m_matchPanel = nullptr;
    int m_roomtype = 2;
};
