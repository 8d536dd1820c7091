/*
 * Builds the view from its skin folder and routes three kinds of input: messages from the field,
 * button clicks, and show and hide events. A seat click reaches OnMessage as a SeatHit, is checked
 * against the table's status and the user's own stored record, and ends as a request or a refusal
 * through the owner. Hover messages show the tip or start its hiding. The child windows and the
 * button group exist only after BuildControls, so the handlers test their pointers before using
 * them.
 */
#include "room/TableWnd.h"

#include <QCursor>
#include <QPainter>

#include "room/PlayerCard.h"
#include "room/RoomSetDlg.h"
#include "room/RoomWnd2D.h"
#include "room/TableOwner.h"
#include "skin/PageDrawing.h"
#include "skin/PopupOwner.h"
#include "skin/SkinAssets.h"
#include "skin/TipDlg.h"
#include "util/Font.h"
#include "util/Image.h"
#include "util/SkinIni.h"

namespace {

// BuildControls and ReloadSkin both read this table, so a picture renamed here changes in both.
// The back button's picture comes from the common folder beside the view's own skin folder.
constexpr ButtonPlace kButtons[] = {
    {CTableWnd::kSetButton, "btn_set.png", 310, 10},
    {CTableWnd::kJoinButton, "btn_join.png", 390, 10},
    {CTableWnd::kBackButton, "..\\common\\btn_back.png", 470, 10},
};

// Left, top, right, bottom: 260 by 15 pixels, ending before the settings button at x 310.
constexpr Rect kTitleRect{35, 15, 295, 30};
constexpr char kTitleFont[] = "宋体,13,0";
constexpr char kTextFont[] = "宋体,12,0";
constexpr char kLinkFont[] = "宋体,12,0,1";
constexpr char kIndexFont[] = "宋体,13,0";
constexpr QPoint kFieldAt{15, 38};
constexpr QSize kFieldSize{541, 477};

constexpr char kPlaying[] = "您已在游戏中，请稍后再试";
constexpr char kTrusteeship[] = "您已托管，请稍后再试";
constexpr char kSeatTaken[] = "该座位已有人，请选择其他座位";
constexpr char kLockedSeatTaken[] = "该座位已有人，请选择其他座位！";
constexpr char kLeaveGame[] = "您正在游戏，确定离开？\n离开游戏可能承担较多损失";

constexpr int kTablePlaying = 2;

Room2DColours ReadFieldColours(const std::string& config) {
    Room2DColours c;
    c.background = IniReadColor("room2d", "bkgcolor", config);
    c.index = IniReadColor("room2d", "indexcolor", config);
    c.limit = IniReadColor("room2d", "limitcolor", config);
    c.name = IniReadColor("room2d", "textcolor", config);
    c.vip = IniReadColor("room2d", "vipcolor", config);
    c.outline = IniReadColor("room2d", "outlinecolor", config);
    c.shadow = IniReadColor("room2d", "shadowcolor", config);
    return c;
}

// The same three statuses for which BusyText has a text. A status added to one must go into the
// other, or seat clicks and the back button would disagree about whether the user is busy.
bool IsBusy(int status) { return status == 4 || status == 6 || status == 11; }

SkinVariant TableVariant() {
    SkinVariant variant = PageVariant();
    variant.trackLeave = true;  // the buttons lose their hover when the mouse leaves
    return variant;
}

}  // namespace

CTableWnd::CTableWnd(ITableOwner* owner, QWidget* parent)
    : CSkinWindow<QWidget>(TableVariant(), parent), m_owner(owner) {}

CTableWnd::~CTableWnd() = default;

// File names are appended to skinDir as it stands, so it must end with a separator.
void CTableWnd::BuildControls(const std::string& skinDir) {
    m_skinFolder = skinDir;
    LoadBackground(skinDir + "bkg_room.png");
    move(0, 0);
    m_btnGroup = MakeButtons(this, this, skinDir, kButtons);
    m_field = new CRoomWnd2D(this);
    m_field->SetOwner(this);
    // The field gets the parent folder for its pictures, but its colours come from this view's own
    // config.ini; ReloadSkin keeps the same split.
    m_field->BuildControls(skinDir + "..\\", kPlayerHeadCount,
                           ReadFieldColours(skinDir + "config.ini"), kTextFont, kIndexFont,
                           kTextFont);
    m_field->setGeometry(QRect(kFieldAt, kFieldSize));
    ReadColours(skinDir);
    m_setDlg = new CRoomSetDlg(m_owner, this);
    m_setDlg->BuildControls(skinDir);
    m_setDlg->hide();
    m_tip = new CTipDlg(this, this);
    m_tip->SetColours(IniReadColor("tip", "bkgcolor", skinDir + "config.ini"),
                      IniReadColor("tip", "shadowcolor", skinDir + "config.ini"));
    m_tip->SetFonts(GetFont(kTextFont), GetFont(kLinkFont));
    m_tip->hide();
}

