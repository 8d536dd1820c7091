// CBtnDlg: the button strip of a game window: chat, phrases, faces, clear, and a pair that opens
// and closes the information pane, of which one is shown at a time so that the strip always
// offers the opposite action. It only reports clicks:
//   WM_GAMEBTNCMD, posted to the owner: wParam the button id, lParam 0.
// Resting the pointer on a button shows its text tip (the process's CTextTipDlg). The game
// window places and shows the strip. User-interface thread only.
#pragma once

#include <string>

#include "platform/WindowMessage.h"
#include "skin/SkinWindow.h"

class CBtnDlg : public CSkinWindow<QDialog> {
  public:
    enum Button {
        kOpenInfo = 1001,
        kCloseInfo = 1002,
        kSay = 1003,
        kPhrase = 1004,
        kFace = 1005,
        kClear = 1006
    };
    static constexpr int kHoverMs = 200;
    static constexpr int kTemplateWidth = 200;  // the size kept without a background
    static constexpr int kTemplateHeight = 150;

    // owner receives the clicks (may be null); parent is the owning window.
    explicit CBtnDlg(Platform::IMsgReceiver* owner, QWidget* parent = nullptr);
    ~CBtnDlg() override = default;

    // Once: "btnbkg.png" and the six buttons at the [btndlg] points of the folder's config.ini.
    void BuildControls(const std::string& skinDir) override;
    // A game's skin does not switch while its room is open: nothing to reload.
    void ReloadSkin(const std::string& /*skinDir*/) override {}
    // Posts the id to the owner; 1001 and 1002 then swap.
    void OnBtnClick(int id) override;

    // The text tip of a button; "" for other ids.
    static const char* ButtonTip(int id);
    // The button whose tip was shown last (0 none).
    int LastTipButton() const { return m_lastTipButton; }
    IBtnGroup* Buttons() const { return m_btnGroup.get(); }

  protected:
    void OnMouseMove(int x, int y) override;
    void OnMouseHover(int x, int y) override;
    void OnMouseLeave() override;

  private:
    Platform::IMsgReceiver* m_owner;
    int m_lastTipButton = 0;
};
