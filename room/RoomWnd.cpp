/*
 * Switches the centre of the main window between four child pages and starts the entry into a
 * room. Messages arrive in OnMessage, which calls OnEnterRoom, OnShowRoomList or OnShowClassList;
 * the last two lead to ShowPage, which shows one page and hides the others. OnEnterRoom changes no
 * page itself but asks the owner for a connection or for match data. The owner must be set before
 * BuildControls, because CreatePages passes it, or the parts it supplies, to the pages.
 */
#include "room/RoomWnd.h"

#include <QHideEvent>

#include "room/ClassShowWnd.h"
#include "room/RoomOwner.h"
#include "room/RoomWnd2D.h"
#include "room/RoomWndEx.h"
#include "room/TableOwner.h"
#include "room/TableWnd.h"
#include "service/MatchListWnd.h"
#include "skin/PageDrawing.h"
#include "update/IRefreshkitProxy.h"

namespace {

// The update proxy's answers that the page tells the player, or goes on after.
constexpr int kNotInCatalogue = 1;
// The one answer after which OnEnterRoom goes on to the room; 1, 4 and 5 end in a notice, and
// other values end without one.
constexpr int kModuleCurrent = 2;
constexpr int kTooManyUpdates = 4;
constexpr int kNoUpdater = 5;

constexpr const char* kNoUpdateServer = "无法连接更新服务器";
constexpr const char* kUpdatesFull = "同时更新任务数满";
constexpr const char* kUpdaterNotStarted = "无法开启自动更新进程";
constexpr const char* kStillInDevelopment = "该游戏正在开发中，敬请期待";

}  // namespace

CRoomWnd::CRoomWnd(IRoomOwner* owner, QWidget* parent)
    : CSkinWindow<QWidget>(PageVariant(), parent), m_owner(owner) {}

// The folder has to be stored first, since CreatePages builds the pages from m_skinFolder.
void CRoomWnd::BuildControls(const std::string& skinDir) {
    m_skinFolder = skinDir;
    LoadBackground(skinDir + "bkg.png");
    move(0, 0);
    CreatePages();
}

// The owner is read here once: a later SetOwner changes m_owner but not what the pages were given.
// Qt deletes the pages as children of this widget.
void CRoomWnd::CreatePages() {
    m_page = kClassPage;
    m_classPage = new CClassShowWnd(this, this);
    m_classPage->BuildControls(m_skinFolder);
    m_classPage->show();
    m_roomListPage = new CRoomWndEx(m_owner, this, this);
    m_roomListPage->BuildControls(m_skinFolder);
    m_roomListPage->hide();
    m_tablePage = new CTableWnd(m_owner != nullptr ? m_owner->TableOwner() : nullptr, this);
    m_tablePage->hide();
    m_tablePage->BuildControls(m_skinFolder);
    m_matchListPage =
        new CMatchListWnd(m_owner != nullptr ? m_owner->MatchListOwner() : nullptr, this);
    m_matchListPage->hide();
    m_matchListPage->BuildControls(m_skinFolder, CMatchListWnd::kRowHeight);
    m_matchListPage->move(0, 0);
}

// The page on show stays the same. The null tests let a reload come before CreatePages has run.
void CRoomWnd::ReloadSkin(const std::string& skinDir) {
    m_skinFolder = skinDir;
    ReloadIfLoaded(m_background, skinDir + "bkg.png");
    if (m_classPage != nullptr) m_classPage->ReloadSkin(skinDir);
    if (m_roomListPage != nullptr) m_roomListPage->ReloadSkin(skinDir);
    if (m_tablePage != nullptr) m_tablePage->ReloadSkin(skinDir);
    if (m_matchListPage != nullptr) m_matchListPage->ReloadSkin(skinDir);
    update();
}

