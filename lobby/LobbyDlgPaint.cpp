// The main window's painting, mouse, cursor and tips.
#include <QPaintEvent>
#include <QPainter>

#include "base/LogThread.h"
#include "lobby/LobbyDlg.h"
#include "lobby/MainTexts.h"
#include "platform/WebLink.h"
#include "skin/LinkNotOpenedBox.h"
#include "util/Image.h"
#include "util/Path.h"
#include "util/SkinIni.h"

void CLobbyDlg::paintEvent(QPaintEvent* /*event*/) {
    // The widget's backing store is the off-screen picture, shown in one step.
    QPainter painter(this);
    if (!m_background) painter.fillRect(rect(), palette().window());
    DrawSkin(painter);
}

void CLobbyDlg::DrawSkin(QPainter& painter) {
    if (m_background) painter.drawImage(QPoint(0, 0), *m_background);
    if (m_logo) painter.drawImage(QPoint(15, 35), *m_logo);
    if (m_headImage != nullptr) painter.drawImage(QPoint(72, 201), *m_headImage);
    // One column per VIP level, the valid row above the expired one. The level comes from the
    // server: one the picture has no column for draws nothing.
    if (m_vipImage && !m_vipRect.IsEmpty()) {
        const int w = m_vipRect.Width();
        const int h = m_vipRect.Height();
        if (m_vipLevel >= 0 && m_vipLevel < m_vipImage->width() / w) {
            const QRect cell(m_vipLevel * w, m_vipExpired ? h : 0, w, h);
            if (m_vipImage->rect().contains(cell)) {
                painter.drawImage(m_vipRect.ToQRect(), *m_vipImage, cell);
            }
        }
    }
    for (const SkinTextItem& item : m_texts) {
        if (item.text.empty()) continue;
        DrawTextPlain(painter, item.font, item.rect, TextFlagsFromDt(item.format),
                      QString::fromStdString(item.text), item.colour);
    }
    if (m_btnGroup) m_btnGroup->Draw(painter);
}

void CLobbyDlg::RedrawText(int item) { update(m_texts[static_cast<size_t>(item)].rect.ToQRect()); }

bool CLobbyDlg::InVipRect(int x, int y) const { return m_vipRect.ToQRect().contains(x, y); }

bool CLobbyDlg::InLinkRect(int x, int y) const {
    return m_texts[kLevelText].rect.ToQRect().contains(x, y);
}

void CLobbyDlg::OnMouseMove(int x, int y) {
    const bool overButton = m_btnGroup && m_btnGroup->OnMouseMove(x, y);
    const bool overLink = InVipRect(x, y) || InLinkRect(x, y);
    setCursor(overLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The base asks for the leave and arms the hover; the tip of a spot without one goes.
    CSkinWindow<QDialog>::OnMouseMove(x, y);
    if (!overButton && !overLink) HideTip();
}

void CLobbyDlg::OnMouseHover(int x, int y) { UpdateTooltips(x, y); }

void CLobbyDlg::OnMouseLeave() {
    CSkinWindow<QDialog>::OnMouseLeave();
    HideTip();
}

void CLobbyDlg::OnLButtonDown(int x, int y) {
    // A press answers the tip: it goes, and the rest that would show it again ends.
    CancelHover();
    HideTip();
    if (InVipRect(x, y)) {
        OpenLink(IniReadString("main", "viplink", GetExeDir() + "config.ini"));
    }
    if (InLinkRect(x, y)) OpenLink(m_texts[kLevelText].link);
    const bool onButton = m_btnGroup && m_btnGroup->OnLButtonDown(x, y);
    if (y < kTitleBandHeight && !onButton) StartDrag();
}

void CLobbyDlg::OnLButtonUp(int x, int y) {
    if (m_btnGroup) m_btnGroup->OnLButtonUp(x, y);
}

void CLobbyDlg::UpdateTooltips(int x, int y) {
    // A title button.
    const int id = m_btnGroup ? m_btnGroup->HitTest(x, y) : 0;
    if (id != m_tipButton || !IsTipVisible()) {
        m_tipButton = id;
        const std::string tip = TitleButtonTip(id);
        if (!tip.empty()) ShowTip(tip, x, y);
    }
    // The member badge.
    if (InVipRect(x, y)) {
        m_tipButton = 0;
        ShowTip(MemberTipText(m_self.base.memberEndTime, NowSeconds(), m_self.base.memberDays), x,
                y);
        activateWindow();
    }
    // The level.
    if (InLinkRect(x, y)) {
        m_tipButton = 0;
        ShowTip(LevelTipText(m_levelInfo.title, m_levelInfo.level, m_levelInfo.minutesToNext), x,
                y);
    }
}

bool CLobbyDlg::OpenLink(const std::string& url) {
    if (!Platform::IsWebUrl(url)) {
        Log("CLobbyDlg: a link that is not a web address was not opened", LOG_WARN);
        return false;
    }
    if (m_urlOpener ? m_urlOpener(url) : Platform::OpenWebUrl(url)) return true;
    // No browser started: the player can still take the address to one of his own.
    ShowLinkNotOpened(this, url);
    return false;
}
