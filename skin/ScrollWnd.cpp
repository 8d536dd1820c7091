/*
 * Draws a skinned scroll bar inside its owner and turns mouse input into offsets for it.
 * CScrollModel holds the geometry; the handlers here ask it which part was hit, step or drag it,
 * and Report sends the resulting offset to the owner as WM_SKINSCROLL. m_state holds the one part
 * that is hot or pressed, and painting picks the image row from it. Init has to come before
 * SetContent, since the arrow length that the track is computed from is a cell of the image.
 */
#include "skin/ScrollWnd.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/WindowMessage.h"
#include "skin/SkinAssets.h"

namespace {

// Part states: which part is hot and how (0 nothing).
enum {
    // Each pressed value is its hover value plus one; LookRow and mouseMoveEvent depend on that.
    LEFT_HOVER = 2,
    LEFT_PRESSED = 3,
    RIGHT_HOVER = 5,
    RIGHT_PRESSED = 6,
    UP_HOVER = 8,
    UP_PRESSED = 9,
    DOWN_HOVER = 11,
    DOWN_PRESSED = 12,
    THUMB_HOVER = 14,
    THUMB_DRAGGED = 15,
};

// Image columns.
enum {
    // The order of the cells in the image, seven across, which LoadImage divides the width by.
    COL_UP = 0,
    COL_DOWN = 1,
    COL_VTHUMB = 2,
    COL_TRACK = 3,
    COL_LEFT = 4,
    COL_RIGHT = 5,
    COL_HTHUMB = 6
};

// The image row of a part for the state: 1 hover, 2 pressed, else 0.
int LookRow(int state, int hover) {
    if (state == hover) return 1;
    if (state == hover + 1) return 2;
    return 0;
}

}  // namespace

CScrollWnd::CScrollWnd(QWidget* owner) : QWidget(owner), m_owner(owner) {
    setMouseTracking(true);
    // Promises Qt that each paint covers the whole widget; the tiled track in paintEvent does so.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 10, 10);
    hide();  // the first SetContent places and shows it
    m_repeat.setInterval(kRepeatMs);
    QObject::connect(&m_repeat, &QTimer::timeout, this, [this] { OnRepeatTimer(); });
}

CScrollWnd::~CScrollWnd() = default;

void CScrollWnd::Init(const std::string& imagePath, int orientation, int lineStep) {
    // Any value but HORIZONTAL means vertical. It is set before LoadImage, which chooses the arrow
    // length by it.
    m_orientation = orientation == HORIZONTAL ? HORIZONTAL : VERTICAL;
    m_lineStep = lineStep;
    LoadImage(imagePath);
}

void CScrollWnd::LoadImage(const std::string& imagePath) {
    m_image = imagePath.empty() ? nullptr : SkinLoadImage(imagePath);
    // An image of 112 x 48 gives cells of 16 x 16: seven columns, and three rows for normal, hover
    // and pressed. Without an image the cells are 0 and paintEvent draws nothing.
    m_cellWidth = m_image ? m_image->width() / 7 : 0;
    m_cellHeight = m_image ? m_image->height() / 3 : 0;
    m_model.SetArrowLength(m_orientation == HORIZONTAL ? m_cellWidth : m_cellHeight);
}

void CScrollWnd::SetImage(const std::string& imagePath) {
    // Only replaces an image; a bar that has none stays without.
    if (m_image) LoadImage(imagePath);
    update();
}

void CScrollWnd::SetContent(int contentLength, int contentOffset, int left, int top, int right,
                            int bottom) {
    const int visible = m_orientation == HORIZONTAL ? right - left : bottom - top;
    // The model refuses when the visible length covers the content, and the bar then disappears.
    if (!m_model.SetContent(contentLength, contentOffset, visible)) {
        hide();
        return;
    }
    const QRect place(left, top, right - left, bottom - top);
    if (geometry() != place) setGeometry(place);
    update();
    show();
}

void CScrollWnd::Scroll(int direction, int count) {
    // Widened before multiplying, so a large count cannot overflow; the model clamps the result.
    // With a line step of 20, a count of 3 moves 60 units, back for direction 0 and forward for
    // any other.
    const long long units = static_cast<long long>(m_lineStep) * count;
    if (auto offset = m_model.StepBy(direction == 0 ? -units : units)) Report(*offset);
    update();
}

