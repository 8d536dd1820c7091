/*
 * Shows task rows in a scrolled column and turns clicks and expired countdowns into notices for
 * the owner. Rows are kept by task id and laid out in content coordinates; m_offset is the content
 * line at the window's top, so painting subtracts it and the mouse handlers add it. SetTask
 * changes only data, and RebuildList must follow to place the rows. Scrolling arrives as
 * WM_SKINSCROLL, and each paint hands the current extent back to the scroll bar.
 */
#include "service/TaskListWnd.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

#include "skin/ScrollWnd.h"
#include "skin/SkinAssets.h"
#include "util/Font.h"
#include "util/Image.h"
#include "util/ResourceCache.h"
#include "util/StringUtil.h"

namespace {

constexpr unsigned kLine = DT_SINGLELINE | DT_NOPREFIX;
constexpr int kTypeFrames = 3;
constexpr int kBtnColumns = 4;
constexpr int kBtnRows = 5;

QString Text(const std::string& text) { return QString::fromStdString(text); }

Rect At(const Rect& row, int left, int top, int right, int bottom) {
    return Rect{row.left + left, row.top + top, row.left + right, row.top + bottom};
}

}  // namespace

CTaskListWnd::CTaskListWnd(QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt sends moves only while a button is held, and the row buttons would not
    // light up on hover.
    setMouseTracking(true);
    // Qt no longer clears the background, so paintEvent has to fill the area it owns before
    // drawing.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_countdown.setInterval(kCountdownMs);
    connect(&m_countdown, &QTimer::timeout, this, [this] { OnCountdownTimer(); });
}

CTaskListWnd::~CTaskListWnd() = default;

void CTaskListWnd::Init(const std::string& skinFolder, const TaskListColours& colours) {
    m_skinFolder = skinFolder;
    m_colours = colours;
    m_type.Load(skinFolder + "type.png");
    m_btn.Load(skinFolder + "btn.png");
    // The sizes come from the images just loaded, so this has to follow both loads.
    LoadImages();
    // Created on each call, so Init is for one call only; later skins go through ReloadSkin.
    m_scroll = new CScrollWnd(this);
    m_scroll->setObjectName(QString::number(kScrollId));
    // A provisional size; paintEvent passes the real strip with SetContent.
    m_scroll->setGeometry(0, 0, 10, 10);
    m_scroll->Init(skinFolder + "..\\common\\scrollbar.png", CScrollWnd::VERTICAL, kLineStep);
    m_countdown.start();
}

void CTaskListWnd::ReloadSkin(const std::string& skinFolder, const TaskListColours& colours) {
    m_skinFolder = skinFolder;
    m_colours = colours;
    if (m_type) m_type.Load(skinFolder + "type.png");
    if (m_btn) m_btn.Load(skinFolder + "btn.png");
    LoadImages();
    if (m_scroll != nullptr) m_scroll->SetImage(skinFolder + "..\\common\\scrollbar.png");
    // The new images may have other frame sizes, and the rows and their buttons are placed by
    // them.
    RebuildList();
}

void CTaskListWnd::LoadImages() {
    // type.png stacks its 3 frames vertically. Without it rows have no height, and paintEvent
    // skips them all.
    m_rowSize = m_type ? QSize(m_type.width(), m_type.height() / kTypeFrames) : QSize(0, 0);
    // One column per button state, one row per task status: an image of 320 x 150 gives buttons of
    // 80 x 30.
    m_btnSize = m_btn ? QSize(m_btn.width() / kBtnColumns, m_btn.height() / kBtnRows) : QSize(0, 0);
}

void CTaskListWnd::SetTask(int id, int status, int progress, int lefttime) {
    auto row = m_rows.find(id);
    if (row == m_rows.end()) {
        auto info = m_infos.find(id);
        // A task without a definition is dropped silently, as there would be no name or total to
        // show.
        if (info == m_infos.end()) return;
        row = m_rows.emplace(id, TaskListItem::FromInfo(info->second)).first;
    }
    // An existing row keeps its button state, so a report does not disturb a hover or a press.
    row->second.SetState(status, progress, lefttime);
}

