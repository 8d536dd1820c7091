/*
 * Runs a one-line chat input whose limit is counted in GBK bytes on every way in: typing is
 * validated, a preset text is cut, and an insertion that does not fit is refused. Show stores the
 * channel, from which PlaceEdit lays out and colours the edit and paintEvent draws the prefix.
 * Enter and the send button both end in OnOK, which hides the line and the edit, empties the edit
 * and passes the text to the owner. The edit stays hidden until PlaceEdit runs again, which keeps
 * one line from being sent twice.
 */
#include "room/InputDlg.h"

#include <QKeyEvent>
#include <QPainter>
#include <QValidator>

#include "skin/BtnGoup.h"
#include "skin/PopupOwner.h"
#include "util/CodePage.h"
#include "util/Font.h"
#include "util/Image.h"
#include "util/ResourceCache.h"

namespace {

constexpr char kSendPicture[] = "btn_send.png";
constexpr char kPrefixFont[] = "宋体,13,0";
constexpr int kPrefixLeft = 5;
constexpr int kPrefixBottom = 20;
constexpr int kEditGap = 7;     // between the prefix's width and the edit
constexpr int kEditSpare = 75;  // what the edit leaves of the width, the send button's room

SkinVariant InputVariant() {
    SkinVariant variant;
    variant.press = SkinVariant::Press::Page;  // presses go to the send button; no drag
    variant.startup = SkinVariant::Startup::Tool;
    return variant;
}

// Keeps the edit within the bytes the line hands on, counted as the wire counts them.
class GbkLimitValidator : public QValidator {
  public:
    GbkLimitValidator(size_t maxBytes, QObject* parent) : QValidator(parent), m_max(maxBytes) {}
    State validate(QString& input, int& /*pos*/) const override {
        // Invalid, not Intermediate, makes the edit reject the keystroke or paste and keep its old
        // text.
        return GbkLength(input.toStdString()) <= m_max ? Acceptable : Invalid;
    }

  private:
    size_t m_max;
};

std::string CutToLine(const std::string& text) {
    // The limit counts GBK bytes, so the text is converted before it is cut and converted back
    // afterwards. 139 bytes hold 69 two-byte characters and one single-byte one.
    return AnsiToUtf8(CutGbkBytes(Utf8ToAnsi(text), CInputDlg::kMaxBytes));
}

}  // namespace

const char* InputPrefix(int channel) {
    switch (channel) {
        case 3:
            return "大喇叭:";
        case 4:
            return "小喇叭:";
        default:
            return "说：";
    }
}

int InputPrefixWidth(int channel) {
    // Two bytes make one 13-pixel cell, and an odd byte takes a whole cell. "说：" has 4 bytes,
    // giving 2 cells and 26 pixels; "大喇叭:" has 7, giving 4 cells and 52 pixels.
    return static_cast<int>((GbkLength(InputPrefix(channel)) + 1) / 2) * 13;
}

CInputDlg::CInputDlg(Platform::IMsgReceiver* owner, QWidget* parent)
    : CSkinWindow<QDialog>(InputVariant(), parent), m_owner(owner), m_edit(new QLineEdit(this)) {
    setWindowOpacity(kOpacity / 255.0);
    m_edit->setFrame(false);
    m_edit->setTextMargins(0, 0, 0, 0);
    m_edit->setContentsMargins(0, 0, 0, 0);
    m_edit->setFont(GetPointFont(100));
    // QLineEdit does not take ownership of a validator; the parent passed here is what frees it.
    m_edit->setValidator(new GbkLimitValidator(kMaxBytes, m_edit));
    m_edit->setGeometry(5, kEditTop, 200, kEditHeight);
}

void CInputDlg::BuildControls(const std::string& skinDir, COLORREF fillColour,
                              COLORREF frameColour) {
    // The colours are stored first because the call below reaches PlaceEdit, which already uses
    // the fill colour.
    m_fillColour = fillColour;
    m_frameColour = frameColour;
    BuildControls(skinDir);
}

void CInputDlg::BuildControls(const std::string& skinDir) {
    m_skinFolder = skinDir;
    auto group = std::make_unique<CBtnGoup>();
    group->Init(this, this, RGB(255, 255, 255), false);
    group->AddButton(kSendButton, skinDir + kSendPicture, 0, 0, true, BTN_NORMAL);
    m_btnGroup = std::move(group);
    PlaceEdit();
}

void CInputDlg::ReloadSkin(const std::string& skinDir, COLORREF fillColour, COLORREF frameColour) {
    m_fillColour = fillColour;
    m_frameColour = frameColour;
    ReloadSkin(skinDir);
}

