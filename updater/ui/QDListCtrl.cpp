/*
 * Shows update tasks as rows of a scrolling table and turns their events into progress, state text
 * and an end. OnTaskEvent finds the row, lets UpdateRowFromEvent take one event and schedules a
 * paint. An ending event posts WM_TASKROW_DONE, which returns through OnMessage to OnTaskRowDone;
 * that fires taskFinished for the tasks' owner and removes the row. m_rows owns the rows, while
 * m_index, m_hovered and m_selected only point at them, so they must change together. Create has
 * to run before the list is used, since it makes the font, images and scroll bar.
 */
#include "updater/ui/QDListCtrl.h"

#include <QFontMetrics>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "updater/Core/Logger.h"
#include "updater/Core/UpdateTask.h"
#include "updater/Core/UpdateTaskManager.h"
#include "updater/ui/QDCanvas.h"
#include "updater/ui/QDScrollBar.h"
#include "updater/ui/QDText.h"
#include "updater/ui/SkinImageRegistry.h"

namespace {

// Row ids of the process: the first row is 1.
std::atomic<int> g_lastRowId{0};

// One set for the whole process, made on first use. SetColours replaces it for all lists, which
// pick it up at their next paint.
ListColours& CurrentColours() {
    static ListColours colours = QDListCtrl::ColoursForSkin(0);
    return colours;
}

// A share of a total as a whole percent, rounded, within 0 to 100; the old value when the
// total is 0.
int Percent(int64_t part, int64_t total, int old) {
    if (total == 0) return old;
    // Worked in double, so multiplying by 100 cannot overflow. 2 of 3 gives 66.67 + 0.5 = 67.17,
    // cut to 67; 150 of 100 is held at 100.
    const double share = static_cast<double>(part) / static_cast<double>(total) * 100.0 + 0.5;
    return static_cast<int>(std::clamp(share, 0.0, 100.0));
}

constexpr unsigned kHeaderFlags = DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS;

}  // namespace

ListColours QDListCtrl::ColoursForSkin(int skinId) {
    // Any id other than 2 gets the default set below.
    if (skinId == 2) {
        return {RGB(133, 212, 251), RGB(96, 197, 239), RGB(219, 240, 249), RGB(14, 109, 135),
                RGB(96, 197, 239)};
    }
    return {RGB(252, 211, 133), RGB(255, 244, 192), RGB(243, 241, 217), RGB(180, 85, 16),
            RGB(248, 228, 182)};
}

void QDListCtrl::SetColours(const ListColours& colours) { CurrentColours() = colours; }

ListColours QDListCtrl::Colours() { return CurrentColours(); }

