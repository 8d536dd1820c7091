#include "skin/BtnGoup.h"

#include <QPainter>
#include <QWidget>

#include "skin/SkinAssets.h"
#include "skin/SkinGeometry.h"
#include "util/Color.h"
#include "util/Font.h"

void CBtnGoup::Init(QWidget* parent, IBtnGroupCallback* callback, COLORREF numberColour,
                    bool showZeroBadge) {
    m_parent = parent;
    m_callback = callback;
    m_numberColour = numberColour;
    m_showZeroBadge = showZeroBadge;
    const QFont* font = GetFont("宋体,12,0");
    m_numberFont = font != nullptr ? *font : QFont();
}

void CBtnGoup::AddButton(int id, const std::string& strip, int x, int y, bool visible, int state) {
    AddBadgeButton(id, strip, std::string(), x, y, 0, 0, visible, state, 0);
}

void CBtnGoup::AddBadgeButton(int id, const std::string& strip, const std::string& badge, int x,
                              int y, int badgeDx, int badgeDy, bool visible, int state,
                              int number) {
    auto image = SkinLoadImage(strip);
    if (!image) return;
    BtnItem item;
    item.rect = Rect{x, y, x + image->width() / 4, y + image->height()};
    item.strip = std::move(image);
    if (!badge.empty()) item.badge = SkinLoadImage(badge);
    item.visible = visible;
    item.badgeDx = badgeDx;
    item.badgeDy = badgeDy;
    item.state = state;
    item.number = number;
    m_buttons[id] = std::move(item);
}

void CBtnGoup::SetButtonImage(int id, const std::string& strip) {
    BtnItem* item = Find(id);
    if (item == nullptr) return;
    item->badge.reset();
    item->strip = SkinLoadImage(strip);
}

void CBtnGoup::SetButtonImages(int id, const std::string& strip, const std::string& badge) {
    BtnItem* item = Find(id);
    if (item == nullptr) return;
    item->strip.reset();
    item->badge.reset();
    auto newStrip = SkinLoadImage(strip);
    auto newBadge = SkinLoadImage(badge);
    if (newStrip) {
        item->strip = std::move(newStrip);
        item->badge = std::move(newBadge);
    }
}

bool CBtnGoup::OnMouseMove(int x, int y) {
    bool over = false;
    for (auto& [id, item] : m_buttons) {
        if (!item.Live()) continue;
        if (PtInRect(item.rect, x, y)) {
            over = true;
            if (item.state == BTN_NORMAL) SetState(item, BTN_HOVER);
        } else if (item.state == BTN_HOVER || item.state == BTN_PRESSED) {
            SetState(item, BTN_NORMAL);
        }
    }
    return over;
}

bool CBtnGoup::OnLButtonDown(int x, int y) {
    bool over = false;
    for (auto& [id, item] : m_buttons) {
        if (!item.Live()) continue;
        if (PtInRect(item.rect, x, y)) {
            over = true;
            if (item.state == BTN_NORMAL || item.state == BTN_HOVER) SetState(item, BTN_PRESSED);
        } else if (item.state == BTN_HOVER || item.state == BTN_PRESSED) {
            SetState(item, BTN_NORMAL);
        }
    }
    return over;
}

void CBtnGoup::OnLButtonUp(int x, int y) {
    bool reported = false;
    for (auto& [id, item] : m_buttons) {
        if (!item.Live()) continue;
        if (PtInRect(item.rect, x, y)) {
            if (item.state == BTN_PRESSED) {
                SetState(item, BTN_HOVER);
                if (!reported && m_parent != nullptr && m_callback != nullptr) {
                    reported = true;
                    m_callback->OnBtnClick(id);
                }
            }
        } else if (item.state == BTN_HOVER || item.state == BTN_PRESSED) {
            SetState(item, BTN_NORMAL);
        }
    }
}

void CBtnGoup::OnMouseLeave() {
    for (auto& [id, item] : m_buttons) {
        if (!item.Live()) continue;
        if (item.state == BTN_HOVER || item.state == BTN_PRESSED) SetState(item, BTN_NORMAL);
    }
}

