/*
 * Shows the rows of a player list, keeps them sorted between changes and turns mouse input into
 * notices for an owner. Changed rows are noted in m_changed or m_sortAll; when a layout is due,
 * EnsureLayout, called by a paint, a hit test, a scroll message or Order, recomputes the sizes and
 * brings m_order up to date. Entries of m_order are copies of the places stored in the rows, so a
 * row can be found again after its texts change. Init has to come before SetItem, because the
 * column count decides how many texts a row keeps.
 */
#include "skin/PlayerListWnd.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>
#include <algorithm>
#include <numeric>

#include "skin/ScrollWnd.h"
#include "util/Image.h"
#include "util/StringUtil.h"

namespace {

// The text's top inside a row, as the list has always placed it.
constexpr int kTextHeight = 13;

// Centres one frame of a horizontal strip in the cell. Frame -1 from VipFrame or StatusFrame draws
// nothing.
void DrawFrame(QPainter& painter, const QImage& strip, int frame, int frameWidth, int frameHeight,
               const QRect& cell) {
    if (frame < 0 || frameWidth <= 0) return;
    const QPoint at(cell.x() + (cell.width() - frameWidth) / 2,
                    cell.y() + (cell.height() - frameHeight) / 2);
    painter.drawImage(at, strip, QRect(frame * frameWidth, 0, frameWidth, frameHeight));
}

}  // namespace

CPlayerListWnd::CPlayerListWnd(QObject* owner, QWidget* parent) : QWidget(parent), m_owner(owner) {
    setMouseTracking(true);
    // Qt then skips erasing the background, so paintEvent has to cover the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    m_hoverTimer.setSingleShot(true);
    m_hoverTimer.setInterval(kHoverMs);
    QObject::connect(&m_hoverTimer, &QTimer::timeout, this, [this] { OnHoverTimer(); });
}

CPlayerListWnd::~CPlayerListWnd() = default;

// With onlyLoaded, an image that is absent now stays absent even if the skin names one; otherwise
// an empty path clears the image.
void CPlayerListWnd::LoadImages(const PlayerListSkin& skin, bool onlyLoaded) {
    // A list without a title (or icons) names no file for it.
    auto load = [onlyLoaded](CDeferredImage& image, const std::string& path) {
        if (onlyLoaded && !image) return;
        if (path.empty()) {
            image.reset();
        } else {
            image.Load(path);
        }
    };
    load(m_titleImage, skin.titleImage);
    load(m_statusImage, skin.statusImage);
    load(m_vipImage, skin.vipImage);
}

void CPlayerListWnd::TakeColours(const PlayerListSkin& skin) {
    m_normalBkg = skin.normalBkg;
    m_hoverBkg = skin.hoverBkg;
    m_selectedBkg = skin.selectedBkg;
    m_textColor = skin.textColor;
    m_vipTextColor = skin.vipTextColor;
}

void CPlayerListWnd::Init(const PlayerListSkin& skin) {
    m_tableMode = skin.tableMode;
    TakeColours(skin);
    m_font = skin.font;
    LoadImages(skin, false);
    m_titleWidth = m_titleImage ? m_titleImage.width() : 0;
    m_titleHeight = m_titleImage ? m_titleImage.height() : 0;
    // The first row sits at position m_titleHeight, not 0, so this is the top of the list.
    m_vPos = m_titleHeight;
    m_statusFrames = skin.statusFrames;
    if (m_statusImage && m_statusFrames > 0) {
        m_statusWidth = m_statusImage.width() / m_statusFrames;
        m_statusHeight = m_statusImage.height();
    }
    m_vipFrames = skin.vipFrames;
    if (m_vipImage && m_vipFrames > 0) {
        m_vipWidth = m_vipImage.width() / m_vipFrames;
        m_vipHeight = m_vipImage.height();
    }
    m_columnWidths = ParseColumnWidths(skin.columnWidths);
    m_columnsWidth = std::accumulate(m_columnWidths.begin(), m_columnWidths.end(), 0);
    m_rowHeight = skin.rowHeight;
    m_vBar = std::make_unique<CScrollWnd>(this);
    m_vBar->Init(skin.scrollImage, CScrollWnd::VERTICAL, 4 * m_rowHeight);
    m_hBar = std::make_unique<CScrollWnd>(this);
    m_hBar->Init(skin.scrollImage, CScrollWnd::HORIZONTAL, 4 * m_rowHeight);
    MarkDirty();
}

