/*
 * Draws the tables of a room, or a centred animation in the other room modes, and turns mouse
 * input into seat clicks and player tips for the owner. m_field holds the tables, seats and
 * layout; they are drawn into m_buffer, a picture of the whole field, from which paintEvent copies
 * the visible part. Small changes redraw one table through DrawTable, while larger ones set
 * m_rebuild and leave the work to the next paint. Adding m_scroll to a widget's y gives the
 * field's y. BuildControls comes first, then Init and LoadTableSkin for a room.
 */
#include "room/RoomWnd2D.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "skin/ScrollWnd.h"
#include "util/Font.h"
#include "util/Image.h"
#include "util/Path.h"
#include "util/StringUtil.h"

namespace {

// Top left point that centres the image: a 40 pixel image in a rectangle from 100 to 160 starts at
// 110. An image larger than the rectangle gets a negative offset and overhangs it.
QPoint CentredIn(const Rect& r, const QImage& image) {
    return QPoint(r.left + (r.Width() - image.width()) / 2,
                  r.top + (r.Height() - image.height()) / 2);
}

// Reloads only a picture that is there now; one that is null stays null through the reload.
std::unique_ptr<QImage> LoadIfLoaded(const std::unique_ptr<QImage>& before,
                                     const std::string& path) {
    return before ? LoadSkinImage(path) : nullptr;
}

}  // namespace

CRoomWnd2D::CRoomWnd2D(QWidget* parent) : QWidget(parent) {
    // Without tracking Qt reports moves only while a button is held, and the seat cursors and tips
    // would not follow the pointer.
    setMouseTracking(true);
    // Qt does not clear the widget before paintEvent, which avoids flicker but leaves the
    // background to the code here.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
    // Single shot and started again by each move over a player, so it fires only once the pointer
    // has rested for kHoverMs.
    m_hoverTimer.setSingleShot(true);
    m_hoverTimer.setInterval(kHoverMs);
    connect(&m_hoverTimer, &QTimer::timeout, this, [this] { OnMouseHover(); });
}

CRoomWnd2D::~CRoomWnd2D() { m_timer.stop(); }

void CRoomWnd2D::BuildControls(const std::string& folder, int headCount,
                               const Room2DColours& colours, const std::string& nameFont,
                               const std::string& indexFont, const std::string& limitFont) {
    m_folder = folder;
    m_colours = colours;
    m_nameFont = GetFont(nameFont);
    m_indexFont = GetFont(indexFont);
    m_limitFont = GetFont(limitFont);
    m_heads.clear();
    m_greyHeads.clear();
    for (int i = 0; i < headCount; ++i) {
        std::string path;
        FormatString(path, "%s..\\head\\%da.png", folder.c_str(), i);
        std::unique_ptr<QImage> head = LoadSkinImage(path);
        // A missing picture is skipped without a gap, so later heads move down one place. Both
        // lists skip it together, which keeps a colour head and its grey one at the same index.
        if (!head) continue;
        m_heads.push_back(*head);
        // Greys the image in place, so the colour copy has to be stored before this.
        GrayImage(*head);
        m_greyHeads.push_back(*head);
    }
    LoadCursors();
    m_show.Load(folder + "room\\show.png");
    m_chair = LoadSkinImage(folder + "room\\chair.png");
    m_status = LoadSkinImage(folder + "room\\status.png");
    m_lock = LoadSkinImage(folder + "room\\lock.png");
    LoadPictures();
    m_scrollBar = new CScrollWnd(this);
    m_scrollBar->Init(folder + "common\\scrollbar.png", CScrollWnd::VERTICAL, 50);
    m_scrollBar->hide();
}

void CRoomWnd2D::LoadCursors() {
    CAniCursor cursor;
    cursor.Load(m_folder + "room\\sitdown.ani");  // a bad file shows the arrow
    m_sitDown.SetCursor(cursor);
}

