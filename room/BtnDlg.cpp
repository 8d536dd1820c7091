/*
 * Builds the strip's buttons from one table and turns clicks and resting pointers into posted ids
 * and text tips. BuildControls comes first: it places the buttons from the skin's config.ini and
 * fills m_btnGroup, which the swap in OnBtnClick relies on. OnMouseHover shows a tip, while
 * OnMouseMove and OnMouseLeave take it away.
 */
#include "room/BtnDlg.h"

#include "skin/BtnGoup.h"
#include "skin/PopupOwner.h"
#include "skin/TextTipDlg.h"
#include "util/SkinIni.h"

namespace {

struct StripButton {
    int id;
    const char* picture;
    const char* pointKey;
    bool shown;
    const char* tip;
};
// Both halves of the information pair start hidden, so neither is seen until one is shown through
// the group.
constexpr StripButton kButtons[] = {
    {CBtnDlg::kSay, "btn_say.png", "btnsaypt", true, "聊天"},
    {CBtnDlg::kPhrase, "btn_pun.png", "btnpunpt", true, "短语"},
    {CBtnDlg::kFace, "btn_face.png", "btnfacept", true, "表情"},
    {CBtnDlg::kClear, "btn_clear.png", "btnclearpt", true, "清屏"},
    {CBtnDlg::kOpenInfo, "btn_open.png", "btnopenpt", false, "打开信息"},
    {CBtnDlg::kCloseInfo, "btn_close.png", "btnclosept", false, "关闭信息"},
};

SkinVariant StripVariant() {
    SkinVariant variant;
    variant.press = SkinVariant::Press::Page;  // no window dragging
    variant.shape = SkinVariant::Shape::Plain;
    variant.startup = SkinVariant::Startup::Tool;
    return variant;
}

}  // namespace

CBtnDlg::CBtnDlg(Platform::IMsgReceiver* owner, QWidget* parent)
    : CSkinWindow<QDialog>(StripVariant(), parent), m_owner(owner) {
    SetHoverInterval(kHoverMs);
    resize(kTemplateWidth, kTemplateHeight);
}

const char* CBtnDlg::ButtonTip(int id) {
    for (const StripButton& button : kButtons) {
        if (button.id == id) return button.tip;
    }
    return "";
}

void CBtnDlg::BuildControls(const std::string& skinDir) {
    m_skinFolder = skinDir;
    const std::string ini = skinDir + "config.ini";
    if (LoadBackground(skinDir + "btnbkg.png")) {
        // One pixel more than the picture each way: a 300 by 40 background gives a 301 by 41
        // strip.
        resize(m_background.width() + 1, m_background.height() + 1);
    }
    auto group = std::make_unique<CBtnGoup>();
    group->Init(this, this, RGB(255, 255, 255), false);
    for (const StripButton& button : kButtons) {
        const QPoint at = IniReadPoint("btndlg", button.pointKey, ini);
        group->AddButton(button.id, skinDir + button.picture, at.x(), at.y(), button.shown,
                         BTN_NORMAL);
    }
    m_btnGroup = std::move(group);
}

void CBtnDlg::OnBtnClick(int id) {
    if (QObject* owner = OwnerObject(m_owner)) {
        // LPARAM spelled out: a plain 0 would pick the by-value post.
        Platform::PostMsg(owner, WM_GAMEBTNCMD, static_cast<WPARAM>(id), LPARAM{0});
    }
    // Each flag tests for the opposite id: after 1001, kOpenInfo gets false and kCloseInfo true.
    if (id == kOpenInfo || id == kCloseInfo) {
        m_btnGroup->ShowButton(kOpenInfo, id == kCloseInfo);
        m_btnGroup->ShowButton(kCloseInfo, id == kOpenInfo);
    }
}

void CBtnDlg::OnMouseMove(int x, int y) {
    CSkinWindow<QDialog>::OnMouseMove(x, y);  // the buttons, leave tracking, the hover wait
    // Sliding straight from one button onto another keeps the old tip until the next hover
    // replaces it.
    if (m_btnGroup && m_btnGroup->HitTest(x, y) == 0) HideTextTip();
}

void CBtnDlg::OnMouseHover(int x, int y) {
    const int id = m_btnGroup ? m_btnGroup->HitTest(x, y) : 0;
    // m_lastTipButton survives hiding, so visibility is tested too; otherwise returning to the
    // same button would show no tip.
    if (id == 0 || (id == m_lastTipButton && IsTextTipVisible())) return;
    m_lastTipButton = id;
    ShowTextTip(ButtonTip(id), this, x, y);
}

void CBtnDlg::OnMouseLeave() {
    CSkinWindow<QDialog>::OnMouseLeave();
    HideTextTip();
}