void CPlayerListWnd::SetSkin(const PlayerListSkin& skin) {
    LoadImages(skin, true);
    TakeColours(skin);
    if (m_vBar) m_vBar->SetImage(skin.scrollImage);
    if (m_hBar) m_hBar->SetImage(skin.scrollImage);
    MarkDirty();
}

// Several changes before the next paint share one layout, since this just sets a flag and
// schedules the paint.
void CPlayerListWnd::MarkDirty() {
    m_dirty = true;
    update();
}

void CPlayerListWnd::SetItem(int64_t key, int value, bool redraw, std::vector<std::string> texts) {
    texts.resize(m_columnWidths.size());
    PlayerListItem& item = m_rows[key];
    item.value = value;
    item.texts = std::move(texts);
    // It keeps its place until the next layout.
    NoteChanged(key);
    if (redraw) MarkDirty();
}

// Does not mark a layout as due: the row is repainted where it stands, and a new sort number moves
// it at the next layout.
void CPlayerListWnd::UpdateItemTexts(int64_t key, bool redraw, std::vector<std::string> texts) {
    auto found = m_rows.find(key);
    if (found == m_rows.end()) return;
    found->second.texts = std::move(texts);
    NoteChanged(key);
    if (redraw) RedrawRow(key);
}

void CPlayerListWnd::RemoveItem(int64_t key) {
    auto found = m_rows.find(key);
    if (found != m_rows.end()) {
        // This must precede the erase: the stored place is needed to find the entry in m_order,
        // and paintEvent looks up ordered keys with at(), which throws for a missing one.
        Unplace(found->second);
        m_rows.erase(found);
        m_changed.erase(key);
    }
    MarkDirty();
}

void CPlayerListWnd::Clear() {
    m_rows.clear();
    m_order.clear();
    m_changed.clear();
    MarkDirty();
}

// Searches by the place stored when the row was last placed, not one computed from its current
// texts, so a changed row is still found. m_order must be sorted.
int CPlayerListWnd::IndexOf(const PlayerListItem& item) const {
    if (!item.place) return -1;
    const auto at = std::lower_bound(m_order.begin(), m_order.end(), *item.place);
    if (at == m_order.end() || *at != *item.place) return -1;
    return static_cast<int>(at - m_order.begin());
}

void CPlayerListWnd::Unplace(PlayerListItem& item) {
    const int at = IndexOf(item);
    if (at >= 0) m_order.erase(m_order.begin() + at);
    item.place.reset();
}

void CPlayerListWnd::Place(int64_t key, PlayerListItem& item) {
    item.place = m_rule.PlaceOf(key, item);
    if (!item.place) return;
    m_order.insert(std::upper_bound(m_order.begin(), m_order.end(), *item.place), *item.place);
}

void CPlayerListWnd::SortAll(const PlayerSortRule& rule) {
    m_rule = rule;
    m_order.clear();
    m_order.reserve(m_rows.size());
    for (auto& [key, item] : m_rows) {
        item.place = rule.PlaceOf(key, item);
        if (item.place) m_order.push_back(*item.place);
    }
    std::sort(m_order.begin(), m_order.end());
}

// The set counts a row once however often it changes. With 320 rows the limit is 16 + 20 = 36, so
// the 37th changed row switches to a full sort.
void CPlayerListWnd::NoteChanged(int64_t key) {
    if (m_sortAll) return;
    m_changed.insert(key);
    // Placing many rows one by one costs more than sorting them all.
    if (m_changed.size() > 16 + m_rows.size() / 16) {
        m_sortAll = true;
        m_changed.clear();
    }
}

