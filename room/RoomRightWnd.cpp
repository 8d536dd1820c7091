/*
 * Builds a skinned side panel from one folder of pictures and colours, and turns clicks, hovers
 * and list notices into calls on m_owner. BuildControls has to run first: it creates the buttons,
 * card, list and chat view, and until then the row and chat methods do nothing. List events arrive
 * as a window message in OnMessage and pass to OnPlayerListNotify, which looks the player up under
 * m_roomId, so the room must be set before its rows are used. ReloadSkin gives the existing
 * controls new pictures and colours instead of creating them again.
 */
#include "room/RoomRightWnd.h"

#include <QCursor>
#include <QKeyEvent>
#include <QScrollBar>

#include "room/InputDlg.h"
#include "room/PlayerCard.h"
#include "skin/IBtnGroup.h"
#include "skin/MenuDlg.h"
#include "skin/PageDrawing.h"
#include "skin/PlayerListWnd.h"
#include "skin/RichEditCtrlEx.h"
#include "skin/SkinAssets.h"
#include "skin/SkinScrollBar.h"
#include "skin/TextTipDlg.h"
#include "skin/TipDlg.h"
#include "util/Font.h"
#include "util/SkinIni.h"

namespace {

SkinVariant PanelVariant() {
    SkinVariant variant = PageVariant();
    variant.trackLeave = true;  // the buttons' hover and their text tips
    return variant;
}

// BuildControls and ReloadSkin both pass this table, so the buttons created and the pictures
// reloaded later keep the same ids and file names.
constexpr ButtonPlace kButtons[] = {
    {CRoomRightWnd::kBigHorn, "btn_bighorn.png", 18, 466},
    {CRoomRightWnd::kSmallHorn, "btn_smallhorn.png", 68, 466},
    {CRoomRightWnd::kFaces, "btn_face.png", 116, 466},
    {CRoomRightWnd::kClear, "btn_clear.png", 162, 466},
};

constexpr char kCardFont[] = "宋体,12,0";
constexpr char kCardLinkFont[] = "宋体,12,0,1";
constexpr char kListFont[] = "宋体,13,0";
// Thirteen widths that add up to 697 pixels, against a list 195 pixels wide, so the columns do not
// fit side by side without scrolling.
constexpr char kColumnWidths[] = "15,22,81,81,81,51,81,41,41,41,41,41,80";
// The list ends at y 263 (23 + 240), the chat view covers 269 to 461, and the buttons start at
// 466. A change to one height has to keep these bands apart.
constexpr QRect kListRect(12, 23, 195, 240);
constexpr QRect kChatRect(12, 269, 195, 192);
constexpr int kInviteCommand = 6;
constexpr int kKickCommand = 5;
constexpr int kBigHornItem = 21;
constexpr int kSmallHornItem = 22;

}  // namespace

CRoomRightWnd::CRoomRightWnd(IRoomRightOwner* owner, QWidget* parent)
    : CSkinWindow<QWidget>(PanelVariant(), parent), m_owner(owner) {
    SetHoverInterval(kTipHoverMs);
}

// The chat view was given a raw pointer to m_scrollImage, so the scroll bar is detached here,
// while both objects still exist, before the members are destroyed.
CRoomRightWnd::~CRoomRightWnd() {
    if (m_chatView) DetachSkinScrollBar(m_chatView.get());
}