// Loads nothing itself: it passes the sizes of the loaded pictures to the field, which needs them
// for its layout, and must run again after any of them changes. The table picture holds three
// status frames side by side, so one of 360 by 100 gives a frame of 120 by 100. A missing picture
// counts as 0 by 0.
void CRoomWnd2D::LoadPictures() {
    const int chairW = m_chair ? m_chair->width() : 0;
    const int chairH = m_chair ? m_chair->height() : 0;
    const int markW = m_status ? m_status->width() : 0;
    const int markH = m_status ? m_status->height() : 0;
    const int frameW = m_table ? m_table->width() / 3 : 0;
    const int frameH = m_table ? m_table->height() : 0;
    m_field.SetPictureSizes(frameW, frameH, chairW, chairH, markW, markH);
}

// Heads, fonts and the game's table configuration stay as they were. Rebuild comes last because
// new picture sizes can move every seat.
void CRoomWnd2D::ReloadSkin(const std::string& folder, const Room2DColours& colours) {
    m_folder = folder;
    m_colours = colours;
    LoadCursors();
    if (m_show) m_show.Load(folder + "room\\show.png");
    m_chair = LoadIfLoaded(m_chair, folder + "room\\chair.png");
    m_status = LoadIfLoaded(m_status, folder + "room\\status.png");
    m_lock = LoadIfLoaded(m_lock, folder + "room\\lock.png");
    // m_table is only ever set after the key passed IsSingleName in LoadTableSkin, so the key is
    // not tested again.
    if (m_table && !m_gameKey.empty()) {
        m_table = LoadSkinImage(GetExeDir() + "games\\" + m_gameKey + "\\room\\table.png");
    }
    LoadPictures();
    if (m_scrollBar != nullptr) m_scrollBar->SetImage(folder + "common\\scrollbar.png");
    Rebuild();
}

// Starts the view of a room at the top and at the first animation frame. The timer runs in each
// mode, but OnTimer does nothing for a table room.
void CRoomWnd2D::Init(int tableCount, int mode, int roomId, int seatsPerTable) {
    m_field.Init(tableCount, mode, roomId, seatsPerTable);
    m_scroll = 0;
    m_frame = 0;
    m_timer.start();
    Rebuild();
}

void CRoomWnd2D::LoadTableSkin(const std::string& gameKey) {
    m_gameKey = gameKey;
    m_table.reset();
    // The key becomes a folder name in the path, so it must be a single name. Otherwise the field
    // gets zero sizes and empty offsets and no table picture is drawn.
    if (IsSingleName(gameKey)) {
        const std::string folder = GetExeDir() + "games\\" + gameKey + "\\room\\";
        m_table = LoadSkinImage(folder + "table.png");
        m_field.LoadTableConfig(FindFileNoCase(folder + "config.ini"));
    } else {
        m_field.SetUnitSize(0, 0);
        m_field.SetOffsets({}, {}, {});
    }
    // Needed in both cases, since the former game's table frame size would otherwise stay in the
    // layout. No rebuild is asked for here; the one queued by Init covers it.
    LoadPictures();
}

// This setter and the next three draw only when the field returns true. With redraw false a caller
// can change many tables and have them drawn once afterwards.
void CRoomWnd2D::SetTableName(int table, const std::string& name, bool redraw) {
    if (m_field.SetTableName(table, name) && redraw) DrawTable(table);
}

void CRoomWnd2D::SetTableStake(int table, const std::string& label, bool redraw) {
    if (m_field.SetTableStake(table, label) && redraw) DrawTable(table);
}

void CRoomWnd2D::SetTableLocked(int table, bool locked, bool redraw) {
    if (m_field.SetTableLocked(table, locked) && redraw) DrawTable(table);
}

void CRoomWnd2D::SetTableStatus(int table, int status, bool redraw) {
    if (m_field.SetTableStatus(table, status) && redraw) DrawTable(table);
}

void CRoomWnd2D::SetSeatStatus(int status, int table, int seat) {
    if (m_field.SetSeatStatus(status, table, seat)) DrawTable(table);
}