void CScrollWnd::Report(int offset) {
    Platform::SendMsg(m_owner, WM_SKINSCROLL, static_cast<WPARAM>(m_orientation), offset);
}

void CScrollWnd::SetState(int state) {
    if (state == m_state) return;
    m_state = state;
    update();
}

// Runs for the press and again for each tick of m_repeat while the button is held. Every run tests
// the point afresh: when steps on the track have brought the thumb under the pointer, the hit
// becomes PART_THUMB, the stepping ends and a drag starts.
void CScrollWnd::OnButtonDown(QPoint p) {
    m_held = true;
    const bool vertical = m_orientation == VERTICAL;
    const CScrollModel::Part part =
        rect().contains(p) ? m_model.HitTest(Along(p)) : CScrollModel::PART_NONE;
    std::optional<int> offset;
    switch (part) {
        case CScrollModel::PART_FIRST_ARROW:
            m_state = vertical ? UP_PRESSED : LEFT_PRESSED;
            offset = m_model.StepBy(-m_lineStep);
            break;
        case CScrollModel::PART_TRACK_BEFORE:
            m_state = 0;
            // The track moves two line steps where an arrow moves one: 40 units against 20 for a
            // line step of 20.
            offset = m_model.StepBy(-2LL * m_lineStep);
            break;
        case CScrollModel::PART_SECOND_ARROW:
            m_state = vertical ? DOWN_PRESSED : RIGHT_PRESSED;
            offset = m_model.StepBy(m_lineStep);
            break;
        case CScrollModel::PART_TRACK_AFTER:
            m_state = 0;
            offset = m_model.StepBy(2LL * m_lineStep);
            break;
        case CScrollModel::PART_THUMB:
            m_lastMouse = p;
            m_state = THUMB_DRAGGED;
            break;
        case CScrollModel::PART_NONE:
            break;
    }
    if (offset) Report(*offset);
    if (part != CScrollModel::PART_NONE) update();
    // The bar takes no focus itself, so a press on it gives the focus to the owner.
    if (m_owner != nullptr) m_owner->setFocus(Qt::MouseFocusReason);
}

void CScrollWnd::OnRepeatTimer() {
    if (m_held) {
        OnButtonDown(m_cursor);
    } else {
        m_repeat.stop();  // the release went elsewhere
    }
}

void CScrollWnd::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Kept for the timer, which has no event to take a position from.
    m_cursor = event->position().toPoint();
    OnButtonDown(m_cursor);  // the widget keeps the mouse until the release
    if (!m_byHand && !m_repeat.isActive()) m_repeat.start();
}

void CScrollWnd::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    m_cursor = p;
    m_tracking = true;
    if (m_state == THUMB_DRAGGED) {
        const int delta = Along(p) - Along(m_lastMouse);
        // Follows the pointer even when the thumb is pinned at an end, so a move back shifts the
        // thumb at once.
        m_lastMouse = p;
        // With arrows of 16, a visible length of 132 and a content of 400, the track is 100 and
        // the scale 0.25; a thumb dragged to 66 stands 50 past the arrow and reports offset 200.
        if (auto offset = m_model.DragBy(delta)) Report(*offset);
        update();
        return;
    }
    const bool vertical = m_orientation == VERTICAL;
    int hot = 0;
    switch (rect().contains(p) ? m_model.HitTest(Along(p)) : CScrollModel::PART_NONE) {
        case CScrollModel::PART_FIRST_ARROW:
            hot = vertical ? UP_HOVER : LEFT_HOVER;
            break;
        case CScrollModel::PART_SECOND_ARROW:
            hot = vertical ? DOWN_HOVER : RIGHT_HOVER;
            break;
        case CScrollModel::PART_THUMB:
            hot = THUMB_HOVER;
            break;
        default:
            break;
    }
    // A part that is already hot or pressed keeps its look.
    if (hot != 0 && (m_state == hot || m_state == hot + 1)) return;
    SetState(hot);
}

