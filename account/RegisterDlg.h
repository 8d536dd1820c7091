// CRegisterDlg: the sign-up window. The player types an account, a password twice and a
// nickname, picks a gender and an avatar (CChooseHeadDlg) and retypes the four-digit code the
// window draws. The fields are checked in a fixed order (CheckRegisterForm) and the first
// refusal is told through the main window's message box; a form that passes goes to the main
// window as CLobbyDlg::RequestRegister with the password's salted digest. The main window shows
// it on the login window's register button and calls ResetAndHide on a successful sign-up.
// Every press of the register button draws a new code. User-interface thread only.
#pragma once

#include <functional>
#include <string>

#include "platform/WindowMessage.h"
#include "skin/ICheckGroup.h"
#include "skin/SkinWindow.h"
#include "skin/TipItem.h"
#include "util/Color.h"
#include "util/Rect.h"

class CChooseHeadDlg;
class IAccountOwner;
class QLineEdit;

class CRegisterDlg : public CSkinWindow<QDialog>,
                     public ICheckGroupCallback,
                     public Platform::IMsgReceiver {
  public:
    enum : int {
        kCloseBtn = 1001,
        kRegisterBtn = 1002,  // Enter clicks it
        kChooseBtn = 1003,
    };
    enum : int { kFemaleCheck = 500, kMaleCheck = 501 };
    // A press above this line that hits no button drags the window.
    static constexpr int kDragBand = 30;
    static constexpr Rect kAvatarRect{106, 257, 195, 346};
    static constexpr Rect kCodeRect{203, 368, 267, 392};

    // One draw of a freshly seeded Utility::CRandom (0..32767); tests put known values.
    using DrawSource = std::function<int()>;

    explicit CRegisterDlg(QWidget* parent = nullptr);
    ~CRegisterDlg() override;

    // The window it centres on at build (the main window); set before BuildControls.
    void SetOwner(Platform::IMsgReceiver* owner) { m_owner = owner; }
    // The main window's services; null: the dialog tells and sends nothing through it.
    void SetAccountOwner(IAccountOwner* owner) { m_account = owner; }
    // Before BuildControls.
    void SetDrawSource(DrawSource draw) { m_draw = std::move(draw); }
    // Once, with "<skin root>register\": the window, buttons, edits, colours, gender checks, a
    // random avatar, the first code and the avatar chooser over "..\common\".
    void BuildControls(const std::string& skinFolder) override;
    void ReloadSkin(const std::string& skinFolder) override;

    // Hides the window, empties the five edits, "女" on and "男" off, a new code; the avatar stays.
    void ResetAndHide();
    // The account of the last request sent.
    const std::string& RegisteredAccount() const { return m_registeredAccount; }

    void OnBtnClick(int id) override;
    // The gender pair: the clicked one on, the other off, whatever the reported state.
    void OnCheck(int id, bool checked) override;
    // WM_HEADSELECT from the avatar chooser.
    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM lParam) override;

    const std::string& Code() const { return m_code.text; }
    const TipTextItem& CodeItem() const { return m_code; }
    int HeadIndex() const { return m_head; }
    CChooseHeadDlg* ChooseHeadDlg() const { return m_chooseHeadDlg; }
    IBtnGroup* Buttons() const { return m_btnGroup.get(); }
    ICheckGroup* CheckGroup() const { return m_checkGroup.get(); }
    QLineEdit* AccountEdit() const { return m_accountEdit; }
    QLineEdit* PasswordEdit() const { return m_passwordEdit; }
    QLineEdit* RepeatEdit() const { return m_repeatEdit; }
    QLineEdit* NicknameEdit() const { return m_nicknameEdit; }
    QLineEdit* CodeEdit() const { return m_codeEdit; }
    COLORREF TextColour() const { return m_textColour; }
    COLORREF EditTextColour() const { return m_editTextColour; }
    COLORREF EditBackgroundColour() const { return m_editBackgroundColour; }
    COLORREF CodeTextColour() const { return m_codeTextColour; }

  protected:
    void OnMouseMove(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void DoRegister();
    void NewVerifyCode();
    void ToggleChooser();
    void ReadColours();
    void ApplyEditColours();
    std::string ChooserFolder() const;
    COLORREF ChooserColour(const char* key) const;

    Platform::IMsgReceiver* m_owner = nullptr;
    IAccountOwner* m_account = nullptr;
    DrawSource m_draw;
    // Children of this window (Qt deletes them with it).
    QLineEdit* m_accountEdit = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
    QLineEdit* m_repeatEdit = nullptr;
    QLineEdit* m_nicknameEdit = nullptr;
    QLineEdit* m_codeEdit = nullptr;
    CChooseHeadDlg* m_chooseHeadDlg = nullptr;
    int m_head = 0;
    COLORREF m_editTextColour = 0;
    COLORREF m_editBackgroundColour = 0;
    COLORREF m_textColour = 0;
    COLORREF m_codeTextColour = 0;
    TipTextItem m_code;
    std::string m_registeredAccount;
};
