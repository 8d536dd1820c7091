/*
 * Runs a window's check boxes from the mouse events and paint calls its owner passes on. Each item
 * has one state number that holds both its check mark and its look: those from CHECK_CHECKED up
 * are checked, and the same number picks the frame to draw. Moves and presses change the look, a
 * release over a pressed item flips the mark and reports it, and a changed state asks the parent
 * to repaint that item's rectangle. The parent and callback are plain pointers that must outlive
 * their use here.
 */
#include "skin/CheckGroup.h"

#include <QPainter>
#include <QWidget>

#include "skin/SkinAssets.h"
#include "skin/SkinGeometry.h"
#include "util/Color.h"

// May be called again: the items stay. The font is copied, so the caller's need not live on. With
// a null parent the items still change state, but nothing is repainted or reported.
void CCheckGroup::Init(QWidget* parent, ICheckGroupCallback* callback, const std::string& imagePath,
                       COLORREF labelColour, const QFont* font) {
    m_parent = parent;
    m_callback = callback;
    LoadImage(imagePath);
    m_labelColour = labelColour;
    m_font = font != nullptr ? *font : QFont();
}

// A group that holds no image stays without one and takes only the colour. No repaint is asked
// for, so the new look comes with the parent's next paint.
void CCheckGroup::SetSkin(const std::string& imagePath, COLORREF labelColour) {
    if (m_image) LoadImage(imagePath);
    m_labelColour = labelColour;
}

// The image is a grid of 4 looks across and 2 rows, unchecked above checked: 64 x 32 pixels give
// frames of 16 x 16. Without an image the sizes are 0 and Draw does nothing.
void CCheckGroup::LoadImage(const std::string& imagePath) {
    m_image = SkinLoadImage(imagePath);
    m_frameWidth = m_image ? m_image->width() / 4 : 0;
    m_frameHeight = m_image ? m_image->height() / 2 : 0;
}

// An id already present is replaced whole, its check mark included. The item is not painted until
// the parent next repaints.
void CCheckGroup::AddItem(int id, const std::string& label, Rect rect, bool checked, bool visible) {
    m_items[id] = CheckItem{visible, label, rect, checked ? CHECK_CHECKED : CHECK_NORMAL};
}

// Leaving cancels a press but keeps the check mark, so a button released elsewhere toggles
// nothing. Disabled items are left as they are.
void CCheckGroup::LeaveItem(CheckItem& item) {
    if (item.state == CHECK_HOVER || item.state == CHECK_PRESSED) {
        SetState(item, CHECK_NORMAL);
    } else if (item.state == CHECK_CHECKED_HOVER || item.state == CHECK_CHECKED_PRESSED) {
        SetState(item, CHECK_CHECKED);
    }
}

bool CCheckGroup::OnMouseMove(int x, int y) {
    bool over = false;
    for (auto& [id, item] : m_items) {
        if (!item.visible) continue;
        if (!PtInRect(item.rect, x, y)) {
            LeaveItem(item);
            continue;
        }
        // A disabled item does not count as hit here, while OnLButtonDown counts it.
        if (item.state % 4 != CHECK_DISABLED) over = true;
        // A pressed item keeps its look while the mouse stays on it. One that was left and entered
        // again is only hovered, so the release no longer toggles it.
        if (item.state == CHECK_NORMAL) SetState(item, CHECK_HOVER);
        if (item.state == CHECK_CHECKED) SetState(item, CHECK_CHECKED_HOVER);
    }
    return over;
}

bool CCheckGroup::OnLButtonDown(int x, int y) {
    bool over = false;
    for (auto& [id, item] : m_items) {
        if (!item.visible) continue;
        if (!PtInRect(item.rect, x, y)) {
            LeaveItem(item);
            continue;
        }
        over = true;
        if (item.state == CHECK_NORMAL || item.state == CHECK_HOVER) {
            SetState(item, CHECK_PRESSED);
        } else if (item.state == CHECK_CHECKED || item.state == CHECK_CHECKED_HOVER) {
            SetState(item, CHECK_CHECKED_PRESSED);
        }
    }
    return over;
}

// Only an item that OnLButtonDown left pressed toggles; it ends in the hover look because the
// mouse is still over it.
void CCheckGroup::OnLButtonUp(int x, int y) {
    bool reported = false;
    for (auto& [id, item] : m_items) {
        if (!item.visible) continue;
        if (!PtInRect(item.rect, x, y)) {
            LeaveItem(item);
            continue;
        }
        bool toggled = false;
        bool checked = false;
        if (item.state == CHECK_PRESSED) {
            SetState(item, CHECK_CHECKED_HOVER);
            toggled = checked = true;
        } else if (item.state == CHECK_CHECKED_PRESSED) {
            SetState(item, CHECK_HOVER);
            toggled = true;
        }
        // Where pressed items overlap, all of them toggle but only the lowest id is reported. The
        // state is set before the call, so IsChecked inside OnCheck gives the new value.
        if (toggled && !reported && m_parent != nullptr && m_callback != nullptr) {
            reported = true;
            m_callback->OnCheck(id, checked);
        }
    }
}