// m_skinFolder is set first because ApplyListSkin builds its picture paths from it. The card must
// exist before ReadCardColours, which otherwise skips the card's own colours.
void CRoomRightWnd::BuildControls(const std::string& skinDir) {
    m_skinFolder = skinDir;
    const std::string ini = skinDir + "config.ini";
    if (LoadBackground(skinDir + "bkg.png")) move(0, 0);
    m_scrollImage = SkinLoadImage(skinDir + "..\\common\\scroll.bmp");
    m_btnGroup = MakeButtons(this, this, skinDir, kButtons);

    m_card = std::make_unique<CTipDlg>(this, this);
    m_card->SetFonts(GetFont(kCardFont), GetFont(kCardLinkFont));
    ReadCardColours(ini);

    m_playerList = std::make_unique<CPlayerListWnd>(this, this);
    m_playerList->setObjectName(QString::number(kListId));
    m_playerList->setGeometry(kListRect);
    ApplyListSkin(ini, true);
    m_playerList->show();
    m_playerList->installEventFilter(this);

    m_chatView = std::make_unique<CRichEditCtrlEx>();
    m_chatView->CreateControl(this, kChatViewId, ES_READONLY);
    m_chatView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chatView->SetFacePath(skinDir + "..\\gif\\", IniReadColor("richedit", "bkgcolor", ini));
    m_chatView->setGeometry(kChatRect);
    QScrollBar* bar = m_chatView->verticalScrollBar();
    bar->setValue(bar->maximum());
    AttachSkinScrollBar(m_chatView.get(), m_scrollImage.get());
    m_chatView->show();
    m_chatView->installEventFilter(this);
}

// Works before BuildControls too, because each control is tested before it is touched.
void CRoomRightWnd::ReloadSkin(const std::string& skinDir) {
    m_skinFolder = skinDir;
    const std::string ini = skinDir + "config.ini";
    m_background.Load(skinDir + "bkg.png");
    // Assigning m_scrollImage destroys the old image. The view has to let go of it before that and
    // is attached to the new one afterwards; in another order it would be left with a dangling
    // pointer.
    if (m_chatView) DetachSkinScrollBar(m_chatView.get());
    m_scrollImage = SkinLoadImage(skinDir + "..\\common\\scroll.bmp");
    if (m_chatView) {
        AttachSkinScrollBar(m_chatView.get(), m_scrollImage.get());
        m_chatView->SetFacePath(skinDir + "..\\gif\\", IniReadColor("richedit", "bkgcolor", ini));
    }
    if (m_btnGroup) ReloadButtonImages(*m_btnGroup, skinDir, kButtons);
    ReadCardColours(ini);
    ApplyListSkin(ini, false);
    update();
}

// The text colour is kept in a member because it goes into the card's items when they are built. A
// card already on screen therefore keeps its old text colour until ShowPlayerCard runs again.
void CRoomRightWnd::ReadCardColours(const std::string& ini) {
    if (m_card) {
        m_card->SetColours(IniReadColor("tip", "bkgcolor", ini),
                           IniReadColor("tip", "shadowcolor", ini));
    }
    m_cardTextColour = IniReadColor("tip", "textcolor", ini);
}

// first selects Init for the newly created list; later skin changes go through SetSkin. Both get
// the full skin record, so a field added here reaches both paths.
void CRoomRightWnd::ApplyListSkin(const std::string& ini, bool first) {
    if (!m_playerList) return;
    PlayerListSkin skin;
    skin.normalBkg = IniReadColor("playerlist", "bkgcolor", ini);
    skin.hoverBkg = IniReadColor("playerlist", "onbkgcolor", ini);
    skin.selectedBkg = IniReadColor("playerlist", "optcolor", ini);
    skin.textColor = IniReadColor("playerlist", "textcolor", ini);
    skin.vipTextColor = IniReadColor("playerlist", "viptextcolor", ini);
    skin.font = GetFont(kListFont);
    skin.columnWidths = kColumnWidths;
    skin.titleImage = m_skinFolder + "title.png";
    skin.statusImage = m_skinFolder + "..\\common\\icon.png";
    skin.statusFrames = 6;
    skin.vipImage = m_skinFolder + "..\\common\\vip.png";
    skin.vipFrames = 3;
    skin.scrollImage = m_skinFolder + "..\\common\\scrollbar.png";
    skin.rowHeight = 20;
    if (first) {
        m_playerList->Init(skin);
    } else {
        m_playerList->SetSkin(skin);
    }
}

