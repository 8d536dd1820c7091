// CInputDlg: the one-line chat input of a game window and of the lobby's room chat: a small
// translucent pop-up with a coloured rounded frame, a channel prefix, an edit box and a send
// button. It sends nothing itself: Enter or the send button hides it and hands the typed text
// and its channel to the owner, which checks and sends it:
//   WM_LOBBY_CHATINPUT, sent: wParam points to the text (std::string, UTF-8) during the call,
//   lParam is the channel.
// The edit holds at most kMaxBytes GBK bytes, all of which are handed on. The owner places and
// shows the line (Show). User-interface thread only.
#pragma once

#include <QLineEdit>
#include <string>

#include "platform/WindowMessage.h"
#include "skin/SkinWindow.h"
#include "util/Color.h"
#include "util/Rect.h"

// The prefix drawn before the edit for a channel: "大喇叭:" (3), "小喇叭:" (4), else "说：".
const char* InputPrefix(int channel);
// The width the prefix takes: ((its GBK length + 1) / 2) * 13 pixels.
int InputPrefixWidth(int channel);

class CInputDlg : public CSkinWindow<QDialog> {
  public:
    static constexpr int kSendButton = 1001;
    static constexpr size_t kMaxBytes = 139;
    static constexpr int kDefaultChannel = 6;
    static constexpr int kOpacity = 200;
    static constexpr int kEditTop = 7;
    static constexpr int kEditHeight = 13;

    // owner receives the lines (may be null); parent is the owning window.
    explicit CInputDlg(Platform::IMsgReceiver* owner, QWidget* parent = nullptr);
    ~CInputDlg() override = default;

    // Once: the folder of "btn_send.png" and the fill and frame colours; adds the send button.
    void BuildControls(const std::string& skinDir, COLORREF fillColour, COLORREF frameColour);
    // A skin switch: the new folder and colours, the new send button picture.
    void ReloadSkin(const std::string& skinDir, COLORREF fillColour, COLORREF frameColour);
    // The single-folder forms keep the colours.
    void BuildControls(const std::string& skinDir) override;
    void ReloadSkin(const std::string& skinDir) override;

    // show: takes the channel, replaces the edit's text with text when it is not empty (cut to
    // kMaxBytes), places the line at rect (screen coordinates), shows it with the focus in the
    // edit and the caret at the end, and moves the send button to the right end.
    // !show: the channel returns to 6 and the line hides.
    void Show(bool show, int channel, const std::string& text, const Rect& rect);
    // Appends text to the edit (caret at the end, focus to the edit); the line is not shown.
    // Refused whole, false, when the two together would pass kMaxBytes: a face code cut in two
    // would arrive as text.
    bool InsertText(const std::string& text);
    // Enter and the send button: while the edit is shown, hides the line, takes and empties the
    // edit, and sends a line that is not empty to the owner.
    void OnOK();
    // Esc: empties an edit that holds text, else hides the line.
    void OnCancel();

    int Channel() const { return m_channel; }
    QLineEdit* Edit() const { return m_edit; }
    std::string Text() const { return m_edit->text().toStdString(); }
    COLORREF FillColour() const { return m_fillColour; }
    COLORREF FrameColour() const { return m_frameColour; }
    IBtnGroup* Buttons() const { return m_btnGroup.get(); }

    void OnBtnClick(int id) override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // The edit after the prefix, shown, and coloured for the channel.
    void PlaceEdit();

    Platform::IMsgReceiver* m_owner;
    QLineEdit* m_edit;  // a child: Qt owns it
    int m_channel = kDefaultChannel;
    COLORREF m_fillColour = 0;
    COLORREF m_frameColour = 0;
};
