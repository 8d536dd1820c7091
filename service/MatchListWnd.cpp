/*
 * Shows the matches of one item as a scrolling band of rows, with details, a banner and one action
 * button for the selected match. SetGame picks the item and empties the rows, LoadMatches refills
 * them from the owner, and RefreshStatus renews their changing fields in place. LayoutRows turns
 * rows, selection and scroll offset into m_layout, then places scroll bar, big button and banner
 * from it; hit tests and painting read that same layout. Clicks only post requests to the owner
 * and leave the match records alone.
 */
#include "service/MatchListWnd.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "service/DownFile.h"
#include "service/MatchListOwner.h"
#include "skin/BtnGoup.h"
#include "skin/PageDrawing.h"
#include "skin/PicWnd.h"
#include "skin/ScrollWnd.h"
#include "util/Font.h"
#include "util/Image.h"
#include "util/SkinIni.h"
#include "util/StringUtil.h"

namespace {

// Indexes both kRowPictures and m_rowButtons, so the order here must match the file names below.
enum RowPicture { kReady, kSign, kOut, kStart, kEnd };
constexpr const char* kRowPictures[] = {"btn_smlready.png", "btn_smlsign.png", "btn_smlout.png",
                                        "btn_smlstart.png", "btn_smlend.png"};
// Frames lie side by side in a strip, so a strip 240 wide gives buttons 60 wide. Painting uses
// frames 0 to 2.
constexpr int kRowFrames = 4;

// The big buttons stand at 0, 0 only until PlaceBigButtons gives them their place in the detail
// box.
constexpr ButtonPlace kButtons[] = {
    {MATCHBTN_BACK, "..\\common\\btn_back.png", 470, 15, true},
    {MATCHBTN_RULE, "btn_matchrule.png", 390, 15, true},
    {MATCHBTN_SIGN, "btn_bigsign.png", 0, 0, false},
    {MATCHBTN_OUT, "btn_bigout.png", 0, 0, false},
    {MATCHBTN_START, "btn_bigstart.png", 0, 0, false},
    {MATCHBTN_READY, "btn_bigready.png", 0, 0, false},
    {MATCHBTN_END, "btn_bigend.png", 0, 0, false},
};
// Buttons that share one spot in the details. PlaceBigButtons walks this list to hide those that
// don't apply, so a button left out would stay as it last was.
constexpr int kBigButtons[] = {MATCHBTN_READY, MATCHBTN_OUT, MATCHBTN_SIGN, MATCHBTN_START,
                               MATCHBTN_END};

constexpr const char* kTitleFont = "宋体,15,1";
constexpr const char* kTextFont = "宋体,13,0";
constexpr Rect kTitleRect{115, 20, 365, 40};
constexpr int kLeft = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
constexpr int kCentred = Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine;
constexpr const char* kScrollImage = "..\\common\\scrollbar.png";

// Right and bottom edges are outside: with rows at 60 to 95 and 95 to 130, y = 95 hits the second
// row alone.
bool Inside(const Rect& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace

CMatchListWnd::CMatchListWnd(IMatchListOwner* owner, QWidget* parent)
    : CSkinWindow<QWidget>(PageVariant(), parent),
      m_owner(owner),
      m_now([] { return std::time(nullptr); }) {}

CMatchListWnd::~CMatchListWnd() = default;

void CMatchListWnd::BuildControls(const std::string& skinDir, int rowHeight) {
    // Stored first, because LoadPictures, BannerFolder and ReadColours build their paths from it.
    m_skinFolder = skinDir;
    if (LoadBackground(skinDir + "bkg_match.png")) move(0, 0);
    m_rowHeight = rowHeight;
    LoadPictures();
    auto group = std::make_unique<CBtnGoup>();
    group->Init(this, this, RGB(255, 255, 255), false);
    AddButtons(*group, skinDir, kButtons);
    m_btnGroup = std::move(group);
    m_banner = new CPicWnd(this);
    // A provisional size; LayoutRows fits the banner into its frame before showing it.
    m_banner->setGeometry(0, 0, 100, 100);
    m_banner->hide();
    m_banner->Init(BannerFolder(), BannerColour());
    // One row to a wheel notch or an arrow click.
    m_scroll = new CScrollWnd(this);
    m_scroll->setObjectName(QString::number(kScrollId));
    m_scroll->Init(skinDir + kScrollImage, CScrollWnd::VERTICAL, rowHeight);
    // Lets eventFilter see the pointer enter the bar.
    m_scroll->installEventFilter(this);
    ReadColours();
    update();
}

void CMatchListWnd::ReloadSkin(const std::string& skinDir) {
    m_skinFolder = skinDir;
    m_background.Load(skinDir + "bkg_match.png");
    LoadPictures();
    if (m_btnGroup) ReloadButtonImages(*m_btnGroup, skinDir, kButtons);
    if (m_banner != nullptr) m_banner->SetSkin(BannerFolder(), BannerColour());
    if (m_scroll != nullptr) m_scroll->SetImage(skinDir + kScrollImage);
    PlaceScrollBar();  // the thumb for the new arrows
    ReadColours();
    update();
}

// One index serves both arrays, so m_rowButtons must not have more entries than kRowPictures.
void CMatchListWnd::LoadPictures() {
    for (size_t i = 0; i < m_rowButtons.size(); ++i) {
        m_rowButtons[i].Load(m_skinFolder + kRowPictures[i]);
    }
}

void CMatchListWnd::DropPictures() {
    CSkinWindow<QWidget>::DropPictures();
    for (CDeferredImage& strip : m_rowButtons) strip.Drop();
}

int CMatchListWnd::DecodedRowStrips() const {
    int decoded = 0;
    for (const CDeferredImage& strip : m_rowButtons) decoded += strip.IsDecoded() ? 1 : 0;
    return decoded;
}

void CMatchListWnd::ReadColours() {
    const std::string ini = m_skinFolder + "config.ini";
    m_skin.nameColor = IniReadColor("matchwnd", "namecolor", ini);
    m_skin.rowColor = IniReadColor("matchwnd", "listbkgcolor", ini);
    m_skin.rowColorAlt = IniReadColor("matchwnd", "listbkgcolor_a", ini);
    m_skin.rowColorOn = IniReadColor("matchwnd", "listbkgcolor_on", ini);
    m_skin.textColor = IniReadColor("matchwnd", "listtextcolor", ini);
    m_skin.textColorAlt = IniReadColor("matchwnd", "listtextcolor_a", ini);
    m_skin.infoColor = IniReadColor("matchwnd", "infotextcolor", ini);
    m_skin.borderColor = IniReadColor("matchwnd", "bordercolor", ini);
}

// Steps from the page's folder to its sibling: "skin\lobby\" gives "skin\lobby\..\match\". The
// skin folder must therefore end in a separator.
std::string CMatchListWnd::BannerFolder() const { return m_skinFolder + "..\\match\\"; }

// Comes from the config.ini of the banner folder, not from the page's own, which ReadColours
// reads.
COLORREF CMatchListWnd::BannerColour() const {
    return IniReadColor("config", "bkgcolor", BannerFolder() + "config.ini");
}

// The banner is dealt with only when the item changes, but the rows are cleared on every call, so
// the list stays empty until LoadMatches follows. m_selected is kept for LoadMatches to settle
// against the new ids.
void CMatchListWnd::SetGame(int itemId) {
    if (itemId != m_itemId) {
        const std::string folder = BannerFolder();
        const std::string name = BannerFileName(itemId);
        if (m_owner != nullptr && BannerMissing(folder, itemId)) {
            m_owner->AddDownTask(
                DownFileTask(0, m_owner->MatchBannerLink() + name, folder, name, itemId));
        }
        // Called even when the download was only just queued; OnBannerStored loads the picture
        // again once the file is there.
        if (m_banner != nullptr) m_banner->LoadPicture(itemId);
    }
    m_itemId = itemId;
    m_rows.clear();
    // Nothing left to scroll; the item's rows start at the top.
    m_layout.offset = 0;
    m_layout.contentHeight = 0;
    PlaceScrollBar();
    update();
}

void CMatchListWnd::LoadMatches() {
    m_rows.clear();
    if (m_owner == nullptr) {
        update();
        return;
    }
    const std::vector<int32_t> ids = m_owner->GetMatchList(m_itemId);
    // Rows keep the order of the ids. An id without a stored record still yields a row, made from
    // the empty record.
    for (int32_t id : ids) m_rows.push_back(MakeMatchListItem(m_owner->GetRoomInfo(id)));
    m_selected = SelectionAfterLoad(m_selected, ids);
    // Passing the present offset on keeps a reload from jumping to the top; after SetGame it is 0.
    LayoutRows(m_layout.offset);
    update();
}

// Renews only the fields that change while a match is listed. Rows are neither added, removed nor
// moved, so scroll position, selection and hover survive; a changed set of matches needs
// LoadMatches.
void CMatchListWnd::RefreshStatus() {
    for (MatchListItem& item : m_rows) {
        const RoomInfo room = m_owner != nullptr ? m_owner->GetRoomInfo(item.roomId) : RoomInfo{};
        item.signups = room.signups;
        item.signedUp = room.bsignup;
        item.status = room.status;
        item.startTime = room.starttime;
    }
    if (const MatchListItem* selected = SelectedRow()) {
        // Status and sign-up choose the big button, so it is worked out anew before
        // PlaceBigButtons reads it from the layout.
        m_layout.bigButton = BigButtonFor(selected->status, selected->signedUp);
        PlaceBigButtons(selected);
    }
    // Around the banner only: the picture itself is not repainted.
    const Rect frame = m_layout.bannerFrame;
    update(QRect(0, 0, width(), frame.top));
    update(QRect(0, frame.bottom, width(), height() - frame.bottom));
}

// A download may finish after the user has moved to another item; its picture is then left on disk
// and not shown.
void CMatchListWnd::OnBannerStored(int itemId) {
    if (itemId == m_itemId && m_banner != nullptr) m_banner->LoadPicture(itemId);
}

void CMatchListWnd::OnBtnClick(int id) {
    switch (id) {
        case MATCHBTN_BACK:
            if (m_owner != nullptr) m_owner->PostRoomInfo();
            break;
        case MATCHBTN_RULE:
            // The opener takes http and https only.
            if (m_owner != nullptr) {
                m_owner->OpenWebLink(m_owner->GetRoomInfo(m_itemId).matchdetailedlink);
            }
            break;
        case MATCHBTN_SIGN:
        case MATCHBTN_OUT:
            // One message for both: the stored sign-up decides which request goes.
            if (m_owner != nullptr && m_selected != 0 && !m_secondPress) {
                m_owner->PostLeaveRoom(m_selected, 4);
            }
            break;
        // The ready, start and end buttons land here: they show a state and send nothing.
        default:
            break;
    }
}

// Null when the layout has no selection or no row carries the selected id, as after SetGame has
// emptied the rows. The pointer goes into m_rows, so it must not be kept across a reload.
const MatchListItem* CMatchListWnd::SelectedRow() const {
    if (!m_layout.selected) return nullptr;
    for (const MatchListItem& item : m_rows) {
        if (item.roomId == m_selected) return &item;
    }
    return nullptr;
}

LRESULT CMatchListWnd::OnMessage(UINT id, WPARAM wParam, LPARAM lParam) {
    if (id != WM_SKINSCROLL || wParam != CScrollWnd::VERTICAL) return 0;
    LayoutRows(static_cast<int>(lParam));
    // The rows have moved under a pointer that may be still, and no mouse move follows, so the
    // hover is worked out from the last known position.
    if (m_mouseIn) TrackRows(m_mouse.x(), m_mouse.y());
    update(m_layout.rowBand.ToQRect());
    return 0;
}

void CMatchListWnd::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    // Only the sign of the delta counts: 120 and 15 both scroll by a single step.
    if (m_scroll != nullptr && delta != 0) m_scroll->Scroll(delta > 0 ? 0 : 1, 1);
    event->accept();
}

// Every change of rows, selection or offset has to come through here, since the rows' rectangles,
// the bar, the big buttons and the banner must all follow from one layout.
void CMatchListWnd::LayoutRows(int offset) {
    // Measured from the background picture, not the widget; without a picture the layout gets a
    // page of size zero.
    const int w = m_background ? m_background.width() : 0;
    const int h = m_background ? m_background.height() : 0;
    // The sign strip gives the button size for all rows, so the five strips are expected to share
    // its dimensions.
    const CDeferredImage& sign = m_rowButtons[kSign];
    const int fw = sign ? sign.width() / kRowFrames : 0;
    const int fh = sign ? sign.height() : 0;
    // The scope operator is needed: inside the class the plain name means this method, not the
    // free function.
    m_layout = ::LayoutRows(m_rows, m_selected, w, h, fw, fh, m_rowHeight, offset);
    PlaceScrollBar();
    // Looked up only now, because SelectedRow depends on the layout just assigned.
    const MatchListItem* selected = SelectedRow();
    PlaceBigButtons(selected);
    if (m_banner == nullptr) return;
    if (selected != nullptr && m_layout.bannerShown) {
        const Rect& f = m_layout.bannerFrame;
        // Inset by two pixels on each side, leaving the border drawn by paintEvent visible: a
        // frame from 100 to 400 gives a banner at 102, 296 wide.
        m_banner->setGeometry(f.left + 2, f.top + 2, f.Width() - 4, f.Height() - 4);
        m_banner->show();
    } else {
        m_banner->hide();
    }
}

// Relies on m_layout.bigButton and detailBox being up to date. At most one big button ends up
// visible, and none without a selection.
void CMatchListWnd::PlaceBigButtons(const MatchListItem* selected) {
    if (!m_btnGroup) return;
    if (selected == nullptr) {
        for (int id : kBigButtons) m_btnGroup->ShowButton(id, false);
        return;
    }
    // A detail box with its right edge at 600 and top at 400 puts the button at 415, 410.
    const int x = m_layout.detailBox.right - 185;
    const int y = m_layout.detailBox.top + 10;
    for (int id : kBigButtons) m_btnGroup->ShowButtonAt(id, id == m_layout.bigButton, x, y);
}

// Sign-up matters only in status 1, where a signed-up match offers the way out. A status outside 0
// to 3 has no picture.
const QImage* CMatchListWnd::RowButtonImage(const MatchListItem& item) const {
    switch (item.status) {
        case 0:
            return m_rowButtons[kReady].get();
        case 1:
            return m_rowButtons[item.signedUp ? kOut : kSign].get();
        case 2:
            return m_rowButtons[kStart].get();
        case 3:
            return m_rowButtons[kEnd].get();
        default:
            return nullptr;
    }
}

// States: 0 is idle, 1 pointer on the row, 2 pointer on its button, 3 button pressed. An unchanged
// state returns early, so mouse moves within a row cause no repaint.
void CMatchListWnd::SetRowState(MatchListItem& item, int state) {
    if (item.mouseState == state) return;
    item.mouseState = state;
    update(item.row.ToQRect());
}

void CMatchListWnd::PlaceScrollBar() {
    if (m_scroll == nullptr) return;
    // In the margin right of the rows; hidden while everything fits.
    const Rect& band = m_layout.rowBand;
    m_scroll->SetContent(m_layout.contentHeight, m_layout.offset, band.right, band.top,
                         band.right + kScrollStrip, band.bottom);
    // An empty band has no edge to place the bar at, so it is hidden whatever the content height.
    if (band.IsEmpty()) m_scroll->hide();
}

// A scrolled row's rectangle can reach beyond the band. Without the second test, a click in the
// details could hit a row hidden behind them.
bool CMatchListWnd::RowHit(const Rect& r, int x, int y) const {
    return Inside(r, x, y) && Inside(m_layout.rowBand, x, y);
}

void CMatchListWnd::TrackRows(int x, int y) {
    for (MatchListItem& item : m_rows) {
        if (RowHit(item.button, x, y)) {
            // A pressed button stays pressed while the pointer moves inside it; falling back to 2
            // would make OnLButtonUp ignore the release.
            if (item.mouseState != 2 && item.mouseState != 3) SetRowState(item, 2);
        } else {
            SetRowState(item, RowHit(item.row, x, y) ? 1 : 0);
        }
    }
}

void CMatchListWnd::OnMouseMove(int x, int y) {
    CSkinWindow::OnMouseMove(x, y);
    m_mouse = QPoint(x, y);
    m_mouseIn = true;
    TrackRows(x, y);
}

void CMatchListWnd::OnLButtonDown(int x, int y) {
    CSkinWindow::OnLButtonDown(x, y);
    m_mouse = QPoint(x, y);
    m_mouseIn = true;
    for (MatchListItem& item : m_rows) {
        if (RowHit(item.button, x, y)) {
            SetRowState(item, 3);
        } else {
            SetRowState(item, RowHit(item.row, x, y) ? 1 : 0);
        }
    }
}

// Qt reports a double click as press, release, double click, release. The mark set by the double
// click thus lasts through the second release and is cleared by the next ordinary press.
void CMatchListWnd::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_secondPress = false;
    CSkinWindow::mousePressEvent(event);
}

