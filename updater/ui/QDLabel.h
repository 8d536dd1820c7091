// QDLabel: one line of text in a colour and font, left aligned and vertically centred by
// default, ending in "…" when it does not fit. User-interface thread only.
#pragma once

#include <QFont>
#include <string>

#include "updater/ui/QDWidget.h"
#include "util/Color.h"
#include "util/Image.h"

class QDLabel : public QDWidget {
  public:
    QDLabel();

    void SetText(const std::string& text);
    const std::string& Text() const { return m_text; }
    void SetTextColor(COLORREF colour);
    COLORREF TextColor() const { return m_colour; }
    // DrawText flags (util/Image.h); stored, drawn at the next paint.
    void SetFormat(unsigned dtFlags) { m_format = dtFlags; }
    unsigned Format() const { return m_format; }
    // A font of that height, weight and face (at most 31 bytes of it).
    void SetFont(int height, int weight, const std::string& face);
    const QFont& Font() const { return m_font; }

    void Draw(QDCanvas& canvas) override;

  private:
    std::string m_text;
    COLORREF m_colour = RGB(0, 0, 0);
    QFont m_font;
    unsigned m_format = DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
};