void CRoomWnd2D::SeatPlayer(int64_t userId, const std::string& nickname, int head, bool vip,
                            int status, bool redraw, int table, int seat) {
    // Stays -1 when the player held no seat before. The former table is drawn even with redraw
    // false, so the player is not seen in two places.
    int oldTable = -1;
    if (!m_field.SeatPlayer(userId, nickname, head, vip, status, table, seat, &oldTable)) return;
    if (oldTable >= 0) DrawTable(oldTable);  // the old chair is cleared at once
    if (redraw) DrawTable(table);
}

void CRoomWnd2D::RemovePlayer(int64_t userId) {
    const int table = m_field.RemovePlayer(userId);
    if (table >= 0) DrawTable(table);
}

void CRoomWnd2D::ClearSeat(int table, int seat) {
    if (m_field.ClearSeat(table, seat)) DrawTable(table);
}

// Only sets a flag and queues a paint, so several calls before the next paint cost one rebuild.
void CRoomWnd2D::Rebuild() {
    m_rebuild = true;
    update();
}

// Redraws one cell of the existing buffer. Without a buffer there is nothing to do, as the next
// paint draws the whole field, and a null table means the index was not valid.
void CRoomWnd2D::DrawTable(int table) {
    const RoomTable* t = m_field.Table(table);
    if (m_field.Mode() != CRoomField::kRoomTypeTable || !m_buffer || t == nullptr) return;
    QPainter painter(m_buffer.get());
    RenderTable(painter, *t);
    update();
}

void CRoomWnd2D::RebuildBuffer() {
    // The layout must come first, because the field's width and height, and with them the buffer
    // size, result from it.
    m_field.Layout(width(), height());
    if (m_field.IsEmpty()) {
        // With no buffer paintEvent fills the widget with the background and tries the rebuild
        // again at each paint.
        m_buffer.reset();
        return;
    }
    m_buffer = std::make_unique<QImage>(m_field.FieldWidth(), m_field.FieldHeight(),
                                        QImage::Format_ARGB32_Premultiplied);
    RenderAll();
}

void CRoomWnd2D::RenderAll() {
    QPainter painter(m_buffer.get());
    // The cells of a last row that is not full, and the pixels right of the last column, belong
    // to no table: they show the background too.
    painter.fillRect(m_buffer->rect(), ToQColor(m_colours.background));
    if (m_field.Mode() == CRoomField::kRoomTypeTable) {
        for (const RoomTable& table : m_field.Tables()) RenderTable(painter, table);
        return;
    }
    // A rebuild starts the animation again from its first frame.
    m_frame = 0;
    RenderShowFrame(painter);
}

// The frames lie side by side in one strip. A strip narrower than the number of frames would give
// a frame width of 0 and is not drawn.
void CRoomWnd2D::RenderShowFrame(QPainter& painter) {
    if (!m_show || m_show.width() < kShowFrames) return;
    const int w = m_show.width() / kShowFrames;
    const int h = m_show.height();
    const QPoint at((m_buffer->width() - w) / 2, (m_buffer->height() - h) / 2);
    // Clears the frame before, which would otherwise show through the transparent parts of the new
    // one.
    painter.fillRect(QRect(at, QSize(w, h)), ToQColor(m_colours.background));
    painter.drawImage(at, *m_show, QRect(m_frame * w, 0, w, h));
}

