/*
 * Puts a picture button inside a line edit and turns a click on it into a browse. Init loads the
 * strip and derives the frame size, from which ButtonRect gives the area that painting, text
 * margins and mouse handling share. A press there sets m_pressed, and a release still inside it
 * calls Browse, which either runs OnBrowse or puts the dialog's answer into the text. Other
 * presses go on to QLineEdit.
 */
#include "skin/MyEditBrowse.h"

#include <QFileDialog>
#include <QMouseEvent>
#include <QPainter>

#include "skin/SkinAssets.h"
#include "util/Font.h"

namespace {

QString AskUser(int mode, const QString& current) {
    if (mode == CMyEditBrowse::MODE_FOLDER) {
        return QFileDialog::getExistingDirectory(nullptr, QString(), current);
    }
    return QFileDialog::getOpenFileName(nullptr, QString(), current);
}

}  // namespace

CMyEditBrowse::CMyEditBrowse(QWidget* parent) : QLineEdit(parent), m_dialog(AskUser) {
    setMouseTracking(true);
}

CMyEditBrowse::~CMyEditBrowse() = default;

void CMyEditBrowse::Init(const std::string& buttonImage, int mode) {
    m_strip = SkinLoadImage(buttonImage);
    // Integer division: a strip 102 pixels wide gives frames of 25, so the pressed frame starts at
    // 50.
    m_frameWidth = m_strip ? m_strip->width() / 4 : 0;
    m_frameHeight = m_strip ? m_strip->height() : 0;
    setFont(GetPointFont(100));
    m_mode = mode;
    m_caption = mode == MODE_CUSTOM ? QStringLiteral("...") : QString();
    UpdateMargins();
    update();
}

void CMyEditBrowse::SetButtonImage(const std::string& buttonImage) {
    if (m_strip) {
        // A failed load keeps the old strip.
        if (auto strip = SkinLoadImage(buttonImage)) m_strip = std::move(strip);
    }
    update();
}

QRect CMyEditBrowse::ButtonRect() const {
    // At least square: a 20-pixel frame in a box 24 high gets a button 24 wide, and paintEvent
    // centres the frame in it.
    const int w = std::max(m_frameWidth, height());
    return QRect(width() - w, 0, w, height());
}

int CMyEditBrowse::ButtonFrame() const { return m_pressed ? 2 : (m_hot ? 1 : 0); }

void CMyEditBrowse::UpdateMargins() { setTextMargins(0, 0, ButtonRect().width(), 0); }

void CMyEditBrowse::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    // The button's width can follow the height, so a resize may change the room left for the text.
    UpdateMargins();
}

void CMyEditBrowse::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    if (!m_strip || m_frameWidth <= 0) return;
    QPainter painter(this);
    const QRect button = ButtonRect();
    const QPoint at(button.x() + (button.width() - m_frameWidth) / 2,
                    button.y() + (button.height() - m_frameHeight) / 2);
    painter.drawImage(at, *m_strip,
                      QRect(ButtonFrame() * m_frameWidth, 0, m_frameWidth, m_frameHeight));
}

void CMyEditBrowse::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && ButtonRect().contains(event->position().toPoint())) {
        m_pressed = true;
        update();
        // Not passed on, or the line edit would move the caret and start a selection.
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void CMyEditBrowse::mouseMoveEvent(QMouseEvent* event) {
    const bool hot = ButtonRect().contains(event->position().toPoint());
    if (hot != m_hot) {
        m_hot = hot;
        update();
    }
    if (!m_pressed) QLineEdit::mouseMoveEvent(event);
}

void CMyEditBrowse::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_pressed || event->button() != Qt::LeftButton) {
        QLineEdit::mouseReleaseEvent(event);
        return;
    }
    // Cleared before Browse, because a modal dialog runs its own event loop and the box may
    // repaint meanwhile.
    m_pressed = false;
    update();
    if (ButtonRect().contains(event->position().toPoint())) Browse();
}

void CMyEditBrowse::leaveEvent(QEvent* event) {
    m_hot = false;
    update();
    QLineEdit::leaveEvent(event);
}

void CMyEditBrowse::Browse() {
    if (m_mode == MODE_CUSTOM) {
        OnBrowse();
        return;
    }
    const QString chosen = m_dialog ? m_dialog(m_mode, text()) : QString();
    // A cancelled dialog leaves the text untouched and skips OnAfterUpdate.
    if (chosen.isEmpty()) return;
    setText(chosen);
    OnAfterUpdate();
}

void CMyEditBrowse::OnAfterUpdate() { EditScrollToEnd(this); }

void EditScrollToEnd(QLineEdit* edit) {
    if (edit != nullptr) edit->end(false);
}