void CInputDlg::ReloadSkin(const std::string& skinDir) {
    m_skinFolder = skinDir;
    if (m_btnGroup) m_btnGroup->SetButtonImage(kSendButton, skinDir + kSendPicture);
    PlaceEdit();
    update();
}

void CInputDlg::Show(bool visible, int channel, const std::string& text, const Rect& rect) {
    if (!visible) {
        // Only the channel is reset. Unsent text stays in the edit and is there again when the
        // line is shown with an empty text.
        m_channel = kDefaultChannel;
        hide();
        return;
    }
    m_channel = channel;
    if (!text.empty()) m_edit->setText(QString::fromStdString(CutToLine(text)));
    m_edit->end(false);
    setGeometry(rect.ToQRect());
    if (m_btnGroup) {
        const QSize button = m_btnGroup->GetButtonSize(kSendButton);
        // The button is centred in height and ends one pixel before the right edge: in a 400 by 27
        // line, a 60 by 21 button goes to (339, 3).
        m_btnGroup->MoveButton(kSendButton, rect.Width() - button.width() - 1,
                               (rect.Height() - button.height()) / 2);
    }
    // Has to follow the new channel and setGeometry, as it reads both the channel and the width.
    PlaceEdit();
    show();
    raise();
    activateWindow();
    update();
    m_edit->setFocus(Qt::OtherFocusReason);
}

bool CInputDlg::InsertText(const std::string& text) {
    const std::string joined = Text() + text;
    // setText is not stopped by the validator, so the limit must be checked here.
    if (GbkLength(joined) > kMaxBytes) return false;
    m_edit->setText(QString::fromStdString(joined));
    m_edit->end(false);
    m_edit->setFocus(Qt::OtherFocusReason);
    return true;
}

void CInputDlg::OnOK() {
    // isHidden() is true only when the edit itself was hidden, not merely its window, so it marks
    // a line already taken.
    if (m_edit->isHidden()) return;
    hide();
    m_edit->hide();
    const std::string line = Text();
    m_edit->clear();
    if (line.empty()) return;
    // The pointer is to a local string, so this must be sent and not posted. The plain hide()
    // above left m_channel alone; Show(false) would have reset it before this use.
    SendToOwner(m_owner, WM_LOBBY_CHATINPUT, reinterpret_cast<WPARAM>(&line), m_channel);
}

void CInputDlg::OnCancel() {
    if (!m_edit->text().isEmpty()) {
        m_edit->clear();
        return;
    }
    hide();
}

void CInputDlg::OnBtnClick(int id) {
    if (id == kSendButton) OnOK();
}

void CInputDlg::PlaceEdit() {
    // The text takes its channel's colour on the fill; the edit comes back after a line was
    // sent, when the line is shown again.
    const int w = InputPrefixWidth(m_channel);
    // In a 400-pixel line on channel 6 the prefix takes 26, so the edit starts at 33 and is 299
    // wide. A line too narrow for prefix and button gives width 0 instead of a negative one.
    m_edit->setGeometry(w + kEditGap, kEditTop, std::max(0, width() - w - kEditSpare), kEditHeight);
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Text, ToQColor(GetChannelColor(m_channel)));
    palette.setColor(QPalette::Base, ToQColor(m_fillColour));
    m_edit->setPalette(palette);
    m_edit->show();
}

void CInputDlg::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);  // what the frame leaves at the right and bottom
    FillRoundRect(painter, m_frameColour, m_fillColour, 0, 0, width() - 1, height() - 1);
    // Uses the same width as PlaceEdit, so the prefix, ending at w + 5, stays clear of the edit at
    // w + 7.
    const int w = InputPrefixWidth(m_channel);
    DrawTextPlain(painter, GetFont(kPrefixFont),
                  Rect{kPrefixLeft, kEditTop, w + kPrefixLeft, kPrefixBottom},
                  TextFlagsFromDt(DT_WORDBREAK), QString::fromUtf8(InputPrefix(m_channel)),
                  GetChannelColor(m_channel));
    if (m_btnGroup) m_btnGroup->Draw(painter);
}

void CInputDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            OnOK();
            event->accept();
            return;
        // Handled here because QDialog's own Escape closes the dialog at once, which would skip
        // the step that first empties the edit.
        case Qt::Key_Escape:
            OnCancel();
            event->accept();
            return;
        default:
            CSkinWindow<QDialog>::keyPressEvent(event);
    }
}