// Paints a whole cell from its background up, so it can be repeated over an older drawing. Later
// parts cover earlier ones: table, lock, chairs with their players, the two text lines and last
// the frame around the user's own table.
void CRoomWnd2D::RenderTable(QPainter& painter, const RoomTable& table) {
    const Rect& cell = table.cellRect;
    painter.fillRect(cell.ToQRect(), ToQColor(m_colours.background));
    const Rect& pic = table.tableRect;
    if (m_table && pic.Width() > 0) {
        // The status picks the frame, limited to the three that exist: with frames 120 wide,
        // status 5 becomes frame 2 and starts at x = 240.
        const int frame = std::clamp(table.status, 0, 2);
        painter.drawImage(QPoint(pic.left, pic.top), *m_table,
                          QRect(frame * pic.Width(), 0, pic.Width(), pic.Height()));
    }
    if (table.locked && m_lock) painter.drawImage(CentredIn(pic, *m_lock), *m_lock);
    bool mine = false;
    const int headCount = static_cast<int>(m_heads.size());
    for (int k = 0; k < table.seatCount; ++k) {
        const RoomSeat& seat = table.seats[static_cast<size_t>(k)];
        if (m_chair && !seat.chairRect.IsEmpty()) {
            painter.drawImage(QPoint(seat.chairRect.left, seat.chairRect.top), *m_chair);
        }
        if (!seat.occupied) continue;
        // Without a head picture loaded no head is drawn (the modulo would divide by zero).
        if (seat.head >= 0 && headCount > 0) {
            const auto& set = seat.status == 6 ? m_greyHeads : m_heads;
            // Head numbers beyond the loaded pictures wrap around: with 12 loaded, head 14 shows
            // picture 2.
            const QImage& head = set[static_cast<size_t>(seat.head % headCount)];
            painter.drawImage(CentredIn(seat.chairRect, head), head);
        }
        if (seat.status == 3 && m_status && !seat.statusRect.IsEmpty()) {
            painter.drawImage(QPoint(seat.statusRect.left, seat.statusRect.top), *m_status);
        }
        const Rect name = m_field.NameRect(k, seat.chairRect);
        const COLORREF colour = seat.vip ? m_colours.vip : m_colours.name;
        const QString text = QString::fromStdString(seat.nickname);
        // The user's own name is outlined, and finding him at this table also earns it the frame
        // at the end.
        if (seat.userId == m_field.SelfId()) {
            DrawTextOutlined(painter, m_nameFont, text, colour, m_colours.outline, name.left,
                             name.top, name.right, name.bottom);
            mine = true;
        } else {
            DrawTextPlain(painter, m_nameFont, name, TextFlagsFromDt(DT_CENTER | DT_WORDBREAK),
                          text, colour);
        }
    }
    DrawTextPlain(painter, m_limitFont,
                  Rect{cell.left, cell.bottom - 30, cell.right, cell.bottom - 17},
                  TextFlagsFromDt(DT_CENTER | DT_SINGLELINE), QString::fromStdString(table.stake),
                  m_colours.limit);
    std::string index;
    // Tables count from 0 inside and from 1 on screen, so index 0 named A reads "-1桌-A-".
    FormatString(index, "-%d桌-%s-", table.index + 1, table.name.c_str());
    DrawTextPlain(
        painter, m_indexFont, Rect{cell.left, cell.bottom - 15, cell.right, cell.bottom - 2},
        TextFlagsFromDt(DT_CENTER | DT_SINGLELINE), QString::fromStdString(index), m_colours.index);
    if (mine) {
        FrameRoundRect(painter, m_colours.shadow, cell.left + 18, cell.top + 1, cell.right - 18,
                       cell.bottom - 1);
    }
}

void CRoomWnd2D::OnTimer() {
    if (m_field.Mode() == CRoomField::kRoomTypeTable) return;
    m_frame = (m_frame + 1) % kShowFrames;
    if (!m_buffer) return;
    QPainter painter(m_buffer.get());
    RenderShowFrame(painter);
    update();
}

void CRoomWnd2D::paintEvent(QPaintEvent* /*event*/) {
    if (m_rebuild || !m_buffer) {
        // Cleared before the work, so a rebuild asked for while it runs is kept for the next
        // paint.
        m_rebuild = false;
        RebuildBuffer();
    }
    // Clamped after the rebuild, because a new layout can make the field shorter than the old
    // scroll position allows.
    m_scroll = m_field.ClampScroll(m_scroll, height());
    QPainter painter(this);
    if (m_buffer) {
        const int w = m_field.VisibleWidth(width(), height());
        painter.drawImage(QPoint(0, 0), *m_buffer, QRect(0, m_scroll, w, height()));
    } else {
        painter.fillRect(rect(), ToQColor(m_colours.background));
    }
    if (m_scrollBar != nullptr) {
        m_scrollBar->SetContent(m_field.FieldHeight(), m_scroll, width() - kScrollWidth, 0, width(),
                                height());
    }
}

