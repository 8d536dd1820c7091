// CTableWnd: the room page's page of a table room: the table field and around it the title, the
// settings, quick-join and back buttons. It turns the field's seat clicks into sit and watch
// requests (through the table password prompt at a locked table), refuses a seat change while
// the user plays or is under trusteeship, shows a player's card in a tip while the mouse rests
// on him, and asks before the user leaves a running game. User-interface thread only.
#pragma once

#include <QPoint>
#include <string>

#include "platform/WindowMessage.h"
#include "skin/SkinWindow.h"
#include "util/Color.h"

class CRoomSetDlg;
class CRoomWnd2D;
class CTipDlg;
class ITableOwner;
struct RoomPlayerInfo;

class CTableWnd : public CSkinWindow<QWidget>, public Platform::IMsgReceiver {
  public:
    static constexpr int kChildId = 1084;
    enum Button { kSetButton = 2001, kJoinButton = 2002, kBackButton = 2003 };
    static constexpr int kTipHideMs = 50;

    // owner is the main window (may be null: nothing is sent then).
    explicit CTableWnd(ITableOwner* owner, QWidget* parent = nullptr);
    ~CTableWnd() override;

    void BuildControls(const std::string& skinDir) override;
    void ReloadSkin(const std::string& skinDir) override;
    // "%s > %s" from the room page.
    void SetTitle(const std::string& title);
    const std::string& Title() const { return m_title; }

    void OnBtnClick(int id) override;
    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM lParam) override;
    // What a seat click asks for (WM_ROOMSEATCLICK).
    void OnSeatClick(int action, int table, int seat);
    // The tip of a player at a point on the screen.
    void ShowPlayerTip(const RoomPlayerInfo& player, QPoint cursor);
    // Buttons 2001 and 2002 only in a room of type 2.
    void UpdateRoomButtons();

    CRoomWnd2D* Field() const { return m_field; }
    CTipDlg* Tip() const { return m_tip; }
    CRoomSetDlg* SetDlg() const { return m_setDlg; }
    IBtnGroup* Buttons() const { return m_btnGroup.get(); }
    COLORREF TitleColour() const { return m_titleColour; }

  protected:
    void OnPaintContent(QPainter& painter) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void ReadColours(const std::string& skinDir);
    std::string BusyText(int roomId);

    ITableOwner* m_owner;
    // Children of the view.
    CRoomWnd2D* m_field = nullptr;
    CTipDlg* m_tip = nullptr;
    CRoomSetDlg* m_setDlg = nullptr;
    COLORREF m_tipTextColour = 0;
    std::string m_title;
    COLORREF m_titleColour = 0;
};