void CPlayerListWnd::Reorder() {
    const PlayerSortRule rule = PlayerSortRule::For(m_rows, m_tableMode, m_pinnedKey);
    // The rule differs when the pinned key changes, when its row comes or goes, or in table mode
    // when that row's value changes. If the value goes from 3 to 5, rows with 3 fall from group 1
    // to 2 and rows with 5 rise, though they need not be in m_changed.
    if (m_sortAll || rule != m_rule) {
        SortAll(rule);
    } else {
        for (int64_t key : m_changed) {
            auto found = m_rows.find(key);
            if (found == m_rows.end()) continue;
            Unplace(found->second);
            Place(key, found->second);
        }
    }
    m_sortAll = false;
    m_changed.clear();
}

void CPlayerListWnd::EnsureLayout() {
    if (!m_dirty) return;
    m_dirty = false;
    m_layoutSize = size();
    // The layout's height counts every row, shown or not, as the list always has.
    m_layout = LayoutPlayerList(width(), height(), m_columnsWidth, static_cast<int>(m_rows.size()),
                                m_rowHeight, m_titleHeight);
    Reorder();
}

std::vector<int64_t> CPlayerListWnd::Order() {
    EnsureLayout();
    std::vector<int64_t> keys;
    keys.reserve(m_order.size());
    for (const PlayerRowPlace& place : m_order) keys.push_back(place.key);
    return keys;
}

int CPlayerListWnd::VisibleRowsHeight() const {
    return height() - m_titleHeight - (m_layout.hBar ? kBarWidth : 0);
}

int CPlayerListWnd::VisibleWidth() const { return width() - (m_layout.vBar ? kBarWidth : 0); }

// m_vPos runs from m_titleHeight to contentHeight - h. With a 20-pixel title, ten rows of 20, a
// window 120 high and no horizontal bar, the content is 220 and h is 100, so the range is 20 to
// 120. The outer max lets the lower bound win if the upper one is smaller.
void CPlayerListWnd::ClampPositions() {
    const int h = VisibleRowsHeight();
    const int w = VisibleWidth();
    m_vPos = std::max(m_titleHeight, std::min(m_vPos, m_layout.contentHeight - h));
    m_hPos = std::max(0, std::min(m_hPos, m_layout.contentWidth - w));
}

COLORREF CPlayerListWnd::RowBackground(int64_t key) const {
    if (key == m_selectedKey) return m_selectedBkg;
    if (key == m_hoverKey) return m_hoverBkg;
    return m_normalBkg;
}

void CPlayerListWnd::DrawRow(QPainter& painter, const PlayerListItem& item, COLORREF background,
                             int top) const {
    const int left = -m_hPos;
    painter.fillRect(QRect(left, top, m_layout.contentWidth, m_rowHeight), ToQColor(background));
    // Texts from UpdateItemTexts are not resized, so their count can differ from the columns; such
    // a row shows its background alone.
    if (item.texts.size() != m_columnWidths.size()) return;
    const int vip = item.texts.empty() ? -1 : VipFrame(item.texts[0], m_vipFrames);
    // The colour depends on the number and not on an icon being found: with 4 frames, "9" has no
    // icon but still gets the VIP colour.
    const bool vipColours = !item.texts.empty() && AtoiText(item.texts[0]) >= 1;
    const COLORREF colour = vipColours ? m_vipTextColor : m_textColor;
    const size_t nameColumn = m_tableMode ? 3 : 2;
    const int textFlags = TextFlagsFromDt(DT_CENTER);
    int x = left;
    for (size_t column = 0; column < m_columnWidths.size(); ++column) {
        const int w = m_columnWidths[column];
        const QRect cell(x, top, w, m_rowHeight);
        if (column == 0) {
            if (m_vipImage) DrawFrame(painter, *m_vipImage, vip, m_vipWidth, m_vipHeight, cell);
        } else if (column == 1) {
            if (m_statusImage) {
                DrawFrame(painter, *m_statusImage, StatusFrame(item.texts[1], m_statusFrames),
                          m_statusWidth, m_statusHeight, cell);
            }
        } else {
            const std::string& text = item.texts[column];
            const std::string shown = column == nameColumn ? ShortenPlayerName(text) : text;
            const int textTop = top + (m_rowHeight - kTextHeight) / 2;
            DrawTextPlain(painter, m_font, Rect{x, textTop, x + w, textTop + m_rowHeight},
                          textFlags, QString::fromStdString(shown), colour);
        }
        x += w;
    }
}

