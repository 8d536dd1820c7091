/*
 * Draws and runs a pop-up grid of pictures whose choice goes to an owner as a message. LoadFaces
 * must come first: it lays out the cells, reads as many faces as there are cells and leaves their
 * pictures undecoded. The first paint calls Grid, which decodes the pictures and caches the
 * finished image; later paints copy it and add the hover frame. Mouse moves keep m_hover, the one
 * value that painting and the button release both read. However the picker is hidden, the Hide
 * event drops the cache and the pictures, so the next paint builds them again.
 */
#include "room/FaceDlg.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "platform/TaskBar.h"
#include "skin/ChatText.h"
#include "skin/PopupOwner.h"
#include "skin/SkinGeometry.h"
#include "skin/SkinWindow.h"
#include "util/Image.h"
#include "util/StringUtil.h"

namespace {

constexpr int kCell = 30;

void FrameCell(QPainter& painter, const Rect& cell, COLORREF colour) {
    painter.setPen(QPen(ToQColor(colour), 1));
    painter.setBrush(Qt::NoBrush);
    // With a 1-pixel pen drawRect covers one pixel more than the size it gets, so the 1 taken off
    // keeps the frame inside the cell: a cell from 15 to 45 is framed on pixels 15 to 44.
    painter.drawRect(cell.left, cell.top, cell.Width() - 1, cell.Height() - 1);
}

}  // namespace

std::vector<Rect> FaceGridCells(int width, int height) {
    const int columns = width / kCell - 1;
    // Integer division leaves the remainder to the margins: a width of 290 gives 290 / 30 - 1 = 8
    // columns and a left margin of (290 - 240) / 2 = 25. Any side under 60 gives no cells at all.
    const int rows = height / kCell - 1;
    std::vector<Rect> cells;
    if (columns <= 0 || rows <= 0) return cells;
    const int left = (width - columns * kCell) / 2;
    const int top = (height - rows * kCell) / 2;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int x = left + kCell * c, y = top + kCell * r;
            cells.push_back(Rect{x, y, x + kCell, y + kCell});
        }
    }
    return cells;
}

// The result doubles as the face index, since cells and faces are both numbered from 0 in reading
// order: with 8 columns, index 10 is the third cell of the second row.
int FaceCellAt(const std::vector<Rect>& cells, int x, int y) {
    for (size_t i = 0; i < cells.size(); ++i) {
        if (PtInRect(cells[i], x, y)) return static_cast<int>(i);
    }
    return -1;
}

PickerFaces ReadPickerFaces(const std::string& gifFolder, size_t maxCells) {
    const FaceConfig config = ReadFaceConfig(gifFolder, maxCells);
    PickerFaces picker;
    picker.num = config.num;
    std::vector<std::string> fields;
    for (size_t i = 0; i < config.values.size(); ++i) {
        if (SplitString(config.values[i], ',', fields) < 2) continue;
        // The key is the position in the config, not a running count, so a skipped value leaves a
        // gap and the faces after it keep their cells.
        picker.faces[static_cast<int>(i)] = PickerFace{fields[0], fields[1]};
    }
    return picker;
}

CFaceDlg::CFaceDlg(Platform::IMsgReceiver* owner, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint), m_owner(owner) {
    // Without tracking, Qt reports moves only while a button is held, and the hover frame would
    // not follow the pointer.
    setMouseTracking(true);
    // Qt no longer clears the background before a paint, so paintEvent has to cover the whole
    // window, which the grid image does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowOpacity(kOpacity / 255.0);
    Platform::KeepOutOfTaskBar(this);
}

CFaceDlg::~CFaceDlg() = default;

void CFaceDlg::LoadFaces(const std::string& folder, COLORREF fill, COLORREF border, COLORREF cell,
                         COLORREF hover) {
    KeepSkin(folder, fill, border, cell, hover);
    setGeometry(0, 0, kWidth, kHeight);
    m_cells = FaceGridCells(kWidth, kHeight);
    m_hover = -1;
    const std::string gif = folder + "gif\\";
    // The cells must be laid out by now: their number (8 x 5 = 40) caps how many keys are read.
    const PickerFaces read = ReadPickerFaces(gif, m_cells.size());
    m_faceCount = read.num;
    m_faces.clear();
    for (const auto& [index, face] : read.faces) {
        Face& kept = m_faces[index];
        kept.code = face.code;
        kept.picture.Load(gif + face.file);
    }
    m_gridSize = QSize(kWidth, kHeight);
    // A null grid is the sign to draw afresh; without this reset the next paint would copy the old
    // image.
    m_grid = QImage();
    update();
}