const char* CRoomRightWnd::ButtonTip(int id) {
    switch (id) {
        case kBigHorn:
            return "大喇叭";
        case kSmallHorn:
            return "小喇叭";
        case kFaces:
            return "表情";
        case kClear:
            return "清屏";
        default:
            return "";
    }
}

void CRoomRightWnd::OnBtnClick(int id) {
    switch (id) {
        case kBigHorn:
            if (m_owner) m_owner->OpenSpeaker(3, kBigHornItem);
            break;
        case kSmallHorn:
            if (m_owner) m_owner->OpenSpeaker(4, kSmallHornItem);
            break;
        case kFaces: {
            QWidget* picker = m_owner ? m_owner->FacePicker() : nullptr;
            if (picker == nullptr) break;
            const QPoint topLeft = mapToGlobal(QPoint(0, 0));
            // The picker's right edge meets the panel's left edge, and its bottom ends 40 pixels
            // above the panel's bottom. With the panel at (800, 100) and 500 high, a 300 by 200
            // picker goes to (500, 360). It is moved on every click, also on the one that hides
            // it.
            picker->move(topLeft.x() - picker->width(),
                         topLeft.y() + height() - 40 - picker->height());
            picker->setVisible(!picker->isVisible());
            break;
        }
        case kClear:
            ClearChat();
            break;
        default:
            break;
    }
}

// wParam carries an address, not the id itself. The id is copied out during the call, so the
// sender's variable must live until this returns.
LRESULT CRoomRightWnd::OnMessage(UINT id, WPARAM wParam, LPARAM lParam) {
    if (id == WM_PLAYERLISTNOTIFY && wParam != 0) {
        OnPlayerListNotify(*reinterpret_cast<const int64_t*>(wParam), static_cast<int>(lParam));
    }
    return 0;
}

void CRoomRightWnd::OnPlayerListNotify(int64_t key, int code) {
    if (m_owner == nullptr) return;
    const RoomPlayerInfo player = m_owner->GetRoomPlayer(m_roomId, key);
    CMenuDlg* menu = m_owner->PlayerMenu();
    const bool menuShown = menu != nullptr && menu->isVisible();
    switch (code) {
        case CPlayerListWnd::NOTIFY_RCLICK: {
            if (menu == nullptr) return;
            const int64_t self = m_owner->UserId();
            const RoomPlayerInfo own = m_owner->GetRoomPlayer(m_roomId, self);
            // No menu for the user's own row, nor while his own record has a negative table index,
            // since there is then no table to invite to or kick from.
            if (key == self || own.game.tableIndex < 0) return;
            std::vector<MenuItem> items = {MenuItem{nullptr, "邀请游戏", kInviteCommand}};
            // Kicking is offered when both records show the same table and the user's VIP is
            // active; otherwise the menu holds the invitation alone.
            if (own.game.tableIndex == player.game.tableIndex && m_owner->IsVipActive()) {
                items.push_back(MenuItem{nullptr, "踢出桌子", kKickCommand});
            }
            // The 64-bit id travels as two ints, low half first: 4294967301 becomes 5 and 1. A low
            // half with its top bit set arrives negative, so it must be widened as unsigned when
            // the id is put together again.
            const QSize size =
                menu->SetItems(static_cast<int>(key), static_cast<int>(key >> 32), items);
            const QPoint cursor = QCursor::pos();
            // The menu opens to the left of the pointer. With the cursor at x 900 and a menu 100
            // wide, its left edge is 798.
            menu->setGeometry(cursor.x() - 2 - size.width(), cursor.y(), size.width(),
                              size.height());
            menu->show();
            break;
        }
        case CPlayerListWnd::NOTIFY_DBLCLICK: {
            CInputDlg* line = m_owner->ChatLine();
            // isHidden tests the line's own hidden flag, so a line inside a hidden parent still
            // takes the nickname.
            if (line != nullptr && !line->isHidden()) line->InsertText(player.nickname.Str());
            break;
        }
        case CPlayerListWnd::NOTIFY_HOVER:
            if (!menuShown) ShowPlayerCard(player);
            break;
        case CPlayerListWnd::NOTIFY_ENTER:
            // Entering a row changes a card that is already showing but does not open one; opening
            // takes the hover notice. An open player menu blocks both.
            if (!menuShown && m_card && m_card->isVisible()) ShowPlayerCard(player);
            break;
        case CPlayerListWnd::NOTIFY_LEAVE:
            if (m_card && m_card->isVisible()) m_card->StartHideTimer(kCardHideMs);
            break;
        default:
            break;
    }
}