void CPlayerListWnd::paintEvent(QPaintEvent* event) {
    EnsureLayout();
    ClampPositions();
    const int h = VisibleRowsHeight();
    const int w = VisibleWidth();
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(m_normalBkg));
    if (m_titleImage && m_titleHeight > 0) {
        painter.save();
        painter.setClipRect(QRect(0, 0, w, m_titleHeight));
        painter.drawImage(QPoint(-m_hPos, 0), *m_titleImage);
        painter.restore();
    }
    if (h > 0 && w > 0 && m_rowHeight > 0 && !m_order.empty()) {
        const QRect area(0, m_titleHeight, w, h);
        const QRect dirty = event->rect().intersected(area);
        painter.setClipRect(area);
        // Window y of a content row: its top - vertical position + title height.
        const int shift = m_titleHeight - m_vPos;
        // Turns the repaint rectangle into a range of rows. With title and row height 20 and
        // m_vPos 50, shift is -30; y 20 to 119 becomes 30 to 129, so first is 1 and last, which is
        // exclusive, is 7. Row 1 starts at y 10, and the clip hides its part under the title.
        const int firstY = dirty.top() - shift - m_titleHeight;
        const int lastY = dirty.bottom() - shift - m_titleHeight;
        const int count = static_cast<int>(m_order.size());
        const int first = std::clamp(firstY / m_rowHeight, 0, count);
        const int last = std::clamp(lastY / m_rowHeight + 1, 0, count);
        for (int i = first; i < last; ++i) {
            const int64_t key = m_order[static_cast<size_t>(i)].key;
            DrawRow(painter, m_rows.at(key), RowBackground(key),
                    m_titleHeight + i * m_rowHeight + shift);
        }
    }
    painter.end();
    const int cw = width();
    const int ch = height();
    const int bottom = m_layout.hBar ? ch - kBarWidth : ch;
    const int right = m_layout.vBar ? cw - kBarWidth : cw;
    if (m_vBar) {
        // The bar's position counts from 0, so the title height is taken off here and added back
        // in OnMessage.
        m_vBar->SetContent(m_layout.contentHeight, m_vPos - m_titleHeight, cw - kBarWidth, 0, cw,
                           bottom);
    }
    if (m_hBar) m_hBar->SetContent(m_layout.contentWidth, m_hPos, 0, ch - kBarWidth, right, ch);
}

QRect CPlayerListWnd::RowRect(int64_t key) const {
    auto found = m_rows.find(key);
    if (found == m_rows.end()) return QRect();
    const int index = IndexOf(found->second);
    if (index < 0) return QRect();
    const int top = m_titleHeight + index * m_rowHeight - m_vPos + m_titleHeight;
    const QRect row(0, top, VisibleWidth(), m_rowHeight);
    return row.intersected(QRect(0, m_titleHeight, VisibleWidth(), VisibleRowsHeight()));
}

void CPlayerListWnd::RedrawRow(int64_t key) {
    if (key == 0) return;
    const QRect row = RowRect(key);
    if (!row.isEmpty()) update(row);
}

int64_t CPlayerListWnd::HitTest(int x, int y) {
    EnsureLayout();
    ClampPositions();
    if (y < m_titleHeight || x < 0 || x >= VisibleWidth() ||
        y >= m_titleHeight + VisibleRowsHeight() || m_rowHeight <= 0) {
        return 0;
    }
    // Reverses the arithmetic of paintEvent: with title and row height 20 and m_vPos 50, y 25
    // gives memY 35, which is row 1.
    const int memX = x + m_hPos;
    const int memY = y - m_titleHeight + m_vPos - m_titleHeight;
    if (memX >= m_layout.contentWidth || memY < 0) return 0;
    const size_t index = static_cast<size_t>(memY / m_rowHeight);
    return index < m_order.size() ? m_order[index].key : 0;
}

