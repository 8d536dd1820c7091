#include "skin/TipDlg.h"

#include <QEvent>
#include <QPainter>

#include "platform/WebLink.h"
#include "skin/PopupOwner.h"
#include "skin/SkinGeometry.h"
#include "skin/TipLink.h"
#include "util/Image.h"

namespace {

SkinVariant TipVariant() {
    SkinVariant variant;
    variant.press = SkinVariant::Press::Page;  // presses act on links, never drag
    variant.trackLeave = false;                // armed only over empty space, below
    variant.startup = SkinVariant::Startup::LayeredAlpha;
    return variant;
}

}  // namespace

CTipDlg::CTipDlg(Platform::IMsgReceiver* owner, QWidget* parent)
    : CSkinWindow<QDialog>(TipVariant(), parent),
      m_owner(owner),
      m_opener([](const std::string& link) { Platform::OpenWebUrl(link); }) {
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(kHideDelayMs);
    QObject::connect(&m_hideTimer, &QTimer::timeout, this, [this] { hide(); });
}

void CTipDlg::SetColours(COLORREF background, COLORREF border) {
    m_background = background;
    m_border = border;
}

void CTipDlg::SetFonts(const QFont* normalFont, const QFont* linkFont) {
    m_normalFont = normalFont;
    m_linkFont = linkFont;
}

void CTipDlg::ClearItems() {
    m_nextItemNumber = 0;
    m_textItems.clear();
    m_imageItems.clear();
    // Numbers start again from 0: a stale hover would let a click act on a new item that the
    // pointer never hovered.
    m_hoverItem = -1;
}

void CTipDlg::AddTextItems(const std::vector<TipTextItem>& items) {
    for (const TipTextItem& item : items) m_textItems[m_nextItemNumber++] = item;
}

void CTipDlg::AddImageItems(const std::vector<TipImageItem>& items) {
    for (const TipImageItem& item : items) m_imageItems[m_nextItemNumber++] = item;
}

int CTipDlg::HitItem(int x, int y, bool* isImage) const {
    *isImage = false;
    for (const auto& [number, item] : m_textItems) {
        if (PtInRect(item.rect, x, y)) return number;
    }
    for (const auto& [number, item] : m_imageItems) {
        if (PtInRect(item.rect, x, y)) {
            *isImage = true;
            return number;
        }
    }
    return -1;
}

void CTipDlg::SetPointer(Pointer pointer) {
    m_pointer = pointer;
    if (pointer == Pointer::Hand) {
        setCursor(Qt::PointingHandCursor);
    } else if (pointer == Pointer::Arrow) {
        setCursor(Qt::ArrowCursor);
    }
}

void CTipDlg::OnMouseMove(int x, int y) {
    // Wherever the pointer first lands, over an item or the empty panel, its leave must hide
    // the tip: a tip left up would cover what lies under it and take its clicks.
    m_tracking = true;
    bool isImage = false;
    const int hit = HitItem(x, y, &isImage);
    if (hit >= 0) {
        // Back on the tip: the pending hide is called off.
        m_hideTimer.stop();
        if (hit == m_hoverItem) return;
        Rect rect;
        if (isImage) {
            const TipImageItem& item = m_imageItems[hit];
            if (!item.link.empty()) SetPointer(Pointer::Hand);
            rect = item.rect;
        } else {
            TipTextItem& item = m_textItems[hit];
            if (!item.link.empty()) {
                SetPointer(Pointer::Hand);
                item.font = m_linkFont;
            }
            rect = item.rect;
        }
        ClearHover();
        m_hoverItem = hit;
        update(rect.ToQRect());
        return;
    }
    SetPointer(Pointer::Arrow);
    ClearHover();
    m_hideTimer.stop();
}

void CTipDlg::ClearHover() {
    if (m_hoverItem < 0) return;
    Rect rect;
    if (auto text = m_textItems.find(m_hoverItem); text != m_textItems.end()) {
        if (!text->second.link.empty()) text->second.font = m_normalFont;
        rect = text->second.rect;
    } else if (auto image = m_imageItems.find(m_hoverItem); image != m_imageItems.end()) {
        rect = image->second.rect;
    }
    m_hoverItem = -1;
    update(rect.ToQRect());
}

void CTipDlg::OnLButtonDown(int x, int y) {
    bool isImage = false;
    const int hit = HitItem(x, y, &isImage);
    if (hit < 0) {
        ClearHover();
        return;
    }
    // Only an item the pointer has hovered acts.
    if (hit != m_hoverItem) return;
    if (isImage) {
        update(m_imageItems[hit].rect.ToQRect());
        OpenLink(m_imageItems[hit].link);
    } else {
        OpenLink(m_textItems[hit].link);
    }
}

void CTipDlg::OnLButtonUp(int /*x*/, int /*y*/) { ClearHover(); }

void CTipDlg::OpenLink(std::string link) {
    // A copy: the owner may refill the tip while it handles the message.
    if (link.empty()) return;
    const TipLinkAction action = DecodeTipLink(m_linkKind, link);
    if (action.kind == TipLinkAction::Kind::Send) {
        SendToOwner(m_owner, action.message, action.wParam, action.lParam);
    } else if (action.kind == TipLinkAction::Kind::Open && m_opener) {
        m_opener(link);
    }
    ClearHover();
    releaseMouse();
    hide();
}

void CTipDlg::enterEvent(QEnterEvent* event) {
    // A pointer that lands on the tip in one step brings no move with it, only the enter: its
    // leave must hide the tip all the same.
    m_tracking = true;
    m_hideTimer.stop();
    CSkinWindow<QDialog>::enterEvent(event);
}

void CTipDlg::leaveEvent(QEvent* event) {
    if (m_tracking) {
        m_tracking = false;
        m_hideTimer.start();
    }
    CSkinWindow<QDialog>::leaveEvent(event);
}

bool CTipDlg::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate) hide();
    return CSkinWindow<QDialog>::event(event);
}

void CTipDlg::OnPaintContent(QPainter& painter) {
    FillRoundRect(painter, m_border, m_background, 0, 0, width() - 1, height() - 1);
    for (const auto& [number, item] : m_imageItems) {
        if (item.image == nullptr) continue;
        const Rect& r = item.rect;
        painter.drawImage(Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}.ToQRect(),
                          *item.image);
        FrameRoundRect(painter, m_border, r.left, r.top, r.right, r.bottom);
    }
    for (const auto& [number, item] : m_textItems) {
        DrawTextPlain(painter, item.font, item.rect, TextFlagsFromDt(item.format),
                      QString::fromStdString(item.text), item.colour);
    }
}