void CRoomRightWnd::ShowPlayerCard(RoomPlayerInfo player) {
    if (!m_card || !m_playerList) return;
    const PlayerCard card = BuildPlayerCard(player, GetFont(kCardFont), m_cardTextColour);
    // The card object is reused for every player, so the former items must go before new ones are
    // added.
    m_card->ClearItems();
    m_card->SetLinkKind(1);
    m_card->AddImageItems(card.images);
    m_card->AddTextItems(card.texts);
    const QPoint list = m_playerList->mapToGlobal(QPoint(0, 0));
    // The card's right edge touches the list's left edge, 25 pixels below the list's top. For a
    // list at (812, 123) and a card 200 wide, that is (612, 148).
    m_card->setGeometry(list.x() - card.Width(), list.y() + 25, card.Width(), card.Height());
    m_card->show();
    m_card->update();
}

// The id is not stored in the panel: a call made before BuildControls is lost and has to be
// repeated.
void CRoomRightWnd::SetOwnId(int64_t userId) {
    if (m_playerList) m_playerList->SetPinnedKey(userId);
}

void CRoomRightWnd::SetPlayerRow(int64_t userId, const std::vector<std::string>& texts) {
    if (m_playerList) m_playerList->SetItem(userId, 0, true, texts);
}

void CRoomRightWnd::RemovePlayerRow(int64_t userId) {
    if (m_playerList) m_playerList->RemoveItem(userId);
}

void CRoomRightWnd::ClearPlayers() {
    if (m_playerList) m_playerList->Clear();
}

void CRoomRightWnd::RepaintPlayers() {
    if (m_playerList) m_playerList->update();
}

void CRoomRightWnd::AppendChat(const std::string& text, COLORREF colour) {
    if (m_chatView) m_chatView->AppendText(text, colour);
}

void CRoomRightWnd::ClearChat() {
    if (m_chatView) m_chatView->Clear();
}

void CRoomRightWnd::OnMouseMove(int x, int y) {
    CSkinWindow<QWidget>::OnMouseMove(x, y);  // the buttons, leave tracking, the hover wait
    if (m_btnGroup && m_btnGroup->HitTest(x, y) == 0) HideTextTip();
}

void CRoomRightWnd::OnMouseHover(int x, int y) {
    const int id = m_btnGroup ? m_btnGroup->HitTest(x, y) : 0;
    // The second test keeps a tip that is already up from being shown again for the same button.
    // m_lastTipButton is not cleared when the tip hides, so the visibility check is what lets the
    // tip come back on a later hover.
    if (id == 0 || (id == m_lastTipButton && IsTextTipVisible())) return;
    m_lastTipButton = id;
    ShowTextTip(ButtonTip(id), this, x, y);
}

void CRoomRightWnd::OnMouseLeave() {
    CSkinWindow<QWidget>::OnMouseLeave();
    HideTextTip();
}

// Qt offers an ignored key to the parent widget; accepting it keeps keys typed on the panel away
// from the main window.
void CRoomRightWnd::keyPressEvent(QKeyEvent* event) { event->accept(); }

// BuildControls installs this filter on the list and the chat view. Returning true drops the key
// press before the control sees it; other events go on to the base class.
bool CRoomRightWnd::eventFilter(QObject* watched, QEvent* event) {
    // Keys meant for the panel's children stop here too.
    if (event->type() == QEvent::KeyPress) return true;
    return CSkinWindow<QWidget>::eventFilter(watched, event);
}
