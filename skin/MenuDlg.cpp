/*
 * A popup menu of icon and text rows that reports the chosen row to its owner. SetListDlgSkin
 * supplies colours, font and default icon; SetItems then builds the rows and returns the window
 * size they need. Mouse moves mark the row under the pointer, and a release over a row hides the
 * menu and posts the row's id with the two context values given to SetItems. Losing activation
 * also hides it, with no choice posted.
 */
#include "skin/MenuDlg.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "skin/PopupOwner.h"
#include "skin/SkinAssets.h"
#include "skin/SkinGeometry.h"
#include "util/Image.h"

namespace {

constexpr char kDefaultIcon[] = "round.png";
constexpr int kMargin = 2;
constexpr int kRowHeight = 20;
constexpr int kIconColumn = 25;
constexpr int kTextLeft = 33;
constexpr int kTextTop = 4;

SkinVariant MenuVariant() {
    SkinVariant variant;
    variant.press = SkinVariant::Press::Page;  // a press does nothing; the release chooses
    variant.trackLeave = false;                // hover stays when the pointer leaves
    return variant;
}

}  // namespace

CMenuDlg::CMenuDlg(Platform::IMsgReceiver* owner, QWidget* parent)
    : CSkinWindow<QDialog>(MenuVariant(), parent), m_owner(owner) {}

// The font is kept as a pointer, not copied, so it must outlive its use here; null means the
// widget's own font when measuring.
void CMenuDlg::SetListDlgSkin(const std::string& folder, COLORREF fill, COLORREF border,
                              COLORREF hover, COLORREF text, const QFont* font) {
    m_fill = fill;
    m_border = border;
    m_hover = hover;
    m_text = text;
    m_font = font;
    BuildControls(folder);
}

void CMenuDlg::SetSkin(const std::string& folder, COLORREF fill, COLORREF border, COLORREF hover,
                       COLORREF text) {
    m_fill = fill;
    m_border = border;
    m_hover = hover;
    m_text = text;
    ReloadSkin(folder);
}

void CMenuDlg::BuildControls(const std::string& folder) {
    m_skinFolder = folder;
    m_defaultIcon = SkinLoadImage(folder + kDefaultIcon);
}

void CMenuDlg::ReloadSkin(const std::string& folder) {
    m_skinFolder = folder;
    // Rows keep no pointer to the default icon, so replacing it leaves none dangling.
    if (m_defaultIcon) m_defaultIcon = SkinLoadImage(folder + kDefaultIcon);
    update();
}

// The size is only returned; the window is not resized here. With two items and a widest text of
// 80, the rows span 2 to 22 and 22 to 42, end at x = 142, and the result is 145 x 45. Icons are
// kept as pointers, so the images must outlive the rows.
QSize CMenuDlg::SetItems(int context1, int context2, const std::vector<MenuItem>& items) {
    m_context1 = context1;
    m_context2 = context2;
    m_rows.clear();
    const QFontMetrics metrics(m_font != nullptr ? *m_font : font());
    int widest = 0;
    for (const MenuItem& item : items) {
        // The widest text is found before any row is built, because all rows share one right edge.
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(item.text)));
    }
    for (size_t i = 0; i < items.size(); ++i) {
        const int top = kMargin + kRowHeight * static_cast<int>(i);
        m_rows.push_back(MenuRow{static_cast<int>(i), items[i].icon, items[i].text, items[i].id,
                                 Rect{kMargin, top, widest + 62, top + kRowHeight}, 0});
    }
    update();
    return QSize(widest + 65, kRowHeight * static_cast<int>(items.size()) + 5);
}

void CMenuDlg::OnMouseMove(int x, int y) {
    for (MenuRow& row : m_rows) {
        const bool over = PtInRect(row.rect, x, y);
        // Rows do not overlap and at most one is hovered, so if the pointer is still on that row
        // nothing else can change. Otherwise the loop runs on, clearing the old row whether it
        // comes before or after the new one.
        if (over && row.hovered != 0) break;
        if (over != (row.hovered != 0)) {
            row.hovered = over ? 1 : 0;
            update(row.rect.ToQRect());
        }
    }
}

void CMenuDlg::OnLButtonUp(int x, int y) {
    for (const MenuRow& row : m_rows) {
        if (PtInRect(row.rect, x, y)) {
            // A copy, so the choice stays valid even if the rows are rebuilt while it is being
            // handled.
            const MenuRow chosen = row;
            hide();
            OnRowChosen(chosen);
            return;
        }
    }
}

void CMenuDlg::OnRowChosen(const MenuRow& row) {
    // Without an owner the choice is dropped, though the menu has already closed.
    if (m_owner == nullptr) return;
    PostToOwner(m_owner, WM_LOBBY_PLAYERMENU, 0, PlayerMenuChoice{m_context1, m_context2, row.id});
}

void CMenuDlg::OnPaintContent(QPainter& painter) {
    FillRoundRect(painter, m_border, m_fill, 0, 0, width() - 1, height() - 1);
    for (const MenuRow& row : m_rows) {
        const Rect& r = row.rect;
        if (row.hovered != 0) painter.fillRect(r.ToQRect(), ToQColor(m_hover));
        // With neither icon the column stays empty, and the text keeps its place at kTextLeft.
        const QImage* icon = row.icon != nullptr ? row.icon : m_defaultIcon.get();
        if (icon != nullptr) {
            // Centred in the icon column: a 16 x 16 icon sits 4 pixels in and 2 down from the
            // row's corner.
            painter.drawImage(QPoint(r.left + (kIconColumn - icon->width()) / 2,
                                     r.top + (kRowHeight - icon->height()) / 2),
                              *icon);
        }
        if (!row.text.empty()) {
            DrawTextPlain(
                painter, m_font, Rect{r.left + kTextLeft, r.top + kTextTop, r.right, r.bottom},
                TextFlagsFromDt(DT_LEFT | DT_TOP), QString::fromStdString(row.text), m_text);
        }
    }
}

bool CMenuDlg::event(QEvent* event) {
    // The focus went elsewhere: a click anywhere else closes the menu.
    if (event->type() == QEvent::WindowDeactivate) hide();
    return CSkinWindow<QDialog>::event(event);
}