QDListCtrl::QDListCtrl() {
    m_frame.setSingleShot(true);
    QObject::connect(&m_frame, &QTimer::timeout, this, [this] { update(); });
    // Any answer but Yes, closing the box included, counts as no.
    m_confirmer = [](QWidget* owner, const std::string& text, const std::string& caption) {
        return QMessageBox::question(owner, QString::fromStdString(caption),
                                     QString::fromStdString(text),
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
}

QDListCtrl::~QDListCtrl() = default;

void QDListCtrl::Create(QWidget* parent) {
    setParent(parent);
    setWindowTitle(QStringLiteral("DownloadList"));
    // The list starts empty; when it is given a size, resizeEvent places the scroll bar.
    setGeometry(QRect());
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);  // the paint covers everything; nothing is erased
    m_font = MakeQDFont("宋体", 12, 400);
    LoadSkinImages();
    // A repeated Create keeps the existing scroll bar. It is a child of the list, so Qt deletes it
    // with the list.
    if (m_scrollBar == nullptr) m_scrollBar = new QDScrollBar(Qt::Vertical, this);
    m_scrollBar->setGeometry(QRect());
    m_scrollBar->hide();
    show();
}

void QDListCtrl::LoadSkinImages() {
    // The pointers belong to the registry, so they are fetched again on WM_QDUI_SKINCHANGED.
    const SkinImageRegistry& registry = SkinImageRegistry::Instance();
    m_background = registry.FindImage("listctrl_bkg.bkg");
    m_columnLine = registry.FindImage("listctrl_bkg.columnline");
}

void QDListCtrl::AddColumn(int width, const std::string& title) {
    m_columns.push_back({width, title.substr(0, 259)});
}

int QDListCtrl::AddTaskRow() {
    // Ids are not reused after a row is removed, so a late WM_TASKROW_DONE finds no row instead of
    // a wrong one.
    const int id = ++g_lastRowId;
    // Each row is allocated on its own, so its address holds while the vector grows; the raw
    // pointers kept elsewhere depend on that.
    m_rows.push_back(std::make_unique<DownloadTaskRow>(this, id));
    DownloadTaskRow* row = m_rows.back().get();
    m_index[id] = row;
    // The first row of an empty list is selected, so CancelSelected has a target without a click.
    if (m_selected == nullptr) {
        m_selected = row;
        row->selected = true;
    }
    UpdateScrollBar();
    update();
    return id;
}

bool QDListCtrl::OnTaskEvent(int rowId, UpdateTask* task) {
    bool taken = false;
    if (DownloadTaskRow* row = FindRow(rowId); row != nullptr && task != nullptr) {
        // A row learns its task only here, from its first event. OnTaskRowDone needs this id to
        // find the task.
        row->taskId = task->Id();
        taken = UpdateRowFromEvent(row, task);
    }
    ScheduleRepaint();
    return taken;
}

int QDListCtrl::FrameInterval() const {
    const QScreen* shown = screen();
    const double rate = shown != nullptr ? shown->refreshRate() : 0;
    // A rate the screen cannot have is none.
    return rate >= 1 && rate <= 1000 ? static_cast<int>(std::ceil(1000 / rate)) : 17;
}

void QDListCtrl::ScheduleRepaint() {
    // A file's events come far faster than any screen shows them: one paint a frame.
    if (!m_frame.isActive()) m_frame.start(FrameInterval());
}

DownloadTaskRow* QDListCtrl::FindRow(int rowId) const {
    const auto found = m_index.find(rowId);
    return found != m_index.end() ? found->second : nullptr;
}

void QDListCtrl::PostRowDone(const DownloadTaskRow& row, int code) {
    // Posted, not called: UpdateRowFromEvent is still using the row, and OnTaskRowDone may delete
    // it. Only the id travels, so the row may also vanish before the message arrives.
    Platform::PostMsg(this, WM_TASKROW_DONE, static_cast<WPARAM>(row.rowId),
                      static_cast<LPARAM>(code));
}

bool QDListCtrl::UpdateRowFromEvent(DownloadTaskRow* row, UpdateTask* task) {
    row->taskName = task->DisplayName();
    // One call takes at most one event from the task. The name above is refreshed even when there
    // is none.
    if (!task->PopEvent(row->event)) return false;
    const UpdateEvent& e = row->event;
    // Two passes over the same code: this one keeps the byte counts and speed, the next sets the
    // state text and ends the row. The two progress codes go through both.
    switch (e.code) {
        case TASKEVT_DOWNLOAD_PROGRESS:
            // The file events below are measured against this total; while it is 0, Percent keeps
            // the old value.
            row->totalSize = e.total;
            // The download's own share from its start, not the check's 100 % until the first
            // bytes come; nothing to download is a download done.
            row->phase = DownloadTaskRow::kDownloading;
            row->percent = e.total == 0 ? 100 : Percent(e.done, e.total, row->percent);
            break;
        case TASKEVT_FILE_PROGRESS:
            row->phase = DownloadTaskRow::kDownloading;
            // The running file is added to the files already complete: with a total of 1000, 400
            // finished and 100 of 200 done, the row shows 50. At 200 of 200 it shows 60, and only
            // then does finishedBytes grow to 600; adding first would count the file twice.
            row->percent = Percent(row->finishedBytes + e.current, row->totalSize, row->percent);
            if (e.current == e.currentTotal) row->finishedBytes += e.current;
            break;
        case TASKEVT_SPEED:
            row->speed = e.speed;
            break;
        default:
            break;
    }
    switch (e.code) {
        case TASKEVT_FILE_COMPARED:
            row->phase = DownloadTaskRow::kChecking;
            row->stateText = "正在检测";
            row->percent = Percent(e.done, e.total, row->percent);
            break;
        case TASKEVT_CANCELLED:
            row->finished = true;
            PostRowDone(*row, TASKEVT_CANCELLED);
            break;
        case TASKEVT_UP_TO_DATE:
            row->stateText = "最新版本";
            row->percent = 100;
            row->finished = true;
            PostRowDone(*row, TASKEVT_UP_TO_DATE);
            break;
        case TASKEVT_FILE_PROGRESS:
        case TASKEVT_DOWNLOAD_PROGRESS:
            row->stateText = "正在下载";
            break;
        case TASKEVT_INSTALL_PROGRESS:
            row->phase = DownloadTaskRow::kInstalling;
            row->stateText = "正在安装";
            row->percent = Percent(e.done, e.total, row->percent);
            break;
        case TASKEVT_ERROR:
            // The state text and percent stay as they were. The error's text remains in
            // row->event, from which OnTaskRowDone passes it to the owner.
            row->finished = true;
            Refreshkit::LogLine("QDListCtrl", 323, Refreshkit::kLogError)
                << "更新出错,Name:" << e.taskName << " Desc:" << e.text;
            PostRowDone(*row, TASKEVT_ERROR);
            break;
        case TASKEVT_DONE:
            row->stateText = "安装成功";
            row->percent = 100;
            row->finished = true;
            PostRowDone(*row, TASKEVT_DONE);
            break;
        default:
            break;
    }
    // True means an event was taken, whatever its code.
    return true;
}

LRESULT QDListCtrl::CancelSelected() {
    if (m_selected == nullptr) return 0;
    // Called directly, so the question to the user is answered before this returns.
    return OnTaskRowDone(m_selected->rowId, TASKEVT_CANCELLED);
}

LRESULT QDListCtrl::OnTaskRowDone(int rowId, int code) {
    DownloadTaskRow* row = FindRow(rowId);
    // The row has already gone, for instance when its end was reported twice.
    if (row == nullptr) {
        repaint();
        return 0;
    }
    const int taskId = row->taskId;
    // Without a manager or a living task there is nothing to ask or announce, and only the row is
    // removed.
    if (m_manager != nullptr && m_manager->GetTask(taskId) != nullptr) {
        if (code == TASKEVT_CANCELLED &&
            !m_confirmer(this, "确定关闭末完成的更新任务吗?", "提示")) {
            return 0;  // the row and the task stay
        }
        // The question let the event loop run: the task or its row may have ended meanwhile.
        UpdateTask* task = m_manager->GetTask(taskId);
        row = FindRow(rowId);
        if (task == nullptr || row == nullptr) return 0;
        // The locked pointer keeps the task alive while the receivers run, even if its owner lets
        // go of it. The result is 0 for a completed update, 1 for an error and 2 for a cancel.
        TaskFinished finished{0, task->weak_from_this().lock(), {}};
        switch (code) {
            case TASKEVT_CANCELLED:
                finished.result = 2;
                finished.text = "任务被用户取消";
                break;
            case TASKEVT_UP_TO_DATE:
            case TASKEVT_DONE:
                finished.text = "完成更新";
                break;
            case TASKEVT_ERROR:
                finished.result = 1;
                finished.text = row->event.text;
                break;
            default:
                // The rows end with these codes only: anything else ends neither the row nor
                // the task, which stays its owner's to end.
                return 0;
        }
        // The owner of the tasks answers the end and releases the task.
        taskFinished.Fire(std::move(finished));
    }
    // Goes by id and not by the row pointer: a receiver may have removed the row already, and then
    // this does nothing.
    RemoveRow(rowId);
    repaint();
    return 0;
}

void QDListCtrl::RemoveRow(int rowId) {
    const auto found = m_index.find(rowId);
    if (found == m_index.end()) return;
    // Must come before the erase, so that neither pointer is left on the destroyed row. The walk
    // also clears them for rows ahead of it, which does no harm: if rows remain, both are set anew
    // below, and if none remain, both are null.
    for (const auto& row : m_rows) {
        if (row.get() == m_hovered) m_hovered = nullptr;
        if (row.get() == m_selected) m_selected = nullptr;
        if (row->rowId == rowId) break;
    }
    std::erase_if(m_rows, [rowId](const std::unique_ptr<DownloadTaskRow>& row) {
        return row->rowId == rowId;
    });
    m_index.erase(found);
    if (!m_rows.empty()) {
        // The first remaining row becomes both hovered and selected, so a cancel again has a
        // target.
        for (const auto& row : m_rows) row->hovered = row->selected = false;
        m_hovered = m_selected = m_rows.front().get();
        m_hovered->hovered = m_hovered->selected = true;
    }
    UpdateScrollBar();
    update();
}

DownloadTaskRow* QDListCtrl::RowAtPoint(QPoint point) const {
    // The header holds no row (a division that truncates toward zero would give row 0 there).
    if (point.y() < kHeaderHeight) return nullptr;
    // Content coordinates: with m_offset equal to one row height, a point on the first line below
    // the header gives index 1.
    const int index = (m_offset + point.y() - kHeaderHeight) / kRowHeight;
    if (index < 0 || index >= RowCount()) return nullptr;
    return m_rows[static_cast<size_t>(index)].get();
}

std::string QDListCtrl::FormatSize(int64_t bytes) {
    // 512 gives "0.5KB", 1536 "1.5KB" and 5242880 "5.0MB". Just under the limit, 1048575 still
    // reads "1024.0KB".
    if (bytes <= 0) return "-";
    char text[64];
    if (bytes < 1048576) {
        std::snprintf(text, sizeof text, "%0.1fKB", static_cast<double>(bytes) / 1024);
    } else {
        std::snprintf(text, sizeof text, "%0.1fMB", static_cast<double>(bytes) / 1048576);
    }
    return text;
}

std::string QDListCtrl::FormatSpeed(int64_t bytesPerSecond) {
    return bytesPerSecond > 0 ? FormatSize(bytesPerSecond) + "/秒" : "-";
}

// ---- scrolling ----

int QDListCtrl::MaxOffset() const {
    // Held at 0 for a window shorter than the header and bottom margin together.
    const int visible = std::max(0, height() - kHeaderHeight - kMarginBottom);
    // With 500 pixels of rows and 300 visible the offset may reach 200; when everything fits it is
    // 0.
    return std::max(0, RowCount() * kRowHeight - visible);
}

void QDListCtrl::ScrollTo(int offset) {
    // Callers may pass any offset, since it is limited here. At either end a further step changes
    // nothing and costs no repaint.
    offset = std::clamp(offset, 0, MaxOffset());
    if (offset == m_offset) return;
    // Set before UpdateScrollBar, which copies it into the bar's position.
    m_offset = offset;
    UpdateScrollBar();
    repaint();
}

void QDListCtrl::UpdateScrollBar() {
    // Fewer rows or a taller window can leave the old offset past the end, so it is pulled back
    // first.
    m_offset = std::clamp(m_offset, 0, MaxOffset());
    if (m_scrollBar == nullptr) return;
    const int visible = std::max(0, height() - kHeaderHeight - kMarginBottom);
    const int content = RowCount() * kRowHeight;
    QDScroll::ScrollInfo info;
    info.mask = QDScroll::SIF_RANGE | QDScroll::SIF_PAGE | QDScroll::SIF_POS;
    // The range names the last pixel, inclusive, as the platform's scroll bars count. With 500
    // pixels of rows and a page of 300, the highest position is 499 - 300 + 1 = 200, the same as
    // MaxOffset.
    info.max = std::max(0, content - 1);
    info.page = visible;
    info.pos = m_offset;
    m_scrollBar->SetScrollInfo(info, true);
    // Only when the rows do not fit, at the right edge below the header.
    const bool needed = content > visible && visible > 0;
    m_scrollBar->setGeometry(width() - kMarginRight - QDScrollBar::kArrowLength, kHeaderHeight,
                             QDScrollBar::kArrowLength, visible);
    m_scrollBar->setVisible(needed);
}

void QDListCtrl::OnVScroll(int code, int position) {
    using namespace QDScroll;
    setFocus();
    const int page = height();
    switch (code) {
        case SB_LINEUP:
            ScrollTo(std::max(0, m_offset - 32));
            break;
        case SB_LINEDOWN:
            ScrollTo(m_offset + 32);
            break;
        case SB_PAGEUP:
            ScrollTo(std::max(0, m_offset - page));
            break;
        case SB_PAGEDOWN:
            ScrollTo(m_offset + page);
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            ScrollTo(position);
            break;
        case SB_TOP:
            ScrollTo(0);
            break;
        case SB_BOTTOM:
            // ScrollTo cuts this down to MaxOffset, which shows the last rows.
            ScrollTo(16777215);
            break;
        default:
            break;
    }
}

LRESULT QDListCtrl::OnMessage(UINT id, WPARAM wParam, LPARAM lParam) {
    switch (id) {
        case WM_TASKROW_DONE:
            // The row id and the event code, as PostRowDone packed them.
            return OnTaskRowDone(static_cast<int>(wParam), static_cast<int>(lParam));
        case QDScroll::WM_VSCROLL:
            OnVScroll(QDScroll::CodeOf(wParam), QDScroll::PositionOf(wParam));
            return 0;
        case WM_QDUI_SKINCHANGED:
            LoadSkinImages();
            if (m_scrollBar != nullptr) {
                m_scrollBar->LoadSkinImages();
                m_scrollBar->update();
            }
            update();
            return 0;
        default:
            return 0;
    }
}

// ---- input ----

void QDListCtrl::resizeEvent(QResizeEvent* /*event*/) { UpdateScrollBar(); }

void QDListCtrl::mouseMoveEvent(QMouseEvent* event) {
    DownloadTaskRow* row = RowAtPoint(event->position().toPoint());
    // A point over the header or below the last row leaves the hover on the row that had it.
    if (row != nullptr && row != m_hovered) {
        if (m_hovered != nullptr) m_hovered->hovered = false;
        m_hovered = row;
        row->hovered = true;
    }
    update();
}

void QDListCtrl::mousePressEvent(QMouseEvent* event) {
    // The row comes from m_hovered, as mouseMoveEvent or RemoveRow left it, and not from the
    // position of the press.
    if (event->button() == Qt::LeftButton && m_hovered != nullptr) {
        if (m_selected != nullptr) m_selected->selected = false;
        m_selected = m_hovered;
        m_selected->selected = true;
        update();
    }
    event->accept();  // the panel behind the list does not see it
}

// Losing the focus forgets the hover only: the panel's cancel button takes the focus, and the
// selected row is the one it cancels.
void QDListCtrl::focusOutEvent(QFocusEvent* /*event*/) {
    if (m_hovered != nullptr) m_hovered->hovered = false;
    m_hovered = nullptr;
    update();
}

void QDListCtrl::wheelEvent(QWheelEvent* event) {
    const int delta = static_cast<int16_t>(event->angleDelta().y());
    // A notch up, 120, gives -kRowHeight, and half of that moves the view half a row toward the
    // top. A notch down moves it as far the other way.
    const int step = (-kRowHeight * delta) / 120;  // both divisions truncate toward zero
    ScrollTo(std::max(0, m_offset + step / 2));
    event->accept();
}

// ---- painting ----

void QDListCtrl::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    QDCanvas canvas(painter, true);
    canvas.Painter().setFont(m_font);
    const int w = width(), h = height();
    const ListColours colours = Colours();
    // Drawn first and over the whole window, because Qt erases nothing beforehand.
    canvas.DrawNineSlice(m_background, Rect{0, 0, w, h}, 4, 26, 4, 12);
    DrawHeader(canvas);
    // The clip keeps rows that are scrolled partly out of view from painting over the header or
    // the bottom margin.
    canvas.Save();
    canvas.IntersectClip(
        QRect(kMarginLeft, kHeaderHeight, w - 2 * kMarginLeft, h - kHeaderHeight - kMarginBottom));
    DrawGrid(canvas, colours);
    // Counted from the header's lower edge. With an offset of one row height the first row ends
    // exactly at that edge and the second starts there.
    int y = -m_offset;
    for (const auto& row : m_rows) {
        if (y >= h) break;
        const Rect rect{kMarginLeft, kHeaderHeight + y, w, kHeaderHeight + y + kRowHeight};
        if (rect.bottom >= 0 && canvas.IsVisible(rect)) row->Draw(canvas, rect, m_font);
        y += kRowHeight;
    }
    canvas.Restore();
}

