// CMsgbox: the lobby's skinned message box. A top-most tool window that never runs modally:
// ShowMessage fills it (face, up to two lines of text, one to three answer buttons chosen from
// seven, plus the close button) and returns at once; a button, Enter (1002) or Esc (1003)
// sends WM_LOBBY_MSGBOXRESULT to the owner with the caller's context, and the box hides.
// What an answer means is the owner's business. User-interface thread only.
#pragma once

#include <QImage>
#include <memory>
#include <string>

#include "platform/WindowMessage.h"
#include "skin/MsgBoxCodes.h"
#include "skin/SkinWindow.h"
#include "util/Color.h"
#include "util/Rect.h"

// The question a box is asked, handed back with the answer.
struct MsgboxContext {
    MsgBoxCode code{};  // the kind of question; the owner's answer handler switches on it
    int param = 0;      // a value the question is about (a room, a player)
    std::string extra;  // a text the question is about (a name, an address)
};

class CMsgbox : public CSkinWindow<QDialog> {
  public:
    // Button ids, which the answer carries.
    enum ButtonId {
        kClose = 1001,
        kOk = 1002,
        kCancel = 1003,  // always placed last
        kRecharge = 1004,
        kGetLow = 1005,
        kBuy = 1006,
        kQuitLobby = 1007,
        kChangeAcct = 1008,
    };
    // owner receives the answers and is the window the box centres on; it may be null.
    explicit CMsgbox(Platform::IMsgReceiver* owner, QWidget* parent = nullptr);
    ~CMsgbox() override = default;

    // Once, with the box's skin folder (the lobby's "msgbox\"): background, face strip, text
    // colour, the close button and the seven hidden answer buttons.
    void Init(const std::string& skinDir) { BuildControls(skinDir); }
    // A skin switch: new images and colour; the size and the face rectangle stay.
    void SetSkin(const std::string& skinDir) { ReloadSkin(skinDir); }

    // Shows a question: context (code, param, extra), face frame 0 to 2, button flags and text
    // (an empty text keeps the previous one). A set of no known flag or more than three is
    // refused: false, and the box is left exactly as it was.
    bool ShowMessage(MsgBoxCode code, int param, const std::string& extra, int face,
                     MsgBoxButtons buttons, const std::string& text);

    const MsgboxContext& Context() const { return m_context; }
    const std::string& Text() const { return m_text; }
    int FaceIndex() const { return m_faceIndex; }
    IBtnGroup* Buttons() const { return m_btnGroup.get(); }

    void BuildControls(const std::string& skinDir) override;
    // With the background, the pictures it draws on it.
    void DropPictures() override {
        CSkinWindow<QDialog>::DropPictures();
        m_face.Drop();
    }
    void ReloadSkin(const std::string& skinDir) override;
    // An answer: hides the box, then sends WM_LOBBY_MSGBOXRESULT (id, the context) to the
    // owner, so that a question the owner's handler puts on this box stays shown.
    void OnBtnClick(int id) override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void LoadImages();

    Platform::IMsgReceiver* m_owner;
    CDeferredImage m_face;  // the face strip
    Rect m_faceRect;
    int m_faceIndex = 0;
    COLORREF m_textColour = 0;
    std::string m_text;
    MsgboxContext m_context;
};
