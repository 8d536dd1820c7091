/*
 * Keeps two top-level windows, the bubble picture and its text, in step. Init loads the picture
 * and creates the text window; Place positions both for Show and Move, and Show restarts the
 * single-shot timer whose timeout hides both.
 */
#include "room/BubbleDlg.h"

#include <QPainter>

#include "platform/TaskBar.h"
#include "room/EditDlg.h"
#include "skin/SkinAssets.h"

CBubbleDlg::CBubbleDlg(QWidget* parent) : QWidget(parent, kPassThroughWindow) {
    IgnoreMouseAndFocus(this);
    setAttribute(Qt::WA_TranslucentBackground);
    Platform::KeepOutOfTaskBar(this);
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(kHideMs);
    QObject::connect(&m_hideTimer, &QTimer::timeout, this, [this] { OnTimer(kHideTimer); });
}

CBubbleDlg::~CBubbleDlg() = default;

void CBubbleDlg::Init(const std::string& skinFolder, int frameIndex, COLORREF textBackground,
                      COLORREF textColour, int textAlpha, int left, int top, int right, int bottom,
                      const std::string& faceFolder) {
    m_skinFolder = skinFolder;
    m_frameIndex = frameIndex;
    m_textArea = Rect{left, top, right, bottom};
    m_picture = SkinLoadImage(skinFolder + "bubbledlg.png");
    // The width is split evenly: a 400-pixel picture gives frames of 100. Zero in either size
    // makes a later Show return early.
    m_frameWidth = m_picture ? m_picture->width() / kFrames : 0;
    m_frameHeight = m_picture ? m_picture->height() : 0;
    if (m_frameWidth > 0 && m_frameHeight > 0) setGeometry(0, 0, m_frameWidth, m_frameHeight);
    m_text = std::make_unique<CEditDlg>(this);
    m_text->Init(textBackground, textColour, textAlpha, faceFolder);
    m_text->setGeometry(m_textArea.ToQRect());
}

void CBubbleDlg::SetText(const std::string& text) {
    if (m_text) m_text->SetText(text);
}

void CBubbleDlg::Place(int x, int y) {
    setGeometry(x, y, m_frameWidth, m_frameHeight);
    if (m_text) {
        // The text window is top-level, so it needs screen coordinates: a bubble at (500, 300)
        // with a text area starting at (10, 8) puts it at (510, 308).
        m_text->setGeometry(x + m_textArea.left, y + m_textArea.top, m_textArea.Width(),
                            m_textArea.Height());
    }
}

void CBubbleDlg::Show(bool visible, int x, int y) {
    // The timer is left running here; its timeout merely hides both windows again, unless a new
    // Show has restarted it.
    if (!visible) {
        if (m_text) m_text->hide();
        hide();
        return;
    }
    // Without its picture the bubble has no size: there is nothing to show.
    if (m_frameWidth <= 0 || m_frameHeight <= 0) return;
    Place(x, y);
    show();
    // A text window of no size would only be a stray point on the screen.
    if (m_text && !m_textArea.IsEmpty()) m_text->show();
    m_hideTimer.start();
    update();
}

void CBubbleDlg::Move(int x, int y) {
    if (isVisible()) Place(x, y);
}

void CBubbleDlg::OnTimer(int id) {
    if (id != kHideTimer) return;
    m_hideTimer.stop();
    if (m_text) m_text->hide();
    hide();
}

void CBubbleDlg::paintEvent(QPaintEvent* /*event*/) {
    if (!m_picture) return;
    // The frame's own alpha is the window's: the desktop shows through where it is clear.
    QPainter painter(this);
    // Source mode overwrites the window's pixels, alpha included, instead of blending onto them.
    // Frame 2 of width 100 is cut from x 200.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), *m_picture,
                      QRect(m_frameIndex * m_frameWidth, 0, m_frameWidth, m_frameHeight));
}
