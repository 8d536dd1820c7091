// CRoomWnd: the centre page of the main window, on which the player walks from the game classes
// to the rooms of a class, and from a room to its table view or its match list. It owns its
// pages and shows one at a time:
//   0 the game classes (CClassShowWnd), 1 the rooms of a class (CRoomWndEx),
//   2 the match list, 3 the table view of a table room.
// The pages talk to it with posted messages: WM_SHOWROOMLIST (wParam the class id; the main
// window posts it too), WM_ENTERROOM (wParam the room key) and WM_SHOWCLASSLIST.
// Entering a room first makes sure the room's game module is current through the update proxy,
// then asks the main window to connect to the room's game server, or for a match room asks the
// sign-up server for the match data; the page switches only when the server answers
// (ShowPage, called by the main window). User-interface thread only.
#pragma once

#include <string>

#include "data/RoomInfo.h"
#include "platform/WindowMessage.h"
#include "skin/SkinWindow.h"

class CClassShowWnd;
class CMatchListWnd;
class CRoomWndEx;
class CTableWnd;
class IRoomOwner;

class CRoomWnd : public CSkinWindow<QWidget>, public Platform::IMsgReceiver {
  public:
    enum Page : int { kClassPage = 0, kRoomListPage = 1, kMatchListPage = 2, kTablePage = 3 };
    static constexpr int kChildId = 1080;

    // owner is the main window (may be null: entering and the room list then do nothing).
    explicit CRoomWnd(IRoomOwner* owner, QWidget* parent = nullptr);
    // The owner, when it is made after the page; before BuildControls, which hands it on.
    void SetOwner(IRoomOwner* owner) { m_owner = owner; }
    IRoomOwner* Owner() const { return m_owner; }
    ~CRoomWnd() override = default;

    // "bkg.png" (the page takes its size, at (0, 0)), then CreatePages.
    void BuildControls(const std::string& skinDir) override;
    // The pages, built from the same folder, each at (0, 0) in the size its build gave it; the
    // game classes shown, the others hidden. The current page becomes 0.
    void CreatePages();
    void ReloadSkin(const std::string& skinDir) override;
    // Switches to a page. A class with an id reloads the room list (page 1); without one the
    // list is shown with the boxes it had. room is the entered room (page 3).
    void ShowPage(int page, GameClassInfo cls, RoomInfo room);

    void OnEnterRoom(int key);
    void OnShowRoomList(int classId);
    void OnShowClassList();
    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM lParam) override;
    void OnBtnClick(int /*id*/) override {}

    int CurrentPage() const { return m_page; }
    CClassShowWnd* ClassPage() const { return m_classPage; }
    CRoomWndEx* RoomListPage() const { return m_roomListPage; }
    CTableWnd* TablePage() const { return m_tablePage; }
    CMatchListWnd* MatchListPage() const { return m_matchListPage; }

  protected:
    void hideEvent(QHideEvent* event) override;

  private:
    IRoomOwner* m_owner;
    // Children, deleted with the page.
    CClassShowWnd* m_classPage = nullptr;
    CRoomWndEx* m_roomListPage = nullptr;
    CTableWnd* m_tablePage = nullptr;
    CMatchListWnd* m_matchListPage = nullptr;
    int m_page = kClassPage;
};