void CMatchListWnd::mouseDoubleClickEvent(QMouseEvent* event) {
    // Pressed like any press, so that the button shows it; its release asks nothing. A near
    // server answers the first half before it: the button under the pointer is then the
    // opposite one, and a second request would undo the first.
    if (event->button() != Qt::LeftButton) return;
    m_secondPress = true;
    CSkinWindow::mousePressEvent(event);
}

void CMatchListWnd::OnLButtonUp(int x, int y) {
    CSkinWindow::OnLButtonUp(x, y);
    // The hits are taken before the layout moves the rows.
    int clickedRow = 0;
    // Kept apart from clickedRow, whose initial 0 could not be told from a row with id 0.
    bool rowClicked = false;
    // Requests are collected and posted after the loop, so nothing the owner does in response can
    // disturb the walk over m_rows.
    std::vector<int> posts;
    for (MatchListItem& item : m_rows) {
        if (RowHit(item.button, x, y)) {
            // State 2 at release means the press began elsewhere or was dragged off and back:
            // leaving the button drops 3 to 1 or 0, and returning gives 2. Such a release asks
            // nothing.
            if (item.mouseState != 2) {
                SetRowState(item, 2);
                if (RowButtonActs(item.status) && !m_secondPress) posts.push_back(item.roomId);
            }
        } else if (RowHit(item.row, x, y)) {
            SetRowState(item, 1);
            clickedRow = item.roomId;
            rowClicked = true;
        } else {
            SetRowState(item, 0);
        }
    }
    if (m_owner != nullptr) {
        for (int roomId : posts) m_owner->PostLeaveRoom(roomId, 4);
    }
    if (rowClicked) {
        m_selected = SelectionAfterRowClick(m_selected, clickedRow);
        LayoutRows(m_layout.offset);
        // The details may take the band's foot: the clicked row stays in sight.
        for (const MatchListItem& item : m_rows) {
            if (item.roomId == clickedRow) {
                // A second pass, because only the first one tells how much band the details leave.
                // It reworks the rows being walked, so the loop ends right after it.
                LayoutRows(OffsetShowing(m_layout, item.row));
                break;
            }
        }
        // The rows may now lie elsewhere under the pointer, so the states set above are out of
        // date.
        TrackRows(x, y);
        update();
    }
}

