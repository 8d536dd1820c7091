// CTextTipDlg: the process's one plain text tip, shown by any window for the control under the
// pointer (ShowTextTip) and hidden by that window when the pointer moves off. A translucent
// rounded top-most tool window that fades in and out and never takes the focus. The main
// window creates it and sets g_TextTipDlg. User-interface thread only.
#pragma once

#include <QSize>
#include <QVariantAnimation>
#include <string>

#include "skin/SkinWindow.h"
#include "skin/TipItem.h"
#include "util/Color.h"
#include "util/Rect.h"

class QFont;

// The size of a tip text in font: the widest of its "\n"-separated lines by the sum of their
// heights; 0 x 0 for an empty text.
QSize MeasureTipText(const std::string& text, const QFont* font);

// Where a text tip of the measured size w x h goes for the point (x, y) of an anchor whose
// screen rectangle is anchor: centred under the point, 20 pixels below it; to the left of the
// point when it would pass the anchor's right edge, above it when it would pass the bottom.
QPoint TextTipPosition(const Rect& anchor, int x, int y, QSize textSize);

class CTextTipDlg : public CSkinWindow<QDialog> {
  public:
    static constexpr int kFadeMs = 200;

    explicit CTextTipDlg(QWidget* parent = nullptr);
    ~CTextTipDlg() override;

    // Once, after creation, with the skin's [texttip] colours: fonts "宋体,12,0", an empty text,
    // top-most.
    void InitTextTip(COLORREF border, COLORREF fill, COLORREF text);
    // A skin switch: the three colours again, repainted.
    void SetColours(COLORREF border, COLORREF fill, COLORREF text);
    // Shows text (lines separated by "\n") at the point (x, y) of anchor, without activating.
    void ShowTextTip(const std::string& text, QWidget* anchor, int x, int y);
    // Whether g_TextTipDlg exists and is shown; hides it when it is.
    bool IsTextTipVisible();
    void HideTextTip();
    // The length of the fade in and out (0: none).
    void SetFadeMs(int ms) { m_fadeMs = ms; }

    const TipTextItem& Item() const { return m_item; }

    // The fade: showing starts from transparent, hiding ends there before the window goes.
    void setVisible(bool visible) override;

    // The tip has no skin folder: the main window hands it its colours.
    void BuildControls(const std::string& /*folder*/) override {}
    void ReloadSkin(const std::string& /*folder*/) override {}
    void OnBtnClick(int /*id*/) override {}  // no buttons

  protected:
    void OnPaintContent(QPainter& painter) override;

  private:
    const QFont* m_measureFont = nullptr;
    COLORREF m_fill = 0;
    COLORREF m_border = 0;
    TipTextItem m_item;
    int m_fadeMs = kFadeMs;
    bool m_fadingOut = false;
    QVariantAnimation m_fade;
};

// The process's text tip; null until the main window has created it.
extern CTextTipDlg* g_TextTipDlg;

// Shows text on g_TextTipDlg (when it exists) at the point (x, y) of anchor.
void ShowTextTip(const std::string& text, QWidget* anchor, int x, int y);
// Whether g_TextTipDlg exists and is shown; hides it when it is.
bool IsTextTipVisible();
void HideTextTip();