void CTableWnd::ReadColours(const std::string& skinDir) {
    const std::string config = skinDir + "config.ini";
    m_titleColour = IniReadColor("tablewnd", "textcolor", config);
    m_tipTextColour = IniReadColor("tip", "textcolor", config);
}

// Parts that were never built are passed over. The new tip text colour takes effect with the next
// card, because ShowPlayerTip hands it to BuildPlayerCard each time.
void CTableWnd::ReloadSkin(const std::string& skinDir) {
    m_skinFolder = skinDir;
    ReloadIfLoaded(m_background, skinDir + "bkg_room.png");
    if (m_btnGroup) ReloadButtonImages(*m_btnGroup, skinDir, kButtons);
    if (m_field != nullptr) {
        m_field->ReloadSkin(skinDir + "..\\", ReadFieldColours(skinDir + "config.ini"));
    }
    ReadColours(skinDir);
    update();
}

void CTableWnd::SetTitle(const std::string& title) {
    m_title = title;
    update(kTitleRect.ToQRect());
}

void CTableWnd::OnPaintContent(QPainter& painter) {
    DrawTextPlain(painter, GetFont(kTitleFont), kTitleRect, TextFlagsFromDt(DT_LEFT | DT_TOP),
                  QString::fromStdString(m_title), m_titleColour);
}

// An empty result means the user is free to change seats. m_owner is used without a test, so
// callers check it first.
std::string CTableWnd::BusyText(int roomId) {
    const RoomPlayerInfo me = m_owner->GetRoomPlayer(roomId, m_owner->SelfId());
    switch (me.game.status) {
        case 4:
        case 6:
            return kPlaying;
        case 11:
            return kTrusteeship;
        default:
            return {};
    }
}

// Watching needs a table in play, and that is tested before the user's own status: a user with
// status 4 who clicks to watch at an idle table is told the seat is taken, not that he is playing.
// Sitting depends only on the user's status.
void CTableWnd::OnSeatClick(int action, int table, int seat) {
    if (m_owner == nullptr || m_field == nullptr) return;
    const int room = m_field->RoomId();
    const RoomTable* t = m_field->Field().Table(table);
    // A table the field does not know counts as not playing, so watching there is refused.
    const bool playing = t != nullptr && t->status == kTablePlaying;
    const std::string busy = BusyText(room);
    auto refuse = [&](const std::string& text) {
        m_owner->ShowMsgBox(MsgBoxCode::Notice, 1, MsgBoxButtons::Ok, text);
    };
    switch (action) {
        case kSeatWatch:
            if (!playing) {
                refuse(kSeatTaken);
            } else if (!busy.empty()) {
                refuse(busy);
            } else {
                m_owner->RequestChangeSeat(room, table, seat, true, false, {});
            }
            break;
        case kSeatSit:
            if (!busy.empty()) {
                refuse(busy);
            } else {
                m_owner->RequestChangeSeat(room, table, seat, false, false, {});
            }
            break;
        case kSeatWatchLocked:
            if (!playing) {
                refuse(kLockedSeatTaken);
            } else if (!busy.empty()) {
                refuse(busy);
            } else {
                // No request goes out from here for a locked table; the prompt receives the seat
                // and the watch flag instead.
                m_owner->ShowSeatPassword(room, table, seat, true);
            }
            break;
        case kSeatSitLocked:
            if (!busy.empty()) {
                refuse(busy);
            } else {
                m_owner->ShowSeatPassword(room, table, seat, false);
            }
            break;
        default:
            break;  // the user's own chair
    }
}

