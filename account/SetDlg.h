// CSetDlg: the small settings dialog of a game window: music, sound effects, the watch option
// and chat bubbles, four keys of the player's [set] (see CSetWnd). It keeps no change flags: OK
// writes all four, applies music and effects at once and lets the main window (IAccountOwner)
// spread the new values to every settings view; close and cancel drop unsaved ticks. The game
// window creates it hidden, builds it from its own skin folder and shows it from its title
// button. User-interface thread only.
#pragma once

#include <string>

#include "skin/SkinWindow.h"

class IAccountOwner;

class CSetDlg : public CSkinWindow<QDialog>, public ICheckGroupCallback {
  public:
    enum Button { kCloseBtn = 1001, kOkBtn = 1002, kCancelBtn = 1003 };
    enum Check { kMusicCheck = 2001, kSoundCheck = 2002, kWatchCheck = 2003, kBubbleCheck = 2004 };
    static constexpr int kDragBand = 45;  // a press at y up to this on no button drags
    static constexpr int kCheckWidth = 80;
    static constexpr int kCheckHeight = 15;

    // parent: the game window, which the dialog stays over.
    explicit CSetDlg(QWidget* parent = nullptr);
    ~CSetDlg() override;

    // The main window through the game window; null: the dialog loads and applies nothing.
    void SetOwner(IAccountOwner* owner) { m_owner = owner; }

    // Once: "setdlg.png" (the dialog is one pixel larger each way), the checks and buttons at
    // the [setdlg] points of the folder's config.ini, then the settings.
    void BuildControls(const std::string& skinFolder) override;
    // A game's skin does not switch while its window is open.
    void ReloadSkin(const std::string& /*skinFolder*/) override {}
    // Ticks the four checks from the file; nothing without the main window.
    void LoadSettings();
    // OK: hides, writes the four keys, applies music and effects, broadcasts, sends the
    // preferences.
    void SaveSettings();

    void OnBtnClick(int id) override;
    void OnCheck(int /*id*/, bool /*checked*/) override {}

    ICheckGroup* CheckGroup() const { return m_checkGroup.get(); }
    IBtnGroup* Buttons() const { return m_btnGroup.get(); }

  protected:
    void OnMouseMove(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    IAccountOwner* m_owner = nullptr;
};
