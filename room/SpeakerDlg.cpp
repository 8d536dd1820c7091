/*
 * Lets the user type a horn message, limited by its GBK byte length, and hands it to the sendChat
 * callback for the room now shown. BuildControls has to come first, then Open sets the kind of
 * horn and the owned count for each showing. Every edit passes through OnContentsChange, which
 * trims what does not fit and updates the remaining count. Sending empties the field and hides the
 * window, while closing only hides it, so an unsent draft is still there at the next Open.
 */
#include "room/SpeakerDlg.h"

#include <QPainter>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include "skin/IBtnGroup.h"
#include "skin/MsgBoxService.h"
#include "skin/PageDrawing.h"
#include "skin/PopupOwner.h"
#include "util/CodePage.h"
#include "util/Font.h"
#include "util/Image.h"
#include "util/SkinIni.h"

namespace {

SkinVariant SpeakerVariant() {
    SkinVariant variant;
    variant.press = SkinVariant::Press::TitleBand;
    variant.ok = SkinVariant::OkKey::Btn1002;
    variant.cancel = SkinVariant::CancelKey::Close1001;
    return variant;
}

constexpr ButtonPlace kButtons[] = {
    {1001, "..\\common\\btn_cls.png", 325, 5},
    {1002, "btn_send.png", 16, 280},
};

constexpr Rect kEditRect{17, 115, 334, 215};
constexpr int kEditPointSize = 110;
constexpr char kTextFont[] = "宋体,14,1";
constexpr char kOnlyInRoom[] = "该道具只能在房间中使用";

// Length as the limit counts it: in GBK an ASCII letter takes one byte and a Chinese character
// two.
size_t Bytes(const QString& text) { return GbkLength(text.toStdString()); }

}  // namespace

CSpeakerDlg::CSpeakerDlg(QWidget* owner) : CSkinWindow<QDialog>(SpeakerVariant(), owner) {}

CSpeakerDlg::~CSpeakerDlg() = default;

void CSpeakerDlg::BuildControls(const std::string& skinDir) {
    m_skinFolder = skinDir;
    ReadColours(skinDir);
    if (LoadBackground(skinDir + "bkg.png")) {
        setGeometry(0, 0, m_background.width() + 1, m_background.height() + 1);
    }
    m_channel.Load(skinDir + "channel.png");

    m_owned.text = "0";
    m_owned.font = GetFont(kTextFont);
    m_owned.format = 0;
    m_owned.rect = Rect{100, 62, 133, 77};
    // Copies the font and colour set up above; only what differs is assigned afterwards.
    m_remaining = m_owned;
    m_remaining.text = std::to_string(kMaxBytes);
    m_remaining.format = DT_CENTER;
    m_remaining.rect = Rect{100, 81, 133, 96};
    m_owned.colour = m_remaining.colour = m_textColour;

    m_edit = new QPlainTextEdit(this);
    m_edit->setObjectName(QString::number(kEditId));
    m_edit->setGeometry(kEditRect.ToQRect());
    m_edit->setFrameShape(QFrame::NoFrame);
    m_edit->setFont(GetPointFont(kEditPointSize));
    // The first call ran before the edit field existed and could set only the label colours; this
    // one reaches its palette.
    ReadColours(skinDir);
    connect(
        m_edit->document(), &QTextDocument::contentsChange, this,
        [this](int position, int /*removed*/, int added) { OnContentsChange(position, added); });

    m_btnGroup = MakeButtons(this, this, skinDir, kButtons);
}

void CSpeakerDlg::ReloadSkin(const std::string& skinDir) {
    m_skinFolder = skinDir;
    ReadColours(skinDir);
    m_background.Load(skinDir + "bkg.png");
    m_channel.Load(skinDir + "channel.png");
    if (m_btnGroup) ReloadButtonImages(*m_btnGroup, skinDir, kButtons);
    update();
}

void CSpeakerDlg::ReadColours(const std::string& skinDir) {
    const std::string config = skinDir + "config.ini";
    m_editBackground = IniReadColor("config", "editbkgcolor", config);
    m_editText = IniReadColor("config", "edittextcolor", config);
    m_textColour = IniReadColor("config", "textcolor", config);
    m_owned.colour = m_remaining.colour = m_textColour;
    if (m_edit == nullptr) return;
    QPalette palette = m_edit->palette();
    // Both groups are set so that the field keeps its colours when the window loses focus.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Text, ToQColor(m_editText));
        palette.setColor(group, QPalette::Base, ToQColor(m_editBackground));
    }
    m_edit->setPalette(palette);
}

