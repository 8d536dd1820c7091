// CRoomRightWnd: the panel on the lobby's right while the player is in a room: the room's
// player list, the room chat view under it and four buttons (big horn, small horn, faces, clear
// chat). Hovering a player shows his card, right-clicking him opens the main window's player
// menu, double-clicking him puts his nickname into the lobby's chat line. The main window
// creates it once as its child (id 1081), fills it through IRoomSidePanel and tells it the room.
// User-interface thread only.
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/WindowMessage.h"
#include "protocol/GameBodies.h"
#include "room/RoomViews.h"
#include "skin/SkinWindow.h"

class CInputDlg;
class CMenuDlg;
class CPlayerListWnd;
class CRichEditCtrlEx;
class CTipDlg;
class QImage;

// What the panel asks of the main window; each window may be missing (null).
class IRoomRightOwner {
  public:
    virtual ~IRoomRightOwner() = default;
    virtual int64_t UserId() const = 0;
    // The room's record of a player (a default record when he is not stored).
    virtual RoomPlayerInfo GetRoomPlayer(int roomId, int64_t userId) const = 0;
    // The user's VIP level is not 0 and has not run out.
    virtual bool IsVipActive() const = 0;
    // The main window's player menu, chat input line and face picker.
    virtual CMenuDlg* PlayerMenu() const = 0;
    virtual CInputDlg* ChatLine() const = 0;
    virtual QWidget* FacePicker() const = 0;
    // The horn dialog for a horn kind with the number of an item the user owns.
    virtual void OpenSpeaker(int kind, int itemId) = 0;
};

class CRoomRightWnd : public CSkinWindow<QWidget>,
                      public Platform::IMsgReceiver,
                      public IRoomSidePanel {
  public:
    enum Button { kBigHorn = 1001, kSmallHorn = 1002, kFaces = 1003, kClear = 1004 };
    static constexpr int kWindowId = 1081;
    static constexpr int kListId = 1090;
    static constexpr int kChatViewId = 1091;
    static constexpr int kTipHoverMs = 200;
    static constexpr int kCardHideMs = 500;

    CRoomRightWnd(IRoomRightOwner* owner, QWidget* parent);
    ~CRoomRightWnd() override;

    void BuildControls(const std::string& skinDir) override;
    void ReloadSkin(const std::string& skinDir) override;
    void OnBtnClick(int id) override;
    // WM_PLAYERLISTNOTIFY from the list: wParam points to the row's user id, lParam the code.
    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM lParam) override;
    void OnPlayerListNotify(int64_t key, int code);
    void ShowPlayerCard(RoomPlayerInfo player);
    // The user's own id: his row is pinned first in the list.
    void SetOwnId(int64_t userId);
    // The text tip of a button; "" for other ids.
    static const char* ButtonTip(int id);

    // IRoomSidePanel
    void SetRoomId(int roomId) override { m_roomId = roomId; }
    int RoomId() const override { return m_roomId; }
    void ShowPanel() override { show(); }
    void HidePanel() override { hide(); }
    void SetPlayerRow(int64_t userId, const std::vector<std::string>& texts) override;
    void RemovePlayerRow(int64_t userId) override;
    void ClearPlayers() override;
    void RepaintPlayers() override;
    bool HasChatView() const override { return m_chatView != nullptr; }
    void AppendChat(const std::string& text, COLORREF colour) override;
    void ClearChat() override;

    CPlayerListWnd* PlayerList() const { return m_playerList.get(); }
    CRichEditCtrlEx* ChatView() const { return m_chatView.get(); }
    CTipDlg* Card() const { return m_card.get(); }
    IBtnGroup* Buttons() const { return m_btnGroup.get(); }
    int LastTipButton() const { return m_lastTipButton; }

  protected:
    void OnMouseMove(int x, int y) override;
    void OnMouseHover(int x, int y) override;
    void OnMouseLeave() override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ReadCardColours(const std::string& ini);
    void ApplyListSkin(const std::string& ini, bool first);

    IRoomRightOwner* m_owner;
    std::unique_ptr<QImage> m_scrollImage;
    int m_roomId = 0;
    std::unique_ptr<CTipDlg> m_card;
    int m_lastTipButton = 0;
    COLORREF m_cardTextColour = 0;
    std::unique_ptr<CPlayerListWnd> m_playerList;
    std::unique_ptr<CRichEditCtrlEx> m_chatView;
};