void CTaskListWnd::RemoveTask(int id) {
    m_rows.erase(id);
    // The rows below move up, so all of them are placed again.
    RebuildList();
}

void CTaskListWnd::ClearTasks() {
    m_rows.clear();
    RebuildList();
}

TaskInfo CTaskListWnd::GetTaskInfo(int id) const {
    auto info = m_infos.find(id);
    if (info != m_infos.end()) return info->second;
    TaskInfo empty;
    empty.id = -1;
    return empty;
}

void CTaskListWnd::RebuildList() {
    const int h = m_rowSize.height();
    // Never less than the window, so a short list cannot scroll. In a window 333 high, 5 rows of
    // 120 make 600 and a largest offset of 267.
    m_contentHeight = std::max(height(), static_cast<int>(m_rows.size()) * h);
    int index = 0;
    for (auto& [id, row] : m_rows) {
        row.Place(index++, m_rowSize.width(), h, m_btnSize.width(), m_btnSize.height());
    }
    // If those 5 rows shrink to 3, the content is 360 and an offset of 267 is pulled back to 27.
    m_offset = std::clamp(m_offset, 0, MaxOffset());
    update();
}

int CTaskListWnd::MaxOffset() const { return std::max(0, m_contentHeight - height()); }

int CTaskListWnd::VisibleWidth() const {
    // The strip is given up only when the content is taller than the window.
    return m_contentHeight > height() ? width() - kScrollStrip : width();
}

void CTaskListWnd::Notify(int id, TaskAction action) {
    // Callers are looping over m_rows at this point. Posting matters because a handler run on the
    // spot could erase rows and break their iterators.
    if (m_owner != nullptr)
        Platform::PostMsg(m_owner, WM_TASKLISTNOTIFY, static_cast<WPARAM>(id),
                          static_cast<LPARAM>(action));
}

void CTaskListWnd::OnCountdownTimer() {
    for (auto& [id, row] : m_rows) {
        bool timeUp = false;
        // CountDown is false for rows that are not running or show no time, so they cause no
        // repaint.
        if (!row.CountDown(&timeUp)) continue;
        update();
        if (timeUp) Notify(id, kTaskTimeUp);
    }
}

LRESULT CTaskListWnd::OnMessage(UINT id, WPARAM wParam, LPARAM lParam) {
    if (id != WM_SKINSCROLL || wParam != CScrollWnd::VERTICAL) return 0;
    // The position from the scroll bar is limited again, since the content may have become
    // shorter.
    m_offset = std::clamp(static_cast<int>(lParam), 0, MaxOffset());
    update();
    return 0;
}

void CTaskListWnd::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The content height, the largest offset and the need for a scroll bar all depend on the
    // window's height.
    RebuildList();
}

void CTaskListWnd::paintEvent(QPaintEvent* /*event*/) {
    m_offset = std::clamp(m_offset, 0, MaxOffset());
    const int visibleWidth = VisibleWidth();
    QPainter painter(this);
    // Filled before the translation, so in window coordinates; the clip then keeps wide rows out
    // of the scroll strip.
    painter.fillRect(QRect(0, 0, visibleWidth, height()), ToQColor(m_colours.background));
    painter.setClipRect(QRect(0, 0, visibleWidth, height()));
    painter.translate(0, -m_offset);
    const int bandTop = m_offset, bandBottom = m_offset + height();
    for (const auto& [id, row] : m_rows) {
        // With offset 27 and height 333 the band is 27 to 360: row 0 (0 to 120) is drawn, while
        // row 3 (360 to 480) is skipped.
        if (row.rowRect.bottom <= bandTop || row.rowRect.top >= bandBottom) continue;
        DrawRow(painter, row);
    }
    painter.end();
    if (m_scroll != nullptr) {
        m_scroll->SetContent(m_contentHeight, m_offset, width() - kScrollStrip, 0, width(),
                             height());
    }
}