void CScrollWnd::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    m_held = false;
    m_repeat.stop();
    SetState(0);
}

void CScrollWnd::leaveEvent(QEvent* /*event*/) {
    m_tracking = false;
    // A held button keeps its look and its drag when the pointer leaves; the release resets it.
    if (!m_held) SetState(0);
}

void CScrollWnd::DrawCell(QPainter& painter, int column, int row, int x, int y) const {
    painter.drawImage(QPoint(x, y), *m_image,
                      QRect(column * m_cellWidth, row * m_cellHeight, m_cellWidth, m_cellHeight));
}

// Builds the thumb from a cap of 2 pixels at each end and a middle repeated between them. A
// vertical thumb of 33 with cells 16 high has 29 pixels to fill from a slice of 12, so it draws
// 12, 12 and a cut piece of 5.
void CScrollWnd::DrawThumb(QPainter& painter, int row) const {
    const int pos = m_model.ThumbPos();
    const int length = m_model.ThumbLength();
    const int cw = m_cellWidth;
    const int ch = m_cellHeight;
    const int top = row * ch;
    if (length < 4) return;  // too short for its caps
    if (m_orientation == VERTICAL) {
        // Caps: the top two rows of the up arrow, the last two of the thumb cell.
        painter.drawImage(QPoint(0, pos), *m_image, QRect(COL_UP * cw, top, cw, 2));
        const QRect middle(COL_VTHUMB * cw, top + 2, cw, ch - 4);
        // The height test also ends the loop for cells of 4 pixels or less, where y would never
        // advance.
        for (int y = pos + 2; y < pos + length - 2 && middle.height() > 0; y += middle.height()) {
            const int h = std::min(middle.height(), pos + length - 2 - y);
            painter.drawImage(QPoint(0, y), *m_image, QRect(middle.x(), middle.y(), cw, h));
        }
        painter.drawImage(QPoint(0, pos + length - 2), *m_image,
                          QRect(COL_VTHUMB * cw, top + ch - 2, cw, 2));
    } else {
        painter.drawImage(QPoint(pos, 0), *m_image, QRect(COL_LEFT * cw, top, 2, ch));
        // Across, both caps come from the arrow cells, and the middle leaves out 2 pixels at each
        // side of the thumb cell.
        const QRect middle(COL_HTHUMB * cw + 2, top, cw - 4, ch);
        for (int x = pos + 2; x < pos + length - 2 && middle.width() > 0; x += middle.width()) {
            const int w = std::min(middle.width(), pos + length - 2 - x);
            painter.drawImage(QPoint(x, 0), *m_image, QRect(middle.x(), middle.y(), w, ch));
        }
        painter.drawImage(QPoint(pos + length - 2, 0), *m_image,
                          QRect(COL_RIGHT * cw + cw - 2, top, 2, ch));
    }
}

void CScrollWnd::paintEvent(QPaintEvent* /*event*/) {
    if (!m_image || m_cellWidth <= 0 || m_cellHeight <= 0) return;
    QPainter painter(this);
    // The track has no hover or pressed look, so row 0 serves. It goes under everything first, and
    // see-through pixels of the arrows and thumb show it.
    const QImage track = m_image->copy(COL_TRACK * m_cellWidth, 0, m_cellWidth, m_cellHeight);
    painter.drawTiledPixmap(rect(), QPixmap::fromImage(track));
    const bool vertical = m_orientation == VERTICAL;
    if (vertical) {
        DrawCell(painter, COL_UP, LookRow(m_state, UP_HOVER), 0, 0);
        DrawThumb(painter, LookRow(m_state, THUMB_HOVER));
        DrawCell(painter, COL_DOWN, LookRow(m_state, DOWN_HOVER), 0, height() - m_cellHeight);
    } else {
        DrawCell(painter, COL_LEFT, LookRow(m_state, LEFT_HOVER), 0, 0);
        DrawThumb(painter, LookRow(m_state, THUMB_HOVER));
        DrawCell(painter, COL_RIGHT, LookRow(m_state, RIGHT_HOVER), width() - m_cellWidth, 0);
    }
}
