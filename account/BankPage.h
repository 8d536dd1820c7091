// CBankPage: what the bank window's five pages share. A page is a child of the bank window
// without a frame of its own: it draws one background of the bank skin and its two buttons,
// holds borderless edits in the colours of its own section of the skin's config.ini, gives the
// keyboard focus to its first edit whenever it is shown, and cannot be dragged. A page's confirm
// button runs one of the checks of BankChecks.h and carries out the outcome: it empties the
// edits, tells the notice through the main window (IBankOwner) and hands the request to the bank
// window. User-interface thread only.
#pragma once

#include <string>
#include <vector>

#include "account/BankChecks.h"
#include "skin/IBtnGroup.h"
#include "skin/SkinWindow.h"
#include "util/Color.h"
#include "util/Rect.h"

class CBankWnd;
class IBankOwner;
class QLineEdit;

class CBankPage : public CSkinWindow<QWidget> {
  public:
    struct EditPlace {
        int id;  // the control id
        Rect rect;
        bool password;  // otherwise digits only
        int limit;      // characters; 0 none
    };
    // One page's skin and controls, in the order they are made.
    struct Layout {
        const char* background;  // "storage.png"
        const char* section;     // of the edit colours in config.ini: "storage"
        std::vector<ButtonPlace> buttons;
        std::vector<EditPlace> edits;  // the first takes the focus
    };
    CBankPage(Layout layout, QWidget* parent);
    ~CBankPage() override;

    // The bank window, which sends the page's requests; set before BuildControls.
    void SetOwner(CBankWnd* owner) { m_owner = owner; }
    // The main window, handed on by the bank page; null: checks as without a lobby.
    void SetBankOwner(IBankOwner* owner) { m_bank = owner; }
    // Once, with the bank skin folder: background (the page takes its size), colours, buttons,
    // edits.
    void BuildControls(const std::string& skinFolder) override;
    // A skin switch: colours, background (the size stays) and button images again.
    void ReloadSkin(const std::string& skinFolder) override;

    // Empties every edit of the page.
    void ClearEdits();
    QLineEdit* Edit(size_t index) const { return m_edits.at(index); }
    size_t EditCount() const { return m_edits.size(); }
    IBtnGroup* Buttons() const { return m_btnGroup.get(); }
    COLORREF EditTextColour() const { return m_editTextColour; }
    COLORREF EditBackgroundColour() const { return m_editBackgroundColour; }

  protected:
    // The text of an edit as the checks read it.
    std::string EditText(size_t index) const;
    void SetEditText(size_t index, const std::string& text);
    // What the main window knows, for the checks; hasLobby false without one.
    BankState LobbyState() const;
    void Carry(const BankOutcome& outcome);
    void showEvent(QShowEvent* event) override;

    CBankWnd* m_owner = nullptr;
    IBankOwner* m_bank = nullptr;

  private:
    void ReadColours();
    void ApplyEditColours();

    Layout m_layout;
    std::vector<QLineEdit*> m_edits;  // children of the page
    COLORREF m_editTextColour = 0;
    COLORREF m_editBackgroundColour = 0;
};
