/*
 * Keeps a label's text, colour, font and format until a paint draws them in its local rectangle; a
 * new text or colour marks the whole label for redrawing.
 */
#include "updater/ui/QDLabel.h"

#include "updater/ui/QDCanvas.h"
#include "updater/ui/QDText.h"

QDLabel::QDLabel() : m_font(MakeQDFont("宋体", 12, 400)) {}

void QDLabel::SetText(const std::string& text) {
    m_text = text;
    InvalidateAll();
}

void QDLabel::SetTextColor(COLORREF colour) {
    m_colour = colour;
    InvalidateAll();
}

void QDLabel::SetFont(int height, int weight, const std::string& face) {
    m_font = MakeQDFont(face, height, weight);
}

void QDLabel::Draw(QDCanvas& canvas) {
    DrawTextDt(canvas.Painter(), m_font, GetLocalRect(), m_format, QString::fromStdString(m_text),
               m_colour);
    QDWidget::Draw(canvas);
}