void CPlayerListWnd::Notify(int64_t key, int code) {
    // The receiver gets the address of this local, so it must copy the key to keep it beyond the
    // call.
    int64_t copy = key;
    Platform::SendMsg(m_owner, WM_PLAYERLISTNOTIFY, reinterpret_cast<WPARAM>(&copy), code);
}

// A click outside the rows keeps the selection and sends nothing. The notice goes last, so the
// owner already sees the new SelectedKey.
void CPlayerListWnd::ClickRow(QPoint p, int code) {
    const int64_t key = HitTest(p.x(), p.y());
    if (key == 0) return;
    if (key != m_selectedKey) {
        const int64_t old = m_selectedKey;
        m_selectedKey = key;
        RedrawRow(old);
        RedrawRow(key);
    }
    Notify(key, code);
}

void CPlayerListWnd::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        ClickRow(p, NOTIFY_LCLICK);
        setFocus(Qt::MouseFocusReason);
    } else if (event->button() == Qt::RightButton) {
        ClickRow(p, NOTIFY_RCLICK);
    }
}

// Qt delivers a release after both presses, so a left double click on a row sends codes 1, 3 and
// 1.
void CPlayerListWnd::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    ClickRow(event->position().toPoint(), NOTIFY_DBLCLICK);
    setFocus(Qt::MouseFocusReason);
}

void CPlayerListWnd::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    m_lastMove = p;
    m_tracking = true;
    const int64_t key = HitTest(p.x(), p.y());
    if (key != 0 && key != m_hoverKey) {
        const int64_t old = m_hoverKey;
        m_hoverKey = key;
        RedrawRow(old);
        RedrawRow(key);
        Notify(key, NOTIFY_ENTER);
        // Started on entering a row and not by moves inside it, so code 4 comes one interval after
        // entering. Going straight to another row restarts it and sends no code 6.
        m_hoverTimer.start();
    } else if (key == 0 && m_hoverKey != 0) {
        const int64_t old = m_hoverKey;
        m_hoverKey = 0;
        m_hoverTimer.stop();
        RedrawRow(old);
        Notify(m_pinnedKey, NOTIFY_LEAVE);
    }
}

void CPlayerListWnd::OnHoverTimer() {
    // The rows may have scrolled or been reordered under a still pointer, so the last position is
    // tested again.
    if (m_hoverKey != 0 && HitTest(m_lastMove.x(), m_lastMove.y()) == m_hoverKey) {
        Notify(m_hoverKey, NOTIFY_HOVER);
    }
}

// Code 6 goes out even when no row was hovered, so it can follow the one mouseMoveEvent sent for
// moving off the rows.
void CPlayerListWnd::leaveEvent(QEvent* /*event*/) {
    m_tracking = false;
    m_hoverTimer.stop();
    const int64_t old = m_hoverKey;
    m_hoverKey = 0;
    RedrawRow(old);
    Notify(m_pinnedKey, NOTIFY_LEAVE);
}

// Clears the hover without a notice; a timer still running then finds m_hoverKey at 0 and sends
// nothing.
void CPlayerListWnd::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    const int64_t old = m_hoverKey;
    m_hoverKey = 0;
    RedrawRow(old);
}

void CPlayerListWnd::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Rendering a hidden widget delivers its pending resize again: only a new size counts.
    if (event->size() != m_layoutSize) m_dirty = true;
}

void CPlayerListWnd::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (delta != 0 && m_vBar) m_vBar->Scroll(delta > 0 ? 0 : 1, 4);
    event->accept();
}

LRESULT CPlayerListWnd::OnMessage(UINT id, WPARAM wParam, LPARAM lParam) {
    if (id != WM_SKINSCROLL) return 0;
    EnsureLayout();
    const long long value = lParam;
    if (wParam == CScrollWnd::VERTICAL) {
        // The sum is made in long long and cut to the int range before the cast; bar position 30
        // under a 20-pixel title becomes 50.
        m_vPos =
            static_cast<int>(std::clamp<long long>(value + m_titleHeight, INT32_MIN, INT32_MAX));
    } else {
        m_hPos = static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
    }
    ClampPositions();
    update();
    return 0;
}