void CFaceDlg::ReloadSkin(const std::string& folder, COLORREF fill, COLORREF border, COLORREF cell,
                          COLORREF hover) {
    KeepSkin(folder, fill, border, cell, hover);
    m_gridSize = size();
    m_grid = QImage();
    update();
}

void CFaceDlg::KeepSkin(const std::string& folder, COLORREF fill, COLORREF border, COLORREF cell,
                        COLORREF hover) {
    m_folder = folder;
    m_fill = fill;
    m_border = border;
    m_cell = cell;
    m_hoverColour = hover;
}

// Do not keep the pointer: LoadFaces clears the entries and every hide drops the pictures.
const QImage* CFaceDlg::FacePicture(int index) const {
    auto found = m_faces.find(index);
    return found == m_faces.end() ? nullptr : found->second.picture.get();
}

// Asks IsDecoded rather than FacePicture, which would decode the very pictures it is looking for.
bool CFaceDlg::HoldsPictures() const {
    if (!m_grid.isNull()) return true;
    for (const auto& [index, face] : m_faces) {
        if (face.picture.IsDecoded()) return true;
    }
    return false;
}

std::string CFaceDlg::FaceCode(int index) const {
    auto found = m_faces.find(index);
    return found == m_faces.end() ? std::string() : found->second.code;
}

const QImage& CFaceDlg::Grid() const {
    if (!m_grid.isNull()) return m_grid;
    // A zero or negative side would make a null image, which no painter can draw on and which
    // would count as not yet drawn. Before LoadFaces the size is Qt's default of -1 x -1, so the
    // image is 1 x 1.
    m_grid = QImage(std::max(m_gridSize.width(), 1), std::max(m_gridSize.height(), 1),
                    QImage::Format_ARGB32_Premultiplied);
    m_grid.fill(Qt::black);  // what the rounded corners leave, as a fresh bitmap has it
    QPainter painter(&m_grid);
    FillRoundRect(painter, m_border, m_fill, 0, 0, kWidth - 1, kHeight - 1);
    for (size_t i = 0; i < m_cells.size(); ++i) {
        const Rect& cell = m_cells[i];
        FrameCell(painter, cell, m_cell);
        const QImage* picture = FacePicture(static_cast<int>(i));
        if (picture == nullptr) continue;
        // Centres the picture: one 24 wide starts 3 pixels into its 30-pixel cell, and one 40 wide
        // starts 5 pixels before it.
        painter.drawImage(QPoint(cell.left + (cell.Width() - picture->width()) / 2,
                                 cell.top + (cell.Height() - picture->height()) / 2),
                          *picture);
    }
    return m_grid;
}

void CFaceDlg::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), Grid());
    // The hover frame goes on the window and not into m_grid, so moving the pointer never spoils
    // the cached image.
    if (m_hover >= 0 && m_hover < static_cast<int>(m_cells.size())) {
        FrameCell(painter, m_cells[static_cast<size_t>(m_hover)], m_hoverColour);
    }
}

void CFaceDlg::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    const int cell = FaceCellAt(m_cells, p.x(), p.y());
    // Repaints only when the cell changes. Moving onto the margin gives -1, which removes the
    // frame.
    if (cell == m_hover) return;
    m_hover = cell;
    update();
}

void CFaceDlg::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Uses the cell of the last move, not the release position. With 12 faces, cells 0 to 11 are
    // reported; cell 12 can be framed, but a release there just hides the picker.
    if (m_hover >= 0 && m_hover < m_faceCount) {
        SendToOwner(m_owner, WM_LOBBY_FACE, static_cast<WPARAM>(m_hover), 0);
    }
    hide();
}

void CFaceDlg::keyPressEvent(QKeyEvent* event) {
    // Escape hides the picker; Enter does nothing (and never answers the dialog).
    switch (event->key()) {
        case Qt::Key_Escape:
            hide();
            event->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

bool CFaceDlg::event(QEvent* event) {
    // hide() delivers its Hide event at once, so this function is entered again and the clean-up
    // below runs before the deactivation reaches QDialog.
    if (event->type() == QEvent::WindowDeactivate) hide();
    // A spontaneous Hide comes from the window system, as when the window is minimised; the
    // pictures are then kept.
    if (event->type() == QEvent::Hide && !event->spontaneous()) {
        m_grid = QImage();
        for (auto& [index, face] : m_faces) face.picture.Drop();
        ReleaseHiddenWindow(this);
    }
    return QDialog::event(event);
}
