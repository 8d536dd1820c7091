/*
 * Keeps a verification code on screen and compares the typed text with it. DrawNewCode and
 * UseUpCode renew the code in m_code, copy its text into m_codeItem and ask for a repaint;
 * OnPaintContent draws that copy, and the mouse handlers use the item's rectangle as the clickable
 * area. Edits should be created before ReadColours runs, as it colours only those that exist.
 */
#include "service/CodeDlg.h"

#include <QLineEdit>
#include <QPainter>

#include "util/Font.h"
#include "util/Image.h"
#include "util/SkinIni.h"

namespace {

SkinVariant CodeVariant() {
    SkinVariant variant;
    variant.press = SkinVariant::Press::TitleBand;
    variant.titleBand = 35;
    variant.ok = SkinVariant::OkKey::Btn1002;
    variant.cancel = SkinVariant::CancelKey::Close1001;
    return variant;
}

bool Holds(const Rect& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace

CCodeDlg::CCodeDlg(Rect codeRect, QWidget* parent) : CSkinWindow<QDialog>(CodeVariant(), parent) {
    m_codeItem.font = GetFont("宋体,24,1,0,1");
    m_codeItem.format = DT_CENTER;
    m_codeItem.rect = codeRect;
}

CCodeDlg::~CCodeDlg() = default;

QLineEdit* CCodeDlg::CreateEdit(Rect rect, int edtId, int maxLength) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::number(edtId));
    edit->setGeometry(rect.ToQRect());
    edit->setFrame(false);
    edit->setFont(GetPointFont(120));
    edit->setMaxLength(maxLength);
    edit->show();
    return edit;
}

void CCodeDlg::CreateCodeEdit(Rect rect, int edtId) { m_codeEdit = CreateEdit(rect, edtId, 4); }

void CCodeDlg::ReadColours() {
    const std::string ini = m_skinFolder + "config.ini";
    m_editText = IniReadColor("config", "edittextcolor", ini);
    m_editBkg = IniReadColor("config", "editbkgcolor", ini);
    m_text = IniReadColor("config", "textcolor", ini);
    m_codeItem.colour = m_text;
    // Reaches the edits a derived class made with CreateEdit too, not just the code edit.
    for (QLineEdit* edit : findChildren<QLineEdit*>()) {
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Text, ToQColor(m_editText));
        palette.setColor(QPalette::Base, ToQColor(m_editBkg));
        edit->setPalette(palette);
    }
}

void CCodeDlg::DrawNewCode() {
    if (m_codeEdit) m_codeEdit->clear();
    m_code.DrawNew();
    m_codeItem.text = m_code.Shown();
    update(m_codeItem.rect.ToQRect());
}

bool CCodeDlg::UseUpCode() {
    // Without a code edit the typed text counts as empty.
    const std::string typed = m_codeEdit ? m_codeEdit->text().toStdString() : std::string();
    // The result has to be kept here, since m_code holds a new code after this call and the
    // painted copy must follow it.
    const bool same = m_code.UseUp(typed);
    if (m_codeEdit) m_codeEdit->clear();
    m_codeItem.text = m_code.Shown();
    update(m_codeItem.rect.ToQRect());
    return same;
}

void CCodeDlg::OnMouseMove(int x, int y) {
    CSkinWindow<QDialog>::OnMouseMove(x, y);
    // Set on each move, so the arrow returns when the mouse leaves the code.
    setCursor(Holds(m_codeItem.rect, x, y) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CCodeDlg::OnLButtonUp(int x, int y) {
    CSkinWindow<QDialog>::OnLButtonUp(x, y);
    if (Holds(m_codeItem.rect, x, y)) DrawNewCode();
}

void CCodeDlg::OnPaintContent(QPainter& painter) {
    // Nothing is painted until a first code has been drawn.
    if (m_codeItem.text.empty()) return;
    DrawTextPlain(painter, m_codeItem.font, m_codeItem.rect, TextFlagsFromDt(m_codeItem.format),
                  QString::fromStdString(m_codeItem.text), m_codeItem.colour);
}
