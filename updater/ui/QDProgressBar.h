// QDProgressBar: a three-slice frame ("LeftImg", "MidImg", "RightImg" properties) and a filling
// ("BarImg") as wide as the position's share of the range, 2 pixels inside the frame.
// User-interface thread only.
#pragma once

#include "updater/ui/QDWidget.h"

class QDProgressBar : public QDWidget {
  public:
    // Stored without a redraw.
    void SetRange(int minimum, int maximum);
    // Stored and redrawn when minimum <= position <= maximum; other values are ignored.
    void SetPos(int position);
    int Pos() const { return m_position; }
    int Minimum() const { return m_minimum; }
    int Maximum() const { return m_maximum; }

    // The filling's rectangle for the widget's size: empty when there is none to draw.
    Rect FillRect() const;

    void Draw(QDCanvas& canvas) override;

  private:
    int m_position = 0;
    int m_minimum = 0;
    int m_maximum = 0;
};