void QDListCtrl::DrawHeader(QDCanvas& canvas) {
    const QFontMetrics metrics(m_font);
    const COLORREF colour = Colours().header;
    int x = 0;
    for (const Column& column : m_columns) {
        const QString title = QString::fromStdString(column.title);
        const int textWidth = metrics.horizontalAdvance(title);
        const int textHeight = metrics.height();
        // A 60-pixel title in a 100-pixel column starts 20 pixels in. One wider than its column
        // gets a negative inset and sticks out on both sides.
        const int left = x + (column.width - textWidth) / 2;
        const int top = (kHeaderHeight - textHeight) / 2 + 2;
        DrawTextDt(canvas.Painter(), m_font, Rect{left, top, left + textWidth, top + kHeaderHeight},
                   kHeaderFlags, title, colour);
        // Advanced before the separator is drawn, so the line stands at the column's right edge.
        x += column.width;
        canvas.DrawImageAt(m_columnLine, x, 5, 255);
    }
}

void QDListCtrl::DrawGrid(QDCanvas& canvas, const ListColours& colours) {
    QPainter& painter = canvas.Painter();
    const int w = width(), h = height();
    bool first = true;
    // The stripes run down to the window's bottom however few rows there are, so the empty part of
    // the list is covered too. They start at the header and do not move with the offset.
    for (int y = kHeaderHeight; y < h; y += kRowHeight, first = !first) {
        painter.fillRect(QRect(kMarginLeft, y, w - 2 * kMarginLeft, kRowHeight),
                         first ? ToQColor(colours.stripe) : QColor(255, 255, 255));
    }
    int x = 0;
    const QColor line = ToQColor(colours.line);
    // At most four lines: the left edge and the right edges of the first three columns. With two
    // columns i runs from 0 to 2, and the size test keeps the last pass from reading a third
    // width.
    for (size_t i = 0; i <= std::min<size_t>(3, m_columns.size()); ++i) {
        painter.fillRect(QRect(x, kHeaderHeight, 1, h - 1 - kHeaderHeight), line);
        if (i < m_columns.size()) x += m_columns[i].width;
    }
}