void CSpeakerDlg::OnContentsChange(int position, int added) {
    // The trimming below changes the document, which emits contentsChange again from inside this
    // handler; the flag makes that nested call return at once.
    if (m_limiting || m_edit == nullptr) return;
    const QString text = m_edit->toPlainText();
    if (Bytes(text) > static_cast<size_t>(kMaxBytes) && added > 0) {
        // Keep as much of the insertion as fits, whole characters only.
        const QString inserted = text.mid(position, added);
        // What the text around the insertion leaves free. The value is unsigned, so this relies on
        // that text being within kMaxBytes, which holds as long as every earlier insertion was
        // trimmed here.
        size_t room = kMaxBytes - Bytes(text.left(position) + text.mid(position + added));
        int keep = 0;
        // With 5 bytes free and "ab中文" inserted, a, b and 中 use 4 bytes; 文 needs 2 but 1 is left,
        // so keep ends at 3. A surrogate pair is taken as one step and is never split.
        while (keep < inserted.size()) {
            const int step = inserted[keep].isHighSurrogate() && keep + 1 < inserted.size() ? 2 : 1;
            const size_t bytes = Bytes(inserted.mid(keep, step));
            if (bytes > room) break;
            room -= bytes;
            keep += step;
        }
        m_limiting = true;
        QTextCursor cursor(m_edit->document());
        cursor.setPosition(position + keep);
        cursor.setPosition(position + added, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        m_limiting = false;
        // After a trim the caret goes to the end of the whole text, even if the insertion was in
        // the middle.
        m_edit->moveCursor(QTextCursor::End);
    }
    // The text is read again because `text` still holds the untrimmed version.
    SetRemaining(kMaxBytes - static_cast<int>(Bytes(m_edit->toPlainText())));
}

// The edit field and its remaining count are left as they were; only the kind and the owned count
// are replaced.
void CSpeakerDlg::Open(int kind, int owned) {
    m_kind = kind;
    m_owned.text = std::to_string(owned);
    PlacePopup(this, parentWidget());
    show();
    update();
}

void CSpeakerDlg::SetRemaining(int count) {
    m_remaining.text = std::to_string(count);
    update(m_remaining.rect.ToQRect());
}

void CSpeakerDlg::OnBtnClick(int id) {
    if (id == kCloseButton) {
        hide();
        return;
    }
    if (id != kSendButton) return;
    // The text is cut once more on its GBK bytes, the unit of the limit, then turned back into
    // UTF-8 for the callback. It must be read before the field is cleared below.
    const std::string text =
        m_edit != nullptr
            ? AnsiToUtf8(CutGbkBytes(Utf8ToAnsi(m_edit->toPlainText().toStdString()), kMaxBytes))
            : std::string();
    if (m_edit != nullptr) m_edit->clear();
    SetRemaining(kMaxBytes);
    if (!text.empty()) {
        // A missing shownRoom callback counts as room 0, which leads to the notice instead of a
        // send. The message is already cleared by then and the window hides in either case.
        const int room = m_calls.shownRoom ? m_calls.shownRoom() : 0;
        if (room == 0) {
            if (m_calls.msgBox != nullptr) {
                m_calls.msgBox->ShowMsgBox(MsgBoxCode::Notice, 1, MsgBoxButtons::Ok, kOnlyInRoom);
            }
        } else if ((m_kind == kBigHorn || m_kind == kSmallHorn) && m_calls.sendChat) {
            m_calls.sendChat(room, m_kind, text);
        }
    }
    hide();
}

// Gives the column of channel.png for the current horn, or -1 for any other kind, for which
// paintEvent draws no channel picture.
int CSpeakerDlg::ChannelFrame() const {
    if (m_kind == kBigHorn) return 0;
    if (m_kind == kSmallHorn) return 1;
    return -1;
}

void CSpeakerDlg::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    if (m_background) {
        painter.drawImage(QPoint(0, 0), *m_background);
    } else {
        painter.fillRect(rect(), palette().window());
    }
    const int frame = ChannelFrame();
    if (m_channel && frame >= 0) {
        // The picture holds two frames side by side: if it were 60 pixels wide, the small horn's
        // frame would start at x = 30.
        const int w = m_channel.width() / 2;
        painter.drawImage(QPoint(2, 17), *m_channel, QRect(frame * w, 0, w, m_channel.height()));
    }
    for (const TipTextItem* item : {&m_owned, &m_remaining}) {
        DrawTextPlain(painter, item->font, item->rect, TextFlagsFromDt(item->format),
                      QString::fromStdString(item->text), item->colour);
    }
    if (m_btnGroup) m_btnGroup->Draw(painter);
}
