/*
 * Paints one row of the download list: the background fill first, then three centred text cells
 * and the progress cell. Draw lays the list's first four column widths end to end to get the cell
 * rectangles and passes them to DrawCellText and DrawProgress. Solid areas all go through Fill,
 * whose right and bottom edges are exclusive. Draw also stores its rectangle in the row, so that
 * field is only as fresh as the last painting.
 */
#include "updater/ui/DownloadTaskRow.h"

#include <QPainter>
#include <algorithm>

#include "updater/ui/QDCanvas.h"
#include "updater/ui/QDListCtrl.h"
#include "updater/ui/QDText.h"

// The weight w runs from 0 (all a) to 255 (all b). The two quotients are truncated separately, so
// even equal inputs can lose one: 128 with 128 at w = 75 gives 90 + 37 = 127.
COLORREF BlendColor(COLORREF a, COLORREF b, int w) {
    const auto mix = [w](int x, int y) { return x * (255 - w) / 255 + y * w / 255; };
    return RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)),
               mix(GetBValue(a), GetBValue(b)));
}

namespace {

constexpr unsigned kCellFlags =
    DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
constexpr unsigned kProgressTextFlags = DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;

COLORREF PhaseColour(int phase) {
    switch (phase) {
        case DownloadTaskRow::kChecking:
            return RGB(237, 240, 113);
        case DownloadTaskRow::kDownloading:
            return RGB(32, 176, 32);
        case DownloadTaskRow::kInstalling:
            return RGB(242, 162, 134);
        // Reached by kNoPhase, so a row with a positive percent but no phase gets a black bar.
        default:
            return RGB(0, 0, 0);
    }
}

void Fill(QPainter& painter, int left, int top, int right, int bottom, COLORREF colour) {
    // Empty and inverted rectangles paint nothing. DrawProgress relies on this: at 1 percent its
    // inner fill would run from x + 11 to x + 10.
    if (right > left && bottom > top) {
        painter.fillRect(QRect(left, top, right - left, bottom - top), ToQColor(colour));
    }
}

// A one-pixel frame: the top and left lines in one colour, the right and bottom in the other.
void Draw3dRect(QPainter& painter, int left, int top, int right, int bottom, COLORREF topLeft,
                COLORREF bottomRight) {
    // The top and left lines stop one pixel short, which leaves the top right and bottom left
    // corners to the second colour.
    Fill(painter, left, top, right - 1, top + 1, topLeft);
    Fill(painter, left, top, left + 1, bottom - 1, topLeft);
    Fill(painter, right - 1, top, right, bottom, bottomRight);
    Fill(painter, left, bottom - 1, right, bottom, bottomRight);
}

}  // namespace

void DownloadTaskRow::Draw(QDCanvas& canvas, const Rect& where, const QFont& font) {
    rect = where;
    const ListColours colours = QDListCtrl::Colours();
    if (selected) {
        Fill(canvas.Painter(), where.left, where.top, where.right, where.bottom, colours.selected);
    } else if (hovered) {
        Fill(canvas.Painter(), where.left, where.top, where.right, where.bottom, colours.hovered);
    }
    const auto& columns = list->Columns();
    // With fewer than four columns only the background is painted; the loop below indexes four of
    // them.
    if (columns.size() < 4) return;
    Rect cells[4];
    int x = where.left;
    for (int i = 0; i < 4; ++i) {
        cells[i] = Rect{x, where.top, x + columns[static_cast<size_t>(i)].width, where.bottom};
        x = cells[i].right;
    }
    DrawCellText(canvas, font, cells[0], taskName);
    DrawCellText(canvas, font, cells[1], QDListCtrl::FormatSize(totalSize));
    DrawCellText(canvas, font, cells[3], QDListCtrl::FormatSpeed(speed));
    DrawProgress(canvas, font, cells[2]);
}

void DownloadTaskRow::DrawCellText(QDCanvas& canvas, const QFont& font, const Rect& cell,
                                   const std::string& text) {
    DrawTextDt(canvas.Painter(), font, cell, kCellFlags, QString::fromStdString(text),
               RGB(0, 0, 0));
}

void DownloadTaskRow::DrawProgress(QDCanvas& canvas, const QFont& font, const Rect& cell) {
    QPainter& painter = canvas.Painter();
    const int x = cell.left, y = cell.top;
    const COLORREF frame = RGB(64, 64, 64);
    // The frame is 102 pixels wide, which leaves 100 inside it, one for each percent.
    Draw3dRect(painter, x + 10, y + 5, x + 112, y + 15, frame, frame);
    Fill(painter, x + 11, y + 6, x + 111, y + 14, RGB(128, 128, 128));
    // Never wider than its frame, whatever the totals said.
    const int shown = std::clamp(percent, 0, 100);
    if (shown > 0) {
        const COLORREF c = PhaseColour(phase);
        // The filled part is a raised box: its edges are the phase colour blended towards white
        // and towards black. For kDownloading, (32, 176, 32) gives (97, 199, 97) at the top left
        // and (22, 124, 22) at the bottom right. At 40 percent the box runs from x + 10 to x + 50
        // and its inside from x + 11 to x + 49.
        Draw3dRect(painter, x + 10, y + 5, x + 10 + shown, y + 15,
                   BlendColor(c, RGB(255, 255, 255), 75), BlendColor(c, RGB(0, 0, 0), 75));
        Fill(painter, x + 11, y + 6, x + 9 + shown, y + 14, c);
    }
    const QString share = QString::number(shown) + "%";
    DrawTextDt(painter, font, Rect{x + 115, cell.top, cell.right, cell.bottom}, kProgressTextFlags,
               share, RGB(0, 0, 0));
    DrawTextDt(painter, font, Rect{x + 145, cell.top, cell.right, cell.bottom}, kProgressTextFlags,
               QString::fromStdString(stateText), RGB(0, 0, 0));
}