// The card opens at the cursor and flips to its other side, 10 pixels away, where it would come
// within 10 pixels of the view's right or bottom edge. With the right edge at 600, a card 150 wide
// and the cursor at 450, 600 exceeds 590, so the card starts at 290.
void CTableWnd::ShowPlayerTip(const RoomPlayerInfo& player, QPoint cursor) {
    if (m_tip == nullptr) return;
    const PlayerCard card = BuildPlayerCard(player, GetFont(kTextFont), m_tipTextColour);
    // An empty card leaves a tip that is already up as it was.
    if (card.IsEmpty()) return;
    const int w = card.Width();
    const int h = card.Height();
    // In screen coordinates, like the cursor. QRect::right() and bottom() name the last pixel
    // inside, hence the + 1 in the tests below.
    const QRect view(mapToGlobal(QPoint(0, 0)), size());
    QPoint at = cursor;
    if (at.x() + w > view.right() + 1 - 10) at.setX(cursor.x() - 10 - w);
    if (at.y() + h > view.bottom() + 1 - 10) at.setY(cursor.y() - 10 - h);
    m_tip->ClearItems();
    m_tip->AddImageItems(card.images);
    m_tip->AddTextItems(card.texts);
    m_tip->setGeometry(QRect(at, QSize(w, h)));
    m_tip->show();
    m_tip->update();
}

// lParam carries a pointer to a SeatHit or a RoomSeat according to the message. It is read during
// this call and not kept. For the tip, wParam 1 shows and 2 hides.
LRESULT CTableWnd::OnMessage(UINT id, WPARAM wParam, LPARAM lParam) {
    if (id == WM_ROOMSEATCLICK && lParam != 0) {
        const auto* hit = reinterpret_cast<const SeatHit*>(lParam);
        OnSeatClick(static_cast<int>(wParam), hit->table, hit->seat);
    } else if (id == WM_ROOMPLAYERTIP) {
        if (wParam == 1 && lParam != 0 && m_owner != nullptr && m_field != nullptr) {
            const auto* seat = reinterpret_cast<const RoomSeat*>(lParam);
            ShowPlayerTip(m_owner->GetRoomPlayer(m_field->RoomId(), seat->userId), QCursor::pos());
        } else if (wParam == 2 && m_tip != nullptr && m_tip->isVisible()) {
            m_tip->StartHideTimer(kTipHideMs);
        }
    }
    return 0;
}

void CTableWnd::OnBtnClick(int id) {
    if (m_owner == nullptr || m_field == nullptr) return;
    const int room = m_field->RoomId();
    switch (id) {
        case kSetButton:
            if (m_setDlg != nullptr) {
                PlacePopup(m_setDlg, this);
                m_setDlg->show();
            }
            break;
        case kJoinButton:
            m_owner->RequestQuickJoin(room);
            break;
        case kBackButton: {
            const std::optional<std::string> question = m_owner->LeaveConfirmText(room);
            // No value and an empty text differ: without a value nothing happens at all, while an
            // empty text means the game window has no question of its own. Then a user who is not
            // busy leaves at once and a busy one gets kLeaveGame. A text that is not empty is
            // asked whatever the status.
            if (!question) return;  // no game window
            const RoomPlayerInfo me = m_owner->GetRoomPlayer(room, m_owner->SelfId());
            if (question->empty() && !IsBusy(me.game.status)) {
                m_owner->PostLeaveRoom(room, 3);
            } else {
                m_owner->ShowMsgBox(MsgBoxCode::LeaveTable, 0, MsgBoxButtons::OkCancel,
                                    question->empty() ? kLeaveGame : *question, room);
            }
            break;
        }
        default:
            break;
    }
}

void CTableWnd::UpdateRoomButtons() {
    if (m_field == nullptr || m_owner == nullptr || !m_btnGroup) return;
    const bool tables = m_field->Mode() == CRoomField::kRoomTypeTable;
    m_btnGroup->ShowButton(kSetButton, tables);
    m_btnGroup->ShowButton(kJoinButton, tables);
    update();
}

void CTableWnd::showEvent(QShowEvent* event) {
    CSkinWindow::showEvent(event);
    // Run at each show, so a room set while the view was hidden gets the right buttons.
    UpdateRoomButtons();
}

void CTableWnd::hideEvent(QHideEvent* event) {
    CSkinWindow::hideEvent(event);
    // The prompt belongs to the main window, so hiding this view would not take it away.
    if (m_owner != nullptr) m_owner->HideSeatPassword();
}