// Each call visits all four pages, so the page on show is also refreshed when it is asked for
// again. A number outside 0 to 3 would hide them all.
void CRoomWnd::ShowPage(int page, GameClassInfo cls, RoomInfo room) {
    m_page = page;
    if (m_classPage != nullptr) m_classPage->setVisible(page == kClassPage);
    if (m_roomListPage != nullptr) {
        if (page == kRoomListPage) {
            if (cls.id != 0) {
                // The boxes of the former class go before the new ones load; otherwise nothing
                // here would remove them.
                m_roomListPage->ClearRooms();
                m_roomListPage->update();
                m_roomListPage->SetTitle(cls.classname);
                m_roomListPage->LoadRooms(cls.id);
            }
            m_roomListPage->show();
        } else {
            m_roomListPage->hide();
        }
    }
    if (m_tablePage != nullptr) {
        // Fetched ahead of the branch because leaving the table view needs the field too, to reset
        // its room id.
        CRoomWnd2D* field = m_tablePage->Field();
        if (page == kTablePage) {
            if (field != nullptr) {
                m_tablePage->SetTitle(room.gamename + " > " + room.roomname);
                if (m_owner != nullptr && m_owner->TableOwner() != nullptr) {
                    // The field compares this id with the seated players to mark the user's own
                    // name and table, so it is set before anything is drawn.
                    field->SetSelfId(m_owner->TableOwner()->SelfId());
                }
                // Init only queues a repaint, so the table skin loaded right after it is still in
                // time for the first drawing.
                field->Init(room.tablenum, room.roomtype, room.roomid, room.playernum);
                field->LoadTableSkin(room.gamekey);
                field->show();
            }
            m_tablePage->show();
        } else {
            m_tablePage->hide();
            if (field != nullptr) field->SetRoomId(0);
        }
    }
    if (m_matchListPage != nullptr) {
        if (page == kMatchListPage) {
            m_matchListPage->LoadMatches();
            m_matchListPage->show();
        } else {
            m_matchListPage->hide();
        }
    }
}

void CRoomWnd::OnEnterRoom(int key) {
    if (m_owner == nullptr) return;
    const RoomInfo room = m_owner->GetRoomInfo(key);
    // Without a proxy there is no update check and the entry goes straight on to the room type.
    if (Refreshkit::IRefreshkitProxy* proxy = m_owner->UpdateProxy()) {
        switch (proxy->RequestModuleUpdate(room.gamename, room.gamekey, 0)) {
            case kNotInCatalogue:
                m_owner->ShowMsgBox(MsgBoxCode::Notice, 1, MsgBoxButtons::Ok, kNoUpdateServer);
                return;
            case kTooManyUpdates:
                m_owner->ShowMsgBox(MsgBoxCode::Notice, 1, MsgBoxButtons::Ok, kUpdatesFull);
                return;
            case kNoUpdater:
                // Nothing is under way: the updater could not be started.
                m_owner->ShowMsgBox(MsgBoxCode::Notice, 1, MsgBoxButtons::Ok, kUpdaterNotStarted);
                return;
            case kModuleCurrent:
                break;
            default:
                // The update is under way; the player is told when it ends and enters again.
                return;
        }
    }
    switch (room.roomtype) {
        case ROOMTYPE_MATCH:
            m_owner->RequestMatchPlayerData(key);
            // The match page learns its key now; its rows are loaded later, when ShowPage switches
            // to it.
            if (m_matchListPage != nullptr) m_matchListPage->SetGame(key);
            break;
        case ROOMTYPE_NOTABLE:
        case ROOMTYPE_TABLE:
            m_owner->ConnectGameSvr(key);
            break;
        default:
            break;
    }
}

void CRoomWnd::OnShowRoomList(int classId) {
    if (m_owner == nullptr) return;
    GameClassInfo cls = m_owner->GetGameClassInfo(classId);
    // A class of type 1 gets a notice only, and the page on show stays.
    if (cls.type == 1) {
        m_owner->ShowMsgBox(MsgBoxCode::Notice, 1, MsgBoxButtons::Ok, kStillInDevelopment);
        return;
    }
    ShowPage(kRoomListPage, std::move(cls), RoomInfo{});
}

void CRoomWnd::OnShowClassList() { ShowPage(kClassPage, GameClassInfo{}, RoomInfo{}); }

// Ids other than these three are ignored, and the result is 0 either way.
LRESULT CRoomWnd::OnMessage(UINT id, WPARAM wParam, LPARAM /*lParam*/) {
    switch (id) {
        case WM_ENTERROOM:
            OnEnterRoom(static_cast<int>(wParam));
            break;
        case WM_SHOWROOMLIST:
            OnShowRoomList(static_cast<int>(wParam));
            break;
        case WM_SHOWCLASSLIST:
            OnShowClassList();
            break;
        default:
            break;
    }
    return 0;
}

// Qt also sends hide events when a parent is hidden or the window is minimised. isHidden() is
// false then, so HideSeatPassword is called only after this widget itself was hidden.
void CRoomWnd::hideEvent(QHideEvent* event) {
    // The page itself was hidden (not only its window): the table password goes with it.
    if (isHidden() && m_owner != nullptr) m_owner->HideSeatPassword();
    CSkinWindow::hideEvent(event);
}
