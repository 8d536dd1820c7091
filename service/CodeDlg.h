// CCodeDlg: what the card dialog and the allowance dialog share: a skinned pop-up dragged by
// its top band, a shown verification code that a click redraws (with the hand cursor over
// it), the edit the code is typed into, and the edit colours of [config]. Enter is button
// 1002, Esc button 1001. User-interface thread only.
#pragma once

#include <string>

#include "service/VerifyCode.h"
#include "skin/SkinWindow.h"
#include "skin/TipItem.h"
#include "util/Color.h"
#include "util/Rect.h"

class QLineEdit;

class CCodeDlg : public CSkinWindow<QDialog> {
  public:
    CCodeDlg(Rect codeRect, QWidget* parent);
    ~CCodeDlg() override;

    // Empties the code edit and shows a new code.
    void DrawNewCode();
    const std::string& ShownCode() const { return m_code.Shown(); }
    const TipTextItem& CodeItem() const { return m_codeItem; }
    QLineEdit* CodeEdit() const { return m_codeEdit; }
    IBtnGroup* Buttons() const { return m_btnGroup.get(); }
    // The generator of the codes (tests give a fixed one).
    void SetCodeDraw(CVerifyCode::Draw draw) { m_code = CVerifyCode(std::move(draw)); }

  protected:
    // The code edit as a child at rect with at most 4 characters.
    void CreateCodeEdit(Rect rect, int edtId);
    // A borderless edit in the 12-point font.
    QLineEdit* CreateEdit(Rect rect, int edtId, int maxLength);
    // edittextcolor, editbkgcolor and textcolor of the skin's [config]; the edits and the
    // shown code take them.
    void ReadColours();
    // Checks the typed code against the shown one; a new code is drawn either way.
    bool UseUpCode();

    void OnMouseMove(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnPaintContent(QPainter& painter) override;

    COLORREF m_editText = 0, m_editBkg = 0, m_text = 0;

  private:
    CVerifyCode m_code;
    TipTextItem m_codeItem;
    QLineEdit* m_codeEdit = nullptr;  // child
};
