#include "skin/Msgbox.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/TaskBar.h"
#include "skin/BtnGoup.h"
#include "skin/PopupOwner.h"
#include "util/Font.h"
#include "util/Image.h"
#include "util/SkinIni.h"

namespace {

SkinVariant MsgboxVariant() {
    SkinVariant variant;
    variant.ok = SkinVariant::OkKey::Btn1002;
    variant.cancel = SkinVariant::CancelKey::Btn1003;
    variant.startup = SkinVariant::Startup::ToolTopmostHidden;
    return variant;
}

struct AnswerButton {
    int id;
    MsgBoxButtons flag;
    const char* strip;
};
// In the order the chosen buttons are placed.
constexpr AnswerButton kAnswerButtons[] = {
    {CMsgbox::kOk, MsgBoxButtons::Ok, "btn_ok.png"},
    {CMsgbox::kRecharge, MsgBoxButtons::Recharge, "btn_recharge.png"},
    {CMsgbox::kGetLow, MsgBoxButtons::GetLow, "btn_getlow.png"},
    {CMsgbox::kBuy, MsgBoxButtons::Buy, "btn_buy.png"},
    {CMsgbox::kQuitLobby, MsgBoxButtons::QuitLobby, "btn_quitlobby.png"},
    {CMsgbox::kChangeAcct, MsgBoxButtons::ChangeAcct, "btn_chgact.png"},
    {CMsgbox::kCancel, MsgBoxButtons::Cancel, "btn_cancel.png"},
};
constexpr char kCloseStrip[] = "..\\common\\btn_cls.png";
constexpr QPoint kClosePos(332, 5);
constexpr int kButtonTop = 120;
// The left edges of one, two and three answer buttons.
constexpr int kOneLeft[] = {135};
constexpr int kTwoLeft[] = {70, 214};
constexpr int kThreeLeft[] = {30, 135, 240};
constexpr Rect kTextRect{80, 65, 295, 91};
constexpr QPoint kFacePos(25, 50);
constexpr int kFaceFrames = 3;
constexpr char kTextFont[] = "宋体,13,0";

// The text band holds two whole lines of the text font, whichever face stands in for "宋体": it
// grows downwards from its top, and stops short of the buttons.
Rect TextBand(const QFont* font) {
    Rect band = kTextRect;
    if (font == nullptr) return band;
    const int twoLines = static_cast<int>(std::ceil(2 * QFontMetricsF(*font).lineSpacing()));
    band.bottom = std::clamp(band.top + twoLines, kTextRect.bottom, kButtonTop - 1);
    return band;
}

}  // namespace

CMsgbox::CMsgbox(Platform::IMsgReceiver* owner, QWidget* parent)
    : CSkinWindow<QDialog>(MsgboxVariant(), parent), m_owner(owner) {
    setAttribute(Qt::WA_ShowWithoutActivating);
}

void CMsgbox::LoadImages() {
    m_face.Load(m_skinFolder + "face.png");
    m_textColour = IniReadColor("config", "textcolor", m_skinFolder + "config.ini");
}

void CMsgbox::BuildControls(const std::string& skinDir) {
    m_skinFolder = skinDir;
    // One pixel more than the picture, as the box has always been sized.
    if (LoadBackground(skinDir + "msgbox.png")) {
        resize(m_background.width() + 1, m_background.height() + 1);
    }
    LoadImages();
    const int faceWidth = m_face ? m_face.width() / kFaceFrames : 0;
    const int faceHeight = m_face ? m_face.height() : 0;
    m_faceRect =
        Rect{kFacePos.x(), kFacePos.y(), kFacePos.x() + faceWidth, kFacePos.y() + faceHeight};
    m_btnGroup = std::make_unique<CBtnGoup>();
    m_btnGroup->Init(this, this, RGB(255, 255, 255), false);
    m_btnGroup->AddButton(kClose, skinDir + kCloseStrip, kClosePos.x(), kClosePos.y(), true,
                          BTN_NORMAL);
    for (const AnswerButton& button : kAnswerButtons) {
        m_btnGroup->AddButton(button.id, skinDir + button.strip, kOneLeft[0], kButtonTop, false,
                              BTN_NORMAL);
    }
}

void CMsgbox::ReloadSkin(const std::string& skinDir) {
    m_skinFolder = skinDir;
    m_background.Load(skinDir + "msgbox.png");  // the size stays
    LoadImages();
    if (m_btnGroup) {
        m_btnGroup->SetButtonImage(kClose, skinDir + kCloseStrip);
        for (const AnswerButton& button : kAnswerButtons) {
            m_btnGroup->SetButtonImage(button.id, skinDir + button.strip);
        }
    }
    update();
}

bool CMsgbox::ShowMessage(MsgBoxCode code, int param, const std::string& extra, int face,
                          MsgBoxButtons buttons, const std::string& text) {
    // Checked before anything changes, so that a refused call leaves a shown box intact.
    int count = 0;
    for (const AnswerButton& button : kAnswerButtons) {
        if (HasButton(buttons, button.flag)) ++count;
    }
    if (count == 0 || count > 3) return false;

    m_context = MsgboxContext{code, param, extra};
    m_faceIndex = face;
    const int* lefts = count == 1 ? kOneLeft : count == 2 ? kTwoLeft : kThreeLeft;
    int next = 0;
    for (const AnswerButton& button : kAnswerButtons) {
        if (!m_btnGroup) break;
        if (!HasButton(buttons, button.flag)) {
            m_btnGroup->ShowButton(button.id, false);
        } else {
            m_btnGroup->ShowButtonAt(button.id, true, lefts[next++], kButtonTop);
        }
    }
    if (!text.empty()) m_text = text;
    Platform::SetPopupOwner(this, SeenWindowOf(m_owner));
    CenterWindow(this, m_owner);
    show();
    // A box shown again keeps its old place in the stacking order; a question goes on top of
    // whatever opened since (the wheel, the shop, a game window).
    raise();
    update();
    return true;
}

void CMsgbox::OnBtnClick(int id) {
    const MsgboxContext context = m_context;
    hide();
    SendToOwner(m_owner, WM_LOBBY_MSGBOXRESULT, static_cast<WPARAM>(id),
                reinterpret_cast<LPARAM>(&context));
}

void CMsgbox::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());  // the box is one pixel wider than its picture
    if (m_background) painter.drawImage(QPoint(0, 0), *m_background);
    if (m_face && m_faceIndex >= 0 && m_faceIndex < kFaceFrames) {
        const int w = m_face.width() / kFaceFrames;
        painter.drawImage(m_faceRect.ToQRect(), *m_face,
                          QRect(w * m_faceIndex, 0, w, m_face.height()));
    }
    if (m_btnGroup) m_btnGroup->Draw(painter);
    if (!m_text.empty()) {
        const QFont* font = GetFont(kTextFont);
        DrawTextPlain(painter, font, TextBand(font), TextFlagsFromDt(DT_CENTER | DT_WORDBREAK),
                      QString::fromStdString(m_text), m_textColour);
    }
}
