/*
 * Draws a scrolling grid of head pictures and turns mouse moves, clicks and scroll messages into
 * hover, selection and offset changes. Cell rectangles are kept in content coordinates: painting
 * subtracts m_offset and hit testing adds it. Layout is lazy: Init, SetSkin and a change of size
 * set m_dirty, and EnsureLayout recomputes the rectangles when painting, hit testing or scrolling
 * next needs them. The offset moves when WM_SKINSCROLL arrives in OnMessage, and a paint then
 * hands the resulting position to the bar.
 */
#include "skin/HeadWnd.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>
#include <algorithm>

#include "skin/ScrollWnd.h"
#include "util/ResourceCache.h"

// Room for the bar is set aside whether or not one is needed. With a width of 314, cells of 60 x
// 70 and 12 heads, usable is 300, which gives 5 columns, (12 + 4) / 5 = 3 rows and a content
// height of 210, or the client height if that is larger.
HeadGridLayout LayoutHeadGrid(int clientWidth, int clientHeight, int cellWidth, int cellHeight,
                              int cellCount) {
    HeadGridLayout layout;
    const int usable = clientWidth - CHeadWnd::kBarWidth;
    // The cell width is 0 until Init has run and must not reach the division.
    layout.columns = cellWidth > 0 ? std::max(1, usable / cellWidth) : 1;
    layout.rows = (cellCount + layout.columns - 1) / layout.columns;
    layout.contentWidth = clientWidth;
    layout.contentHeight = std::max(layout.rows * cellHeight, clientHeight);
    return layout;
}

CHeadWnd::CHeadWnd(QObject* owner, QWidget* parent) : QWidget(parent), m_owner(owner) {
    setMouseTracking(true);
    // Qt no longer clears the widget before a paint, so paintEvent has to cover the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CHeadWnd::~CHeadWnd() = default;

void CHeadWnd::Init(const std::string& skinDir, COLORREF background, int headCount) {
    m_skinDir = skinDir;
    m_background = background;
    m_cellBackground.Load(m_skinDir + "headbkg.png");
    // The image holds three frames side by side, and a cell is 5 pixels larger than a frame: an
    // image 180 wide gives 60 + 5 = 65. Without an image the cells are 5 x 5.
    m_cellWidth = (m_cellBackground ? m_cellBackground.width() / 3 : 0) + 5;
    m_cellHeight = (m_cellBackground ? m_cellBackground.height() : 0) + 5;
    m_cells.clear();
    for (int i = 0; i < headCount; ++i) m_cells[i] = HeadItem{i, nullptr, Rect{}};
    m_bar = std::make_unique<CScrollWnd>(this);
    m_bar->Init(m_skinDir + "scrollbar.png", CScrollWnd::VERTICAL, m_cellHeight);
    m_dirty = true;
    update();
}

void CHeadWnd::SetSkin(const std::string& skinDir, COLORREF background) {
    m_skinDir = skinDir;
    m_background = background;
    if (m_cellBackground) m_cellBackground.Load(m_skinDir + "headbkg.png");
    if (m_bar) m_bar->SetImage(m_skinDir + "scrollbar.png");
    m_dirty = true;
    update();
}

// An index without a cell, such as -1, clears the selection; RedrawCell ignores it.
void CHeadWnd::SelectHead(int index) {
    const int old = m_selected;
    m_selected = index;
    RedrawCell(old);
    RedrawCell(index);
}

void CHeadWnd::EnsureLayout() {
    if (!m_dirty) return;
    m_dirty = false;
    m_layoutSize = size();
    m_layout = LayoutHeadGrid(width(), height(), m_cellWidth, m_cellHeight,
                              static_cast<int>(m_cells.size()));
    for (auto& [index, item] : m_cells) {
        // Head 7 in 5 columns of 65 x 70 cells falls in column 2, row 1, so its left is 130 and
        // its top 70.
        const int x = (index % m_layout.columns) * m_cellWidth;
        const int y = (index / m_layout.columns) * m_cellHeight;
        item.rect = Rect{x, y, x + m_cellWidth, y + m_cellHeight};
    }
}

const HeadGridLayout& CHeadWnd::Layout() {
    EnsureLayout();
    return m_layout;
}

// Reads the layout as it stands, so callers run EnsureLayout first. The result is never negative,
// which keeps the bounds of the clamps in order.
int CHeadWnd::MaxOffset() const { return std::max(0, m_layout.contentHeight - height()); }

void CHeadWnd::DrawCell(QPainter& painter, HeadItem& item) const {
    const QRect cell(item.rect.left, item.rect.top - m_offset, m_cellWidth, m_cellHeight);
    painter.fillRect(cell, ToQColor(m_background));
    if (!m_cellBackground) return;
    const int frameWidth = m_cellBackground.width() / 3;
    const int frameHeight = m_cellBackground.height();
    // Selected wins over hover when both fall on the same cell.
    const int frame = item.index == m_selected ? 2 : (item.index == m_hover ? 1 : 0);
    const QRect place(cell.x() + (cell.width() - frameWidth) / 2,
                      cell.y() + (cell.height() - frameHeight) / 2, frameWidth, frameHeight);
    painter.drawImage(place.topLeft(), *m_cellBackground,
                      QRect(frame * frameWidth, 0, frameWidth, frameHeight));
    // A picture that was not found stays null and is looked up again when the cell is next
    // painted.
    if (item.head == nullptr) item.head = GetHeadImage(item.index);
    if (item.head != nullptr) {
        const QPoint at(place.x() + (frameWidth - item.head->width()) / 2,
                        place.y() + (frameHeight - item.head->height()) / 2);
        painter.drawImage(at, *item.head);
    }
}

void CHeadWnd::paintEvent(QPaintEvent* event) {
    EnsureLayout();
    // The window may have grown since the offset was set, which lowers the limit.
    m_offset = std::clamp(m_offset, 0, MaxOffset());
    const int w = m_layout.contentHeight > height() ? width() - kBarWidth : width();
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(m_background));
    painter.setClipRect(QRect(0, 0, w, height()));
    // The damaged area is shifted into content coordinates to be compared with the cell
    // rectangles.
    const QRect dirty = event->rect().translated(0, m_offset);
    for (auto& [index, item] : m_cells) {
        if (item.rect.ToQRect().intersects(dirty)) DrawCell(painter, item);
    }
    painter.end();
    if (m_bar) {
        m_bar->SetContent(m_layout.contentHeight, m_offset, width() - kBarWidth, 0, width(),
                          height());
    }
}

