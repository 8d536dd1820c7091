// CGameDlg: the phrase list, the player list's notices, the player card, the props menu and
// the use of a prop.
#include <QCursor>

#include "room/BtnDlg.h"
#include "room/CartoonListDlg.h"
#include "room/GameChatDlg.h"
#include "room/GameChatRules.h"
#include "room/GameDlg.h"
#include "room/GameDlgOwner.h"
#include "room/InputDlg.h"
#include "room/PlayerCard.h"
#include "skin/MenuDlg.h"
#include "skin/PlayerListWnd.h"
#include "skin/TipDlg.h"
#include "util/Font.h"

namespace {
constexpr char kTipFont[] = "宋体,12,0";
constexpr COLORREF kCardColour = 0x5289A0;
// The phrase list and the player card share one tip window, and the link kind tells them apart: 3
// here, 1 for the card.
constexpr int kPhraseLinkKind = 3;
// Must stay equal to the kick case in OnPlayerMenu.
constexpr int kKickCommand = 5;
constexpr int kTipHideTimerMs = 500;
}  // namespace

void CGameDlg::ShowPhraseList(int x, int y) {
    if (!m_tip || m_phrases.empty()) return;
    const std::vector<TipTextItem> items = PhraseTipItems(m_phrases, GetFont(kTipFont));
    // The tip may still hold a player card, so its items are cleared and the link kind set again
    // before the phrases go in.
    m_tip->ClearItems();
    m_tip->SetLinkKind(kPhraseLinkKind);
    m_tip->AddTextItems(items);
    m_tip->setGeometry(TipAboveLeft(items, x, y).ToQRect());
    m_tip->show();
    m_tip->update();
}

void CGameDlg::OnPlayerListNotify(int64_t key, int code) {
    const RoomPlayerInfo player = m_owner.GetRoomPlayer(m_roomId, key);
    const bool cards = m_roomtype != ROOMTYPE_MATCH;
    switch (code) {
        case CPlayerListWnd::NOTIFY_RCLICK: {
            // The kick menu opens only in table rooms, on another player, and for a user whose VIP
            // level is not 0; an expired level also counts as 0.
            if (m_roomtype != ROOMTYPE_TABLE || !m_playerMenu || key == m_owner.UserId() ||
                m_owner.UserVipLevel() == 0) {
                return;
            }
            // The menu takes the 64-bit id as two halves, low first: 0x100000002 is passed as 2
            // and 1.
            const QSize size =
                m_playerMenu->SetItems(static_cast<int>(key), static_cast<int>(key >> 32),
                                       {MenuItem{nullptr, "踢出桌子", kKickCommand}});
            const QPoint cursor = QCursor::pos();
            // The menu's lower right corner sits 2 pixels up and left of the cursor. For a cursor
            // at (500, 400) and a 100 by 30 menu, the origin is (398, 368).
            m_playerMenu->setGeometry(cursor.x() - 2 - size.width(), cursor.y() - 2 - size.height(),
                                      size.width(), size.height());
            m_playerMenu->show();
            break;
        }
        case CPlayerListWnd::NOTIFY_DBLCLICK:
            if (m_inputLine) m_inputLine->InsertText(player.nickname.Str());
            break;
        case CPlayerListWnd::NOTIFY_HOVER:
        case CPlayerListWnd::NOTIFY_ENTER:
            if (!cards || (m_playerMenu && m_playerMenu->isVisible())) return;
            // Entering a row only refreshes a tip that is already visible; opening one takes a
            // hover.
            if (code == CPlayerListWnd::NOTIFY_ENTER && !(m_tip && m_tip->isVisible())) return;
            ShowPlayerTip(player);
            break;
        case CPlayerListWnd::NOTIFY_LEAVE:
            // The delay keeps the tip visible for a moment, so moving on to another row can
            // refresh it through NOTIFY_ENTER instead of waiting for a new hover.
            if (cards && m_tip && m_tip->isVisible()) m_tip->StartHideTimer(kTipHideTimerMs);
            break;
        default:
            break;
    }
}

void CGameDlg::ShowPlayerTip(const RoomPlayerInfo& player) {
    if (!m_tip || !m_chatPane) return;
    const PlayerCard card = BuildPlayerCard(player, GetFont(kTipFont), kCardColour);
    const QRect pane = m_chatPane->frameGeometry();
    m_tip->ClearItems();
    m_tip->SetLinkKind(1);
    m_tip->AddImageItems(card.images);
    m_tip->AddTextItems(card.texts);
    // The card's right edge touches the pane's left edge.
    m_tip->setGeometry(pane.left() - card.Width(), pane.top() + 25, card.Width(), card.Height());
    m_tip->show();
    m_tip->update();
}

void CGameDlg::ShowPropMenu(int64_t targetUserId, int32_t /*unused*/) {
    if (!m_propsList) return;
    std::vector<CartoonItem> items;
    // The bag is asked again at each opening, so the menu follows the current item counts.
    for (const PropMenuItem& item :
         PropMenuItems([this](int id) { return m_owner.PropCount(id); })) {
        items.push_back(CartoonItem{item.id, nullptr, item.label});
    }
    const QSize size = m_propsList->SetItems(static_cast<int>(targetUserId),
                                             static_cast<int>(targetUserId >> 32), items);
    const QRect window = frameGeometry();
    const QPoint at =
        PlaceNearCursor(QCursor::pos(), size.width(), size.height(),
                        Rect{window.left(), window.top(), window.left() + window.width(),
                             window.top() + window.height()});
    m_propsList->setGeometry(QRect(at, size));
    m_propsList->show();
}

void CGameDlg::OnUseProp(int64_t target, int propId) {
    // PropTarget decides whom the request names, since the chosen player is not necessarily the
    // target sent; 0 stands for nobody.
    m_owner.RequestRoomUseProp(m_roomId, propId, PropTarget(propId, target));
}