void CTaskListWnd::DrawRow(QPainter& painter, const TaskListItem& row) const {
    const Rect& r = row.rowRect;
    const int w = m_rowSize.width(), h = m_rowSize.height();
    // A type outside the 3 frames draws no background, but the texts still appear.
    if (m_type && row.type >= 0 && row.type < kTypeFrames) {
        painter.drawImage(QPoint(r.left, r.top), *m_type, QRect(0, h * row.type, w, h));
    }
    if (m_btn && row.buttonState >= 0 && row.buttonState < kBtnColumns && row.status >= 0 &&
        row.status < kBtnRows) {
        const int bw = m_btnSize.width(), bh = m_btnSize.height();
        // The frame is picked by state across and status down: state 2 and status 4 with 80 x 30
        // frames start at 160, 120.
        painter.drawImage(QPoint(row.buttonRect.left, row.buttonRect.top), *m_btn,
                          QRect(bw * row.buttonState, bh * row.status, bw, bh));
    }
    const int flags = TextFlagsFromDt(DT_LEFT | kLine);
    DrawTextPlain(painter, GetFont("宋体,14,1"), At(r, 100, 18, 300, 33), flags, Text(row.name),
                  m_colours.name);
    DrawTextPlain(painter, GetFont("宋体,13,0"), At(r, 138, 40, 388, 55), flags, Text(row.dsp),
                  m_colours.dsp);
    std::string progress;
    FormatString(progress, "%d/%d", row.progress, row.total);
    DrawTextPlain(painter, GetFont("宋体,13,0"), At(r, 138, 60, 388, 75), flags, Text(progress),
                  m_colours.progress);
    int k = 0;
    for (const auto& [item, count] : row.rewards) {
        // Rewards stand 70 pixels apart in item id order; the second picture spans 208 to 233. A
        // missing picture still leaves its count visible.
        const int dx = 70 * k++;
        if (const QImage* picture = GetPropImage(item)) {
            painter.drawImage(At(r, 138 + dx, 75, 163 + dx, 100).ToQRect(), *picture);
        }
        DrawTextPlain(painter, GetFont("宋体,12,0"), At(r, 168 + dx, 84, 183 + dx, 97), flags,
                      Text("×"), m_colours.rewards);
        DrawTextPlain(painter, GetFont("宋体,13,0"), At(r, 180 + dx, 82, 225 + dx, 95), flags,
                      QString::number(count), m_colours.rewards);
    }
    // The same condition under which CountDown ticks, so a time is shown only while it runs.
    if (row.showlefttime && row.status == 1) {
        DrawTextPlain(painter, GetFont("宋体,13,1"), At(r, 300, 15, 495, 30),
                      TextFlagsFromDt(DT_RIGHT | kLine), Text(row.LeftTimeText()),
                      m_colours.lefttime);
    }
}

void CTaskListWnd::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // Every row gets the move, not just the one under the mouse, so that the button just left
    // returns to normal.
    for (auto& [id, row] : m_rows)
        if (row.MouseMove(p.x(), p.y() + m_offset)) update();
}

void CTaskListWnd::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint p = event->position().toPoint();
    for (auto& [id, row] : m_rows)
        if (row.MouseDown(p.x(), p.y() + m_offset)) update();
}

void CTaskListWnd::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint p = event->position().toPoint();
    for (auto& [id, row] : m_rows) {
        // A fresh empty value for each row, because MouseUp writes it only when the row asks for
        // something.
        std::optional<TaskAction> notify;
        if (row.MouseUp(p.x(), p.y() + m_offset, &notify)) update();
        if (notify) Notify(id, *notify);
    }
}

void CTaskListWnd::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    // m_offset is not touched here; it changes when the scroll bar's message reaches OnMessage. A
    // purely horizontal wheel turn has delta 0 and is ignored.
    if (m_scroll != nullptr && delta != 0) m_scroll->Scroll(delta > 0 ? 0 : 1, 1);
    // Accepted even when nothing scrolls, so the event does not travel on to the parent window.
    event->accept();
}
