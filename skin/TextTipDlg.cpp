/*
 * Measures, places, paints and fades a small text window that callers share through one global
 * pointer. A show request sizes the item and the window from the text, works out a screen position
 * and then calls show(), which lands in the setVisible override where the fade starts. Hiding goes
 * through the same override, and the window normally goes only when the fade-out has finished.
 * InitTextTip belongs before the first show, so that measuring and painting use the same font.
 */
#include "skin/TextTipDlg.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <vector>

#include "platform/TaskBar.h"
#include "util/Font.h"
#include "util/StringUtil.h"

CTextTipDlg* g_TextTipDlg = nullptr;

namespace {

constexpr double kAlpha = 225.0 / 255.0;
constexpr char kFont[] = "宋体,12,0";
constexpr unsigned kFormat = DT_CENTER | DT_WORDBREAK;
constexpr int kPadding = 5;
constexpr int kBelow = 20;

SkinVariant TextTipVariant() {
    SkinVariant variant;
    variant.press = SkinVariant::Press::Page;
    variant.trackLeave = false;
    variant.startup = SkinVariant::Startup::LayeredAlpha;
    return variant;
}

}  // namespace

QSize MeasureTipText(const std::string& text, const QFont* font) {
    std::vector<std::string> lines;
    SplitString(text, '\n', lines);
    const QFontMetrics metrics(font != nullptr ? *font : QFont());
    int width = 0;
    int height = 0;
    for (const std::string& line : lines) {
        width = std::max(width, metrics.horizontalAdvance(QString::fromStdString(line)));
        height += metrics.height();
    }
    return QSize(width, height);
}

// Example: an anchor from (100, 50) to (200, 100), point (50, 10) and text 40 x 12 give left 100 +
// 50 - 25 = 125 and top 50 + 10 + 20 = 80. The right edge, 175, fits; the bottom, 102, passes 100,
// so top becomes 60 - 12 - 20 = 28.
QPoint TextTipPosition(const Rect& anchor, int x, int y, QSize textSize) {
    const int w = textSize.width();
    const int h = textSize.height();
    const int outer = 2 * kPadding;
    int left = anchor.left + x - (w + outer) / 2;
    int top = anchor.top + y + kBelow;
    if (left + w + outer > anchor.right) left = anchor.left + x - w;
    if (top + h + outer > anchor.bottom) top = anchor.top + y - h - kBelow;
    return QPoint(left, top);
}

CTextTipDlg::CTextTipDlg(QWidget* parent) : CSkinWindow<QDialog>(TextTipVariant(), parent) {
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool);  // no task-bar button
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_item.format = kFormat;
    QObject::connect(&m_fade, &QVariantAnimation::valueChanged, this,
                     [this](const QVariant& value) { setWindowOpacity(value.toDouble()); });
    // A completed fade-in ends here too, so m_fadingOut tells the two apart. The base setVisible
    // is called because the override would begin another fade-out.
    QObject::connect(&m_fade, &QVariantAnimation::finished, this, [this] {
        if (!m_fadingOut) return;
        m_fadingOut = false;
        CSkinWindow<QDialog>::setVisible(false);
        setWindowOpacity(kAlpha);
    });
}

CTextTipDlg::~CTextTipDlg() {
    // The handlers act on the window, so they are cut off before the stop and before the members
    // are destroyed.
    m_fade.disconnect();
    m_fade.stop();
    if (g_TextTipDlg == this) g_TextTipDlg = nullptr;
}

void CTextTipDlg::InitTextTip(COLORREF border, COLORREF fill, COLORREF text) {
    m_measureFont = GetFont(kFont);
    m_item.font = m_measureFont;
    m_item.format = kFormat;
    m_item.text.clear();
    // Qt hides a window whose flags change while it is shown, so this has to come before showing.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    SetColours(border, fill, text);
}

void CTextTipDlg::SetColours(COLORREF border, COLORREF fill, COLORREF text) {
    m_border = border;
    m_fill = fill;
    m_item.colour = text;
    update();
}

void CTextTipDlg::ShowTextTip(const std::string& text, QWidget* anchor, int x, int y) {
    m_item.text = text;
    const QSize size = MeasureTipText(text, m_measureFont);
    // Text of 40 x 12 gives the rectangle (5, 5, 45, 17) inside a window of 50 x 22.
    m_item.rect = Rect{kPadding, kPadding, size.width() + kPadding, size.height() + kPadding};
    resize(size.width() + 2 * kPadding, size.height() + 2 * kPadding);
    Rect screen;
    if (anchor != nullptr) {
        const QPoint origin = anchor->mapToGlobal(QPoint(0, 0));
        screen = Rect{origin.x(), origin.y(), origin.x() + anchor->width(),
                      origin.y() + anchor->height()};
    }
    move(TextTipPosition(screen, x, y, size));
    update(m_item.rect.ToQRect());
    Platform::SetPopupOwner(this, anchor);  // one tip for every window: the anchor's owns it
    show();
}

void CTextTipDlg::setVisible(bool visible) {
    if (visible) {
        // A tip that is already shown and not fading out skips the fade and goes straight to
        // kAlpha, even if its fade-in was still running.
        const bool fadeIn = m_fadeMs > 0 && (!isVisible() || m_fadingOut);
        // Cleared before the animation is touched, because the finished handler hides the window
        // while this is set.
        m_fadingOut = false;
        // A show during a fade-out carries on from the opacity reached, say 0.4, rather than
        // dropping to 0.
        const double from = isVisible() ? windowOpacity() : 0.0;
        m_fade.stop();
        if (!fadeIn) {
            setWindowOpacity(kAlpha);
            CSkinWindow<QDialog>::setVisible(true);
            return;
        }
        // Set before the window appears, or it would flash at kAlpha, the opacity left by the last
        // hide.
        setWindowOpacity(from);
        CSkinWindow<QDialog>::setVisible(true);
        m_fade.setDuration(m_fadeMs);
        m_fade.setStartValue(from);
        m_fade.setEndValue(kAlpha);
        m_fade.start();
        return;
    }
    // The application's quit closes the tip at once: a fading tip still counts as shown.
    if (!isVisible() || m_fadeMs <= 0 || SkinDetail::ApplicationQuitting()) {
        m_fadingOut = false;
        m_fade.stop();
        CSkinWindow<QDialog>::setVisible(false);
        setWindowOpacity(kAlpha);
        return;
    }
    // A repeated hide must not restart the fade, or frequent calls would keep the tip on screen.
    if (m_fadingOut) return;
    m_fadingOut = true;
    m_fade.stop();
    m_fade.setDuration(m_fadeMs);
    m_fade.setStartValue(windowOpacity());
    m_fade.setEndValue(0.0);
    m_fade.start();
}

void CTextTipDlg::OnPaintContent(QPainter& painter) {
    FillRoundRect(painter, m_border, m_fill, 0, 0, width() - 1, height() - 1);
    if (!m_item.text.empty()) {
        DrawTextPlain(painter, m_item.font, m_item.rect, TextFlagsFromDt(m_item.format),
                      QString::fromStdString(m_item.text), m_item.colour);
    }
}

void ShowTextTip(const std::string& text, QWidget* anchor, int x, int y) {
    if (g_TextTipDlg != nullptr) g_TextTipDlg->ShowTextTip(text, anchor, x, y);
}

// Still true during a fade-out, since the window stays shown until the animation ends.
bool IsTextTipVisible() { return g_TextTipDlg != nullptr && g_TextTipDlg->isVisible(); }

void HideTextTip() {
    if (IsTextTipVisible()) g_TextTipDlg->hide();
}