void CRoomWnd2D::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The flag is enough, as Qt follows a resize with a paint event; the layout depends on the
    // widget's size.
    m_rebuild = true;
}

LRESULT CRoomWnd2D::OnMessage(UINT id, WPARAM wParam, LPARAM lParam) {
    if (id == WM_SKINSCROLL && wParam == CScrollWnd::VERTICAL) {
        // lParam is the position the scroll bar asks for; it is limited to the field before use,
        // and repaint shows it at once.
        m_scroll = m_field.ClampScroll(static_cast<int>(lParam), height());
        repaint();
    }
    return 0;
}

void CRoomWnd2D::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    // Direction 0 is for turning the wheel up, 1 for down, one step per event whatever the size of
    // delta. A purely sideways turn has delta 0 and does not scroll.
    if (m_scrollBar != nullptr && delta != 0) m_scrollBar->Scroll(delta > 0 ? 0 : 1, 1);
    event->accept();
}

void CRoomWnd2D::SetCurrentCursor(const QCursor& cursor) {
    // The sit-down animation is stopped first, so that it does not go on under the new cursor.
    m_sitDown.Stop();
    m_cursor = cursor;
    setCursor(cursor);
}

// Kind 1 comes with the seat under the pointer, kind 2 with null when the pointer is over no
// player. The seat pointer leads into the field's own data, so it is not the receiver's to free.
void CRoomWnd2D::SendTip(int kind, const RoomSeat* seat) {
    Platform::SendMsg(m_owner, WM_ROOMPLAYERTIP, static_cast<WPARAM>(kind),
                      reinterpret_cast<LPARAM>(seat));
}

// In a table room an occupied seat gets the hand cursor and starts the hover wait, a free one
// plays the sit-down cursor, and any other place gets the arrow. Before the tables are loaded the
// cursor is left alone.
void CRoomWnd2D::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    bool overPlayer = false;
    if (m_field.TablesLoaded()) {
        const auto hit = m_field.HitTest(p.x(), p.y() + m_scroll);
        if (m_field.Mode() == CRoomField::kRoomTypeTable) {
            if (!hit) {
                m_hoverTimer.stop();
                SetCurrentCursor(QCursor(Qt::ArrowCursor));
            } else if (m_field.Seat(hit->table, hit->seat)->occupied) {
                overPlayer = true;
                SetCurrentCursor(QCursor(Qt::PointingHandCursor));
                m_hoverPoint = p;
                m_hoverTimer.start();
            } else {
                m_hoverTimer.stop();
                m_sitDown.Play(this);
                m_cursor = m_sitDown.CurrentCursor();
            }
        }
    }
    if (!overPlayer) SendTip(2, nullptr);
}

void CRoomWnd2D::OnMouseHover() {
    if (!m_field.TablesLoaded() || m_field.Mode() != CRoomField::kRoomTypeTable) return;
    // Tested again at the stored point with the present scroll position, because the player may
    // have left or the field may have scrolled during the wait.
    const auto hit = m_field.HitTest(m_hoverPoint.x(), m_hoverPoint.y() + m_scroll);
    if (!hit) return;
    const RoomSeat* seat = m_field.Seat(hit->table, hit->seat);
    if (seat->occupied) SendTip(1, seat);
}

void CRoomWnd2D::leaveEvent(QEvent* event) {
    // Otherwise a tip could still open after the pointer has left the field.
    m_hoverTimer.stop();
    SetCurrentCursor(QCursor(Qt::ArrowCursor));
    QWidget::leaveEvent(event);
}

void CRoomWnd2D::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint p = event->position().toPoint();
    const auto hit = m_field.HitTest(p.x(), p.y() + m_scroll);
    if (hit) {
        // The message carries the address of this local copy, so it is valid only until this block
        // ends and a receiver must not keep it.
        SeatHit where = *hit;
        Platform::SendMsg(m_owner, WM_ROOMSEATCLICK,
                          static_cast<WPARAM>(m_field.ClickAction(where)),
                          reinterpret_cast<LPARAM>(&where));
    }
    // A left click takes the keyboard focus even where it hits no seat.
    setFocus();
}
