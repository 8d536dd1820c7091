/*
 * Asks for a table's password and completes a stored seat request with it. SetPendingSeat fills
 * the request before the prompt is shown; OnBtnClick checks the text, adds it to the request and
 * sends that to the parent. A failed check leaves the text and the request in place for another
 * try. Closing wipes both, so the next showing needs a new SetPendingSeat first.
 */
#include "room/PsdDlg.h"

#include <QHideEvent>
#include <QLineEdit>
#include <QPainter>

#include "account/TextChecks.h"
#include "platform/WindowMessage.h"
#include "skin/MsgBoxService.h"
#include "skin/PageDrawing.h"
#include "skin/SkinAssets.h"
#include "util/CodePage.h"
#include "util/Font.h"
#include "util/SkinIni.h"
#include "util/StringUtil.h"

namespace {

SkinVariant PsdVariant() {
    SkinVariant variant;
    variant.ok = SkinVariant::OkKey::Btn1002;
    variant.cancel = SkinVariant::CancelKey::Btn1003;
    return variant;
}

constexpr ButtonPlace kButtons[] = {
    {1001, "..\\common\\btn_cls.png", 340, 5},
    {1002, "btn_ok.png", 70, 135},
    {1003, "btn_cancel.png", 220, 135},
};

constexpr Rect kEditRect{85, 78, 265, 98};
constexpr int kEditPointSize = 125;  // tenths of a point

constexpr char kNotAscii[] = "密码中有中文，请重新输入！";
constexpr char kTooShort[] = "密码少于%d个字符，请重新输入！";
constexpr char kTooLong[] = "密码超过%d个字符，请重新输入！";

}  // namespace

CPsdDlg::CPsdDlg(IMsgBoxService* msgBox, QWidget* parent)
    : CSkinWindow<QDialog>(PsdVariant(), parent), m_msgBox(msgBox) {}

CPsdDlg::~CPsdDlg() = default;

void CPsdDlg::BuildControls(const std::string& skinDir) {
    m_skinFolder = skinDir;
    if (LoadBackground(skinDir + "bkg.png")) {
        setGeometry(0, 0, m_background.width() + 1, m_background.height() + 1);
    }
    m_btnGroup = MakeButtons(this, this, skinDir, kButtons);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QString::number(kEditId));
    m_edit->setGeometry(kEditRect.ToQRect());
    m_edit->setFrame(false);
    m_edit->setEchoMode(QLineEdit::Password);
    m_edit->setMaxLength(kPasswordMax);
    m_edit->setFont(GetPointFont(kEditPointSize));
    // Comes last, because ReadColours can set the palette only once the edit exists.
    ReadColours(skinDir);
}

void CPsdDlg::ReloadSkin(const std::string& skinDir) {
    m_skinFolder = skinDir;
    m_background.Load(skinDir + "bkg.png");  // the window keeps its size
    if (m_btnGroup) ReloadButtonImages(*m_btnGroup, skinDir, kButtons);
    ReadColours(skinDir);
    update();
}

void CPsdDlg::ReadColours(const std::string& skinDir) {
    const std::string config = skinDir + "config.ini";
    m_editTextColour = IniReadColor("config", "edittextcolor", config);
    m_editBackgroundColour = IniReadColor("config", "editbkgcolor", config);
    if (m_edit == nullptr) return;
    QPalette palette = m_edit->palette();
    // Both groups are set so that the edit keeps its colours when the window loses the focus.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Text, ToQColor(m_editTextColour));
        palette.setColor(group, QPalette::Base, ToQColor(m_editBackgroundColour));
    }
    m_edit->setPalette(palette);
}

void CPsdDlg::SetPendingSeat(int room, int table, int seat, bool watch) {
    m_request = SeatRequest{room, table, seat, {}, watch};
}

void CPsdDlg::Notice(const std::string& text) {
    if (m_msgBox != nullptr) m_msgBox->ShowMsgBox(MsgBoxCode::Notice, 0, MsgBoxButtons::Ok, text);
}

void CPsdDlg::OnBtnClick(int id) {
    if (id != kOkButton) {
        Close();
        return;
    }
    // toStdString gives UTF-8, so a Chinese character arrives as bytes above 127, which the
    // character test looks for.
    const std::string typed =
        m_edit != nullptr ? m_edit->text().left(kPasswordRead).toStdString() : std::string();
    // The character test comes before the length test.
    if (HasNonAsciiChar(typed)) {
        Notice(kNotAscii);
        return;
    }
    // With plain ASCII one character is one byte, so 6 to 16 characters pass and 5 are too short.
    const size_t bytes = GbkLength(typed);
    std::string text;
    if (bytes < static_cast<size_t>(kPasswordMin)) {
        FormatString(text, kTooShort, kPasswordMin);
        Notice(text);
        return;
    }
    if (bytes > static_cast<size_t>(kPasswordMax)) {
        FormatString(text, kTooLong, kPasswordMax);
        Notice(text);
        return;
    }
    m_request.password = typed;
    // Sent, not posted: the pointer is to a member that Close resets right after the call. The
    // receiver must copy what it needs, and do so before it hides this prompt, since hideEvent
    // resets the same object.
    Platform::SendMsg(parentWidget(), WM_LOBBY_SEATPSD, reinterpret_cast<WPARAM>(&m_request), 0);
    Close();
}

// Wipes before hiding, because Qt sends no hide event for a window that is already hidden. When
// hideEvent does follow, its second wipe changes nothing.
void CPsdDlg::Close() {
    if (m_edit != nullptr) m_edit->clear();
    m_request = SeatRequest{};
    hide();
}

void CPsdDlg::hideEvent(QHideEvent* event) {
    CSkinWindow::hideEvent(event);
    // A window system's own hiding (the main window minimized) keeps what was typed.
    if (event->spontaneous()) return;
    if (m_edit != nullptr) m_edit->clear();
    m_request = SeatRequest{};
}

void CPsdDlg::paintEvent(QPaintEvent* event) {
    CSkinWindow::paintEvent(event);
    // Ready to type as soon as it shows.
    if (m_edit != nullptr && !m_edit->hasFocus()) m_edit->setFocus();
}
