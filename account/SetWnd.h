// CSetWnd: the lobby's settings page, one of the main window's centre pages. It edits the
// player's [set] of UserSet\<account>.ini: music, sound effects, volume, the watch option, chat
// bubbles, autosave and the save and screenshot folders. The volume follows the slider at once;
// everything else is written on OK, and only what the player changed; Cancel and Back put the
// stored values back. The page is the lobby's live copy of these settings (the main window and
// the game windows read its checks), so it is loaded again whenever the file changes.
// The main window (IAccountOwner) gives it the account, the sound player and the message box.
// User-interface thread only.
#pragma once

#include <QImage>
#include <array>
#include <memory>
#include <string>

#include "skin/SkinWindow.h"

class CMyEditBrowse;
class CMySlider;
class IAccountOwner;

class CSetWnd : public CSkinWindow<QWidget>, public ICheckGroupCallback {
  public:
    enum Button { kBackBtn = 1001, kOkBtn = 1002, kCancelBtn = 1003 };
    enum Check {
        kMusicCheck = 2001,
        kSoundCheck = 2002,
        kWatchCheck = 2003,
        kBubbleCheck = 2004,
        kAutosaveCheck = 2005,
    };
    // The settings whose change the page keeps until OK or Cancel.
    enum Setting { kMusic, kSound, kVolume, kAutosave, kWatch, kSaveFolder, kCutFolder, kBubble };
    static constexpr int kSettingCount = 8;
    static constexpr int kControlId = 1070;
    static constexpr int kSliderId = 1100;
    static constexpr int kSavePathId = 1101;
    static constexpr int kCutPathId = 1102;
    static constexpr int kPathRead = 259;  // characters of a folder box read on OK

    explicit CSetWnd(QWidget* parent = nullptr);
    ~CSetWnd() override;

    // The main window; null: the page saves to no file and applies nothing.
    void SetOwner(IAccountOwner* owner) { m_owner = owner; }

    // Once, with "<skin root>set\": background (the page takes its size), slider images, edit
    // colours, the buttons, the checks, the slider and the two folder boxes.
    void BuildControls(const std::string& skinFolder) override;
    void ReloadSkin(const std::string& skinFolder) override;

    // The file into the controls; an empty or unusable folder takes its default, which goes
    // back into the file. The change flags stay as they are.
    void LoadSettings();
    // OK: the changed settings into the file, then the broadcast.
    void SaveSettings();
    // Cancel and Back: the stored values into the controls, the tried volume undone.
    void RevertControls();

    bool IsMusicChecked() const { return IsChecked(kMusicCheck); }
    bool IsSoundChecked() const { return IsChecked(kSoundCheck); }
    // False without a check group.
    bool IsChecked(int id) const;
    bool IsChanged(Setting setting) const { return m_changed[setting]; }

    void OnCheck(int id, bool checked) override;
    void OnBtnClick(int id) override;

    // "<program directory>UserSet/<account>.ini" of the logged-in player; "" without one.
    static std::string SettingsFile(const IAccountOwner* owner);
    std::string SettingsFile() const { return SettingsFile(m_owner); }

    ICheckGroup* CheckGroup() const { return m_checkGroup.get(); }
    IBtnGroup* Buttons() const { return m_btnGroup.get(); }
    CMySlider* Slider() const { return m_slider; }
    CMyEditBrowse* SavePathBox() const { return m_savePathBox; }
    CMyEditBrowse* CutPathBox() const { return m_cutPathBox; }
    COLORREF EditTextColour() const { return m_editTextColour; }
    COLORREF EditBackgroundColour() const { return m_editBackgroundColour; }

  protected:
    void OnMouseMove(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnPaintContent(QPainter& painter) override;

  private:
    IAccountOwner* m_owner = nullptr;
    void OnHScroll(int position);
    void ReadColours();
    void ApplyEditColours();
    void LoadChecks(const std::string& file);
    void ClearChanges() { m_changed.fill(false); }
    // The slider's position as the stream volume, when the main window has a sound player.
    void ApplyVolume(int position) const;

    std::unique_ptr<QImage> m_channel;
    std::unique_ptr<QImage> m_thumb;
    // Children of the page.
    CMySlider* m_slider = nullptr;
    CMyEditBrowse* m_savePathBox = nullptr;
    CMyEditBrowse* m_cutPathBox = nullptr;
    COLORREF m_editTextColour = 0;
    COLORREF m_editBackgroundColour = 0;
    std::array<bool, kSettingCount> m_changed{};
};
