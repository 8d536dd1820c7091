/*
 * Shows one numbered picture from a folder behind a vertical scroll bar. m_offset is the picture
 * row at the window's top; LoadPicture resets it, OnMessage sets it from the bar's WM_SKINSCROLL,
 * and paintEvent clamps it again before drawing. Init creates the bar, and without it the wheel
 * scrolls nothing.
 */
#include "skin/PicWnd.h"

#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

#include "skin/ScrollWnd.h"
#include "skin/SkinAssets.h"
#include "util/StringUtil.h"

namespace {
const char kBarImage[] = "..\\common\\scrollbar.png";
}

// Qt doesn't erase an opaque widget first, so paintEvent must fill the whole area.
CPicWnd::CPicWnd(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

CPicWnd::~CPicWnd() = default;

void CPicWnd::Init(const std::string& folder, COLORREF background) {
    m_folder = folder;
    m_background = background;
    m_bar = std::make_unique<CScrollWnd>(this);
    m_bar->Init(m_folder + kBarImage, CScrollWnd::VERTICAL, kLineStep);
}

// The picture on show stays until the next LoadPicture, which reads from the new folder.
void CPicWnd::SetSkin(const std::string& folder, COLORREF background) {
    m_folder = folder;
    m_background = background;
    if (m_bar) m_bar->SetImage(m_folder + kBarImage);
    update();
}

void CPicWnd::LoadPicture(int index) {
    m_picture.reset();
    m_offset = 0;
    m_pictureWidth = 0;
    m_pictureHeight = 0;
    std::string path;
    FormatString(path, "%s%d.png", m_folder.c_str(), index);
    m_picture = SkinLoadImage(path);
    if (m_picture) {
        m_pictureWidth = m_picture->width();
        m_pictureHeight = m_picture->height();
    }
    update();
}

// A picture 500 high in a window 300 high scrolls up to 200; a shorter one not at all.
int CPicWnd::MaxOffset() const { return std::max(0, m_pictureHeight - height()); }

void CPicWnd::paintEvent(QPaintEvent* /*event*/) {
    const int w = width();
    const int h = height();
    // A short picture starts at its top; what lies beyond the picture shows the background.
    m_offset = std::clamp(m_offset, 0, MaxOffset());
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(m_background));
    if (m_picture) {
        painter.drawImage(QPoint(0, 0), *m_picture, QRect(0, m_offset, w - kBarWidth, h));
    }
    painter.end();
    // Told on each paint, so the bar follows loads, resizes and a clamped offset.
    if (m_bar) m_bar->SetContent(m_pictureHeight, m_offset, w - kBarWidth, 0, w, h);
}

LRESULT CPicWnd::OnMessage(UINT id, WPARAM wParam, LPARAM lParam) {
    if (id != WM_SKINSCROLL || wParam != CScrollWnd::VERTICAL) return 0;
    // Clamped before the cast, so a large LPARAM can't wrap in the int.
    m_offset = static_cast<int>(std::clamp<LPARAM>(lParam, 0, MaxOffset()));
    repaint();
    return 0;
}

void CPicWnd::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    // One step per event, whatever the size of the delta.
    if (delta != 0 && m_bar) m_bar->Scroll(delta > 0 ? 0 : 1, 1);
    event->accept();
}