void CCheckGroup::Draw(QPainter& painter) {
    if (!m_image) return;
    const int w = m_frameWidth;
    const int h = m_frameHeight;
    painter.save();
    painter.setFont(m_font);
    for (const auto& [id, item] : m_items) {
        if (!item.visible) continue;
        // Box and label are centred separately: in an item 20 high at top 10, a 16-pixel box
        // starts at 12 and the 13-pixel label band at 13.
        const int boxTop = item.rect.top + (item.rect.Height() - h) / 2;
        // State 5, for example, is column 1 of row 1.
        const int column = item.state % 4;
        const int row = item.state / 4;
        painter.drawImage(QRect(item.rect.left, boxTop, w, h), *m_image,
                          QRect(column * w, row * h, w, h));
        if (item.label.empty()) continue;
        const int textTop = item.rect.top + (item.rect.Height() - kLabelHeight) / 2;
        const int textLeft = item.rect.left + w + 1;
        const QRect text(textLeft, textTop, item.rect.right - textLeft, kLabelHeight);
        const bool disabled = column == CHECK_DISABLED;
        painter.setPen(ToQColor(disabled ? kDisabledColour : m_labelColour));
        painter.drawText(text, Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(item.label));
    }
    painter.restore();
}

// Place repaints the old and the new rectangle, which also covers the change of visibility.
void CCheckGroup::ShowItemAt(int id, bool visible, int x, int y) {
    CheckItem* item = Find(id);
    if (item == nullptr) return;
    item->visible = visible;
    Place(*item, x, y);
}

void CCheckGroup::MoveItem(int id, int x, int y) {
    if (CheckItem* item = Find(id)) Place(*item, x, y);
}

void CCheckGroup::ShowItem(int id, bool visible) {
    CheckItem* item = Find(id);
    if (item == nullptr) return;
    item->visible = visible;
    Invalidate(item->rect);
}

void CCheckGroup::SetItemText(int id, const std::string& label) {
    CheckItem* item = Find(id);
    if (item == nullptr) return;
    item->label = label;
    Invalidate(item->rect);
}

// Nothing changes when the mark is already as asked, so a hover or press look survives. A real
// change lands on the plain state of the other half. The callback is not called.
void CCheckGroup::SetCheck(int id, bool checked) {
    CheckItem* item = Find(id);
    if (item == nullptr) return;
    if (checked && item->state < CHECK_CHECKED) SetState(*item, CHECK_CHECKED);
    if (!checked && item->state >= CHECK_CHECKED) SetState(*item, CHECK_NORMAL);
}

// The check mark survives disabling and enabling. Enabling an item that is already enabled leaves
// its hover or press look alone.
void CCheckGroup::EnableItem(int id, bool enable) {
    CheckItem* item = Find(id);
    if (item == nullptr) return;
    const int s = item->state;
    if (!enable && s != CHECK_DISABLED && s != CHECK_CHECKED_DISABLED) {
        SetState(*item, s < CHECK_CHECKED ? CHECK_DISABLED : CHECK_CHECKED_DISABLED);
    } else if (enable && s == CHECK_DISABLED) {
        SetState(*item, CHECK_NORMAL);
    } else if (enable && s == CHECK_CHECKED_DISABLED) {
        SetState(*item, CHECK_CHECKED);
    }
}

// A disabled item can be checked too.
bool CCheckGroup::IsChecked(int id) {
    const CheckItem* item = Find(id);
    return item != nullptr && item->state >= CHECK_CHECKED;
}

bool CCheckGroup::IsItemVisible(int id) {
    const CheckItem* item = Find(id);
    return item != nullptr && item->visible;
}

bool CCheckGroup::IsItemEnabled(int id) {
    const CheckItem* item = Find(id);
    return item != nullptr && item->state != CHECK_DISABLED &&
           item->state != CHECK_CHECKED_DISABLED;
}

Rect CCheckGroup::GetItemRect(int id) {
    const CheckItem* item = Find(id);
    return item != nullptr ? item->rect : Rect{};
}

int CCheckGroup::GetItemState(int id) {
    const CheckItem* item = Find(id);
    return item != nullptr ? item->state : 0;
}

// Looks up without operator[], which would add an item for an unknown id. The pointer stays good
// while other items are added, as map nodes do not move.
CCheckGroup::CheckItem* CCheckGroup::Find(int id) {
    auto it = m_items.find(id);
    return it != m_items.end() ? &it->second : nullptr;
}

void CCheckGroup::Invalidate(const Rect& rect) {
    if (m_parent != nullptr) m_parent->update(rect.ToQRect());
}

// State changes after AddItem go through here, so that none misses its repaint.
void CCheckGroup::SetState(CheckItem& item, int state) {
    item.state = state;
    Invalidate(item.rect);
}

// The old rectangle is repainted to clear the item from it, the new one to show it. The size is
// kept: {10, 10, 60, 30} placed at 100, 5 becomes {100, 5, 150, 25}.
void CCheckGroup::Place(CheckItem& item, int x, int y) {
    Invalidate(item.rect);
    item.rect = Rect{x, y, x + item.rect.Width(), y + item.rect.Height()};
    Invalidate(item.rect);
}