void CMatchListWnd::LeaveRows() {
    // Also stops OnMessage from lighting rows at the old pointer position.
    m_mouseIn = false;
    for (MatchListItem& item : m_rows) SetRowState(item, 0);
}

void CMatchListWnd::leaveEvent(QEvent* event) {
    // The rows' hover goes with the mouse, as the buttons' does.
    LeaveRows();
    if (m_btnGroup) m_btnGroup->OnMouseLeave();
    CSkinWindow::leaveEvent(event);
}

bool CMatchListWnd::eventFilter(QObject* watched, QEvent* event) {
    // On the bar the pointer has left the rows, though not the page: no row stays lit, nor
    // lights up under where it last was as the bar scrolls them.
    if (watched == m_scroll && event->type() == QEvent::Enter) LeaveRows();
    // The event is only observed; the bar still receives it unless the base class filters it.
    return CSkinWindow::eventFilter(watched, event);
}

void CMatchListWnd::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    if (m_background) {
        painter.drawImage(rect(), *m_background);
    } else {
        painter.fillRect(rect(), palette().window());
    }
    // Read from the owner at each paint, so the title follows the stored record without a copy
    // here.
    const RoomInfo item = m_owner != nullptr ? m_owner->GetRoomInfo(m_itemId) : RoomInfo{};
    DrawTextPlain(painter, GetFont(kTitleFont), kTitleRect, kCentred,
                  QString::fromStdString(item.roomname), m_skin.nameColor);
    const QFont* font = GetFont(kTextFont);
    // Taken once, so that a match's row and its details give the start time against the same
    // moment.
    const std::time_t now = m_now();
    // Rows show in their band only, never over the details.
    painter.save();
    painter.setClipRect(m_layout.rowBand.ToQRect());
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const MatchListItem& row = m_rows[i];
        // Skips rows wholly outside the band. With the band at 60 to 300, a row at 20 to 60 is
        // skipped, while one at 30 to 70 is drawn and clipped at 60.
        if (row.row.bottom <= m_layout.rowBand.top || row.row.top >= m_layout.rowBand.bottom) {
            continue;
        }
        // Hover overrides the stripes. These go by index in the list, not by place on screen, so a
        // row keeps its colour as it scrolls.
        const COLORREF fill = row.mouseState != 0 ? m_skin.rowColorOn
                              : i % 2 == 0        ? m_skin.rowColor
                                                  : m_skin.rowColorAlt;
        painter.fillRect(row.row.ToQRect(), ToQColor(fill));
        const int left = row.row.left;
        // Centres text 13 pixels high: in a row 35 high with its top at 100, it runs from 111 to
        // 124.
        const int m = row.row.top + (m_rowHeight - 13) / 2;
        std::string signups;
        FormatString(signups, "%d人", row.signups);
        std::string fee;
        FormatString(fee, "报名费: %s", row.feeText.c_str());
        DrawTextPlain(painter, font, Rect{left + 20, m, left + 170, m + 13}, kLeft,
                      QString::fromStdString(MatchStartText(row, now)), m_skin.textColor);
        DrawTextPlain(painter, font, Rect{left + 190, m, left + 310, m + 13}, kLeft,
                      QString::fromStdString(signups), m_skin.textColor);
        DrawTextPlain(painter, font, Rect{left + 300, m, left + 420, m + 13}, kLeft,
                      QString::fromStdString(fee), m_skin.textColorAlt);
        // Pointing at the row alone leaves its button in frame 0; only pointing at or pressing the
        // button changes it.
        const int frame = row.mouseState == 2 ? 1 : row.mouseState == 3 ? 2 : 0;
        DrawFrameAt(painter, RowButtonImage(row), kRowFrames, frame, row.button);
        // Where the details keep the foot, away from their row, the selected row wears their
        // frame, wherever it has scrolled to.
        if (m_layout.Scrolls() && m_layout.selected && row.roomId == m_selected) {
            FrameRoundRect(painter, m_skin.borderColor, row.row.left, row.row.top, row.row.right,
                           row.row.bottom);
        }
    }
    // Lifts the band's clip; the details below lie outside it and would otherwise be cut away.
    painter.restore();
    const MatchListItem* selected = SelectedRow();
    if (selected != nullptr && selected->status >= 0 && selected->status <= 3) {
        const int x = m_layout.detailBox.left;
        const int y = m_layout.detailBox.top;
        std::string start, fee, signups;
        FormatString(start, "开赛时间: %s", MatchStartText(*selected, now).c_str());
        FormatString(fee, "报名费用: %s", selected->feeText.c_str());
        FormatString(signups, "报名人数: %d人", selected->signups);
        const struct {
            int dx, dy;
            std::string text;
        } details[] = {
            {35, 15, start},
            {205, 15, fee},
            {35, 40, signups},
            {205, 40, MatchConditionText(*selected)},
        };
        for (const auto& d : details) {
            DrawTextPlain(painter, font, Rect{x + d.dx, y + d.dy, x + d.dx + 150, y + d.dy + 13},
                          kLeft, QString::fromStdString(d.text), m_skin.infoColor);
        }
        const Rect& f = m_layout.bannerFrame;
        if (!f.IsEmpty())
            FrameRoundRect(painter, m_skin.borderColor, f.left, f.top, f.right, f.bottom);
    }
    // Drawn last, so the buttons lie over background and details. Banner and scroll bar are child
    // widgets and paint themselves.
    if (m_btnGroup) m_btnGroup->Draw(painter);
}