void CBtnGoup::Draw(QPainter& painter) {
    for (const auto& [id, item] : m_buttons) {
        if (!item.Live()) continue;
        const int w = item.strip->width() / 4;
        painter.drawImage(item.rect.ToQRect(), *item.strip,
                          QRect(w * item.state, 0, w, item.strip->height()));
        if (item.number <= 0 && !m_showZeroBadge) continue;
        if (!item.badge) continue;  // no badge: an empty text rectangle, nothing shows
        const int left = item.rect.left + item.badgeDx;
        const int top = item.rect.top + item.badgeDy;
        painter.drawImage(QPoint(left, top), *item.badge);
        const QRect text(left + 1, top + (item.badge->height() - 12) / 2, item.badge->width(), 12);
        painter.save();
        painter.setFont(m_numberFont);
        painter.setPen(ToQColor(m_numberColour));
        painter.drawText(text, Qt::AlignHCenter | Qt::AlignTop, QString::number(item.number));
        painter.restore();
    }
}

void CBtnGoup::ShowButtonAt(int id, bool visible, int x, int y) {
    BtnItem* item = Find(id);
    if (item == nullptr) return;
    item->visible = visible;
    Place(*item, x, y);
}

void CBtnGoup::MoveButton(int id, int x, int y) {
    if (BtnItem* item = Find(id)) Place(*item, x, y);
}

void CBtnGoup::ShowButton(int id, bool visible) {
    BtnItem* item = Find(id);
    if (item == nullptr) return;
    item->visible = visible;
    Invalidate(item->rect);
}

void CBtnGoup::SetButtonState(int id, int state) {
    if (BtnItem* item = Find(id)) SetState(*item, state);
}

void CBtnGoup::SetButtonNumber(int id, int number) {
    BtnItem* item = Find(id);
    if (item == nullptr) return;
    item->number = number;
    Invalidate(item->rect);
}

bool CBtnGoup::IsButtonVisible(int id) {
    const BtnItem* item = Find(id);
    return item != nullptr && item->visible;
}

Rect CBtnGoup::GetButtonRect(int id) {
    const BtnItem* item = Find(id);
    return item != nullptr ? item->rect : Rect{};
}

int CBtnGoup::GetButtonState(int id) {
    const BtnItem* item = Find(id);
    return item != nullptr ? item->state : 0;
}

int CBtnGoup::GetButtonNumber(int id) {
    const BtnItem* item = Find(id);
    return item != nullptr ? item->number : 0;
}

QSize CBtnGoup::GetButtonSize(int id) {
    const BtnItem* item = Find(id);
    if (item == nullptr || !item->strip) return QSize();
    return QSize{item->strip->width() / 4, item->strip->height()};
}

int CBtnGoup::HitTest(int x, int y) {
    for (auto& [id, item] : m_buttons) {
        if (!item.Live() || item.state == BTN_DISABLED || !PtInRect(item.rect, x, y)) continue;
        // A held button stays pressed, so that its release still clicks.
        if (item.state != BTN_PRESSED) item.state = BTN_HOVER;
        return id;
    }
    return 0;
}

CBtnGoup::BtnItem* CBtnGoup::Find(int id) {
    auto it = m_buttons.find(id);
    return it != m_buttons.end() ? &it->second : nullptr;
}

void CBtnGoup::Invalidate(const Rect& rect) {
    if (m_parent != nullptr) m_parent->update(rect.ToQRect());
}

void CBtnGoup::SetState(BtnItem& item, int state) {
    item.state = state;
    Invalidate(item.rect);
}

void CBtnGoup::Place(BtnItem& item, int x, int y) {
    Invalidate(item.rect);
    item.rect = Rect{x, y, x + item.rect.Width(), y + item.rect.Height()};
    Invalidate(item.rect);
}

void AddButtons(IBtnGroup& group, const std::string& skinFolder,
                std::span<const ButtonPlace> table) {
    for (const ButtonPlace& b : table)
        group.AddButton(b.id, skinFolder + b.strip, b.x, b.y, b.visible, BTN_NORMAL);
}

void ReloadButtonImages(IBtnGroup& group, const std::string& skinFolder,
                        std::span<const ButtonPlace> table) {
    for (const ButtonPlace& b : table) group.SetButtonImage(b.id, skinFolder + b.strip);
}
