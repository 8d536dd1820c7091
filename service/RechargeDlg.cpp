/*
 * Runs the card pop-up from building its controls to sending the request. BuildControls has to run
 * before OK can be handled, because OnOk uses m_checkGroup and m_passwordEdit without testing
 * them. A press on a check comes back as OnCheck, which keeps the choice single; OK goes through
 * OnBtnClick to OnOk, which turns the checks into a kind with RechargeRules::CardKind and hands it
 * to the owner. Mouse and paint events are shared between CCodeDlg and the check group.
 */
#include "service/RechargeDlg.h"

#include <QLineEdit>
#include <QPainter>

#include "service/RechargeRules.h"
#include "service/ServiceOwner.h"
#include "skin/BtnGoup.h"
#include "skin/CheckGroup.h"
#include "skin/SkinAssets.h"
#include "util/Font.h"
#include "util/Md5.h"

namespace {

constexpr ButtonPlace kButtons[] = {
    {CRechargeDlg::kCloseBtn, "..\\common\\btn_cls.png", 360, 5},
    {CRechargeDlg::kOkBtn, "btn_ok.png", 48, 190},
    {CRechargeDlg::kCancelBtn, "btn_cancel.png", 225, 190},
};
// The table of these drives both the creation in BuildControls and the single choice in OnCheck,
// so a check added to it joins both.
struct CheckPlace {
    int id;
    Rect rect;
};
// In the order they are added.
constexpr CheckPlace kChecks[] = {
    {RechargeRules::kCheckNew, {38, 62, 108, 82}},
    {RechargeRules::kCheckCard, {165, 62, 215, 82}},
    {RechargeRules::kCheckGift, {270, 62, 320, 82}},
};
constexpr Rect kCodeEditRect{172, 142, 212, 162};
constexpr Rect kPasswordRect{150, 100, 305, 120};

}  // namespace

CRechargeDlg::CRechargeDlg(QWidget* parent) : CCodeDlg(kCodeRect, parent) {}

CRechargeDlg::~CRechargeDlg() = default;

void CRechargeDlg::BuildControls(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    if (LoadBackground(skinFolder + "bkg.png")) {
        resize(m_background.width() + 1, m_background.height() + 1);
        move(0, 0);
    }
    CreateCodeEdit(kCodeEditRect, kCodeEditId);
    m_passwordEdit = CreateEdit(kPasswordRect, kPasswordEditId, 16);
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    // Comes before the check group is built, because its Init takes the text colour m_text.
    ReadColours();
    DrawNewCode();
    m_btnGroup = std::make_unique<CBtnGoup>();
    m_btnGroup->Init(this, this, RGB(255, 255, 255), false);
    AddButtons(*m_btnGroup, skinFolder, kButtons);
    m_checkGroup = std::make_unique<CCheckGroup>();
    m_checkGroup->Init(this, this, skinFolder + "check.png", m_text, GetFont("宋体,13,0"));
    for (const CheckPlace& c : kChecks) m_checkGroup->AddItem(c.id, "", c.rect, false, true);
    // One check is set from the start, so a dialog whose checks were not touched sends "CARD".
    m_checkGroup->SetCheck(RechargeRules::kCheckCard, true);
}

void CRechargeDlg::ReloadSkin(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    if (m_background) m_background.Load(skinFolder + "bkg.png");  // size stays
    ReadColours();
    if (m_btnGroup) ReloadButtonImages(*m_btnGroup, skinFolder, kButtons);
    if (m_checkGroup) m_checkGroup->SetSkin(skinFolder + "check.png", m_text);
    update();
}

// The reported state is ignored and each check is set from the pressed id: for 501, check 501 goes
// on and 500 and 502 go off. Pressing the chosen check again therefore leaves it on.
void CRechargeDlg::OnCheck(int id, bool /*checked*/) {
    if (!m_checkGroup) return;
    for (const CheckPlace& c : kChecks) m_checkGroup->SetCheck(c.id, c.id == id);
    update();
}

void CRechargeDlg::ClearEdits() {
    if (CodeEdit()) CodeEdit()->clear();
    if (m_passwordEdit) m_passwordEdit->clear();
}

void CRechargeDlg::OnBtnClick(int id) {
    switch (id) {
        case kCloseBtn:
        case kCancelBtn:
            hide();
            // Draws a new code on closing, so the next opening does not show the one just seen.
            DrawNewCode();
            return;
        case kOkBtn:
            OnOk();
            return;
        default:
            return;
    }
}

void CRechargeDlg::OnOk() {
    // The gift check is not passed: with neither of these two set, CardKind falls through to
    // "GIT". The result fills the parameter that IServiceOwner names cardNumber.
    const char* kind = RechargeRules::CardKind(m_checkGroup->IsChecked(RechargeRules::kCheckNew),
                                               m_checkGroup->IsChecked(RechargeRules::kCheckCard));
    IServiceOwner* lobby = m_owner;
    const std::string password = m_passwordEdit->text().toStdString();
    // Tested before the code, so a missing password returns without calling UseUpCode.
    if (password.empty()) {
        if (lobby) lobby->ShowMsgBox(MsgBoxCode::Notice, 0, MsgBoxButtons::Ok, "请输入卡密");
        return;
    }
    if (!UseUpCode()) {
        if (lobby) {
            lobby->ShowMsgBox(MsgBoxCode::Notice, 0, MsgBoxButtons::Ok, "验证码错误，请重新输入！");
        }
        return;
    }
    // The card password keeps its text until the server's answer.
    if (lobby) lobby->RequestCDKey(kind, CardPasswordDigest(password));
    // Hides without waiting for the answer, and also when there is no owner to send through.
    hide();
}

void CRechargeDlg::OnMouseMove(int x, int y) {
    CCodeDlg::OnMouseMove(x, y);
    if (m_checkGroup) m_checkGroup->OnMouseMove(x, y);
}

void CRechargeDlg::OnLButtonDown(int x, int y) {
    if (m_checkGroup) m_checkGroup->OnLButtonDown(x, y);
    CCodeDlg::OnLButtonDown(x, y);
}

void CRechargeDlg::OnLButtonUp(int x, int y) {
    if (m_checkGroup) m_checkGroup->OnLButtonUp(x, y);
    CCodeDlg::OnLButtonUp(x, y);
}

void CRechargeDlg::OnPaintContent(QPainter& painter) {
    CCodeDlg::OnPaintContent(painter);
    // Drawn after the base content, so the checks lie on top of it.
    if (m_checkGroup) m_checkGroup->Draw(painter);
}