void CHeadWnd::RedrawCell(int index) {
    auto found = m_cells.find(index);
    if (found == m_cells.end()) return;
    update(found->second.rect.ToQRect().translated(0, -m_offset));
}

// Right and bottom edges are excluded, so with 65-pixel cells x = 65 belongs to the second column
// alone.
int CHeadWnd::HitTest(int x, int y) {
    EnsureLayout();
    const int contentY = y + m_offset;
    for (const auto& [index, item] : m_cells) {
        if (x >= item.rect.left && x < item.rect.right && contentY >= item.rect.top &&
            contentY < item.rect.bottom) {
            return index;
        }
    }
    return -1;
}

void CHeadWnd::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    m_tracking = true;
    if (p.x() >= width() - kBarWidth) return;
    const int index = HitTest(p.x(), p.y());
    if (index == m_hover) return;
    const int old = m_hover;
    m_hover = index;
    RedrawCell(old);
    RedrawCell(index);
}

// The press is the grid's own: passed on, it would start a drag of the window around it.
void CHeadWnd::mousePressEvent(QMouseEvent* event) { event->accept(); }

void CHeadWnd::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint p = event->position().toPoint();
    const int index = HitTest(p.x(), p.y());
    if (index < 0 || index == m_selected) return;
    SelectHead(index);
    HeadItem copy = m_cells.at(index);
    // The cell's own pointer is filled in by painting, so the copy gets its picture from a fresh
    // lookup.
    copy.head = GetHeadImage(index);
    Platform::SendMsg(m_owner, WM_HEADSELECT, reinterpret_cast<WPARAM>(&copy), 0);
}

void CHeadWnd::leaveEvent(QEvent* /*event*/) {
    m_tracking = false;
    const int old = m_hover;
    m_hover = -1;
    RedrawCell(old);
}

void CHeadWnd::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (event->size() != m_layoutSize) m_dirty = true;
}

void CHeadWnd::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    // One step per event, however large the delta. The offset is not touched here; it changes in
    // OnMessage.
    if (delta != 0 && m_bar) m_bar->Scroll(delta > 0 ? 0 : 1, 1);
    event->accept();
}

LRESULT CHeadWnd::OnMessage(UINT id, WPARAM wParam, LPARAM lParam) {
    if (id != WM_SKINSCROLL || wParam != CScrollWnd::VERTICAL) return 0;
    EnsureLayout();
    // Clamped before the narrowing to int, so a huge value is not cut to a wrong one. Content 210
    // high in a window of 200 turns a request for 50 into 10.
    m_offset = static_cast<int>(std::clamp<LPARAM>(lParam, 0, MaxOffset()));
    update();
    return 0;
}
