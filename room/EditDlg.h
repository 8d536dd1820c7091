// CEditDlg: the text of a speech bubble (CBubbleDlg): a translucent window laid over the
// bubble's text area, filled with its background colour, whose read-only chat view shows the
// line with its face pictures. Like the bubble it takes neither the mouse nor the focus.
// User-interface thread only.
#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "util/Color.h"

class CRichEditCtrlEx;

// The window flags of a window that lets the mouse through and never takes the focus.
inline constexpr Qt::WindowFlags kPassThroughWindow = Qt::Tool | Qt::FramelessWindowHint |
                                                      Qt::WindowTransparentForInput |
                                                      Qt::WindowDoesNotAcceptFocus;
// The attributes that go with them on the window and on each of its children.
void IgnoreMouseAndFocus(QWidget* widget);

class CEditDlg : public QWidget {
  public:
    static constexpr unsigned kViewId = 1096;

    // A window of its own, owned by the bubble.
    explicit CEditDlg(QWidget* bubble);
    ~CEditDlg() override;

    // Once: the colours, the opacity (alpha of 255) and the folder of the face pictures.
    void Init(COLORREF background, COLORREF textColour, int alpha, const std::string& faceFolder);
    // The view shows text alone, in the text colour; bracketed face codes become pictures.
    void SetText(const std::string& text);

    CRichEditCtrlEx* View() const { return m_view.get(); }
    COLORREF Background() const { return m_background; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void ScrollToBottom();

    COLORREF m_background = 0;
    COLORREF m_textColour = 0;
    std::unique_ptr<CRichEditCtrlEx> m_view;
};
