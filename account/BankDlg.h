// CBankDlg: the bank dialog of a game window. The player takes gold out of his bank without
// leaving the game: he types an amount and his safe password, the dialog checks them and the
// main window (its IBankOwner) sends the take-out on the room's own game-server link. It shows the
// bank gold, which the main window keeps current (SetBankGold). The game window creates it
// hidden, builds it from its skin folder with its room id, and shows and hides it for the game
// module. Enter and Escape do not close it. User-interface thread only.
#pragma once

#include <string>

#include "account/BankChecks.h"
#include "skin/SkinWindow.h"
#include "skin/TipItem.h"

class IBankOwner;
class QLineEdit;

// The dialog's take-out check: the take-out page's order, with the dialog's own refusal of an
// amount beyond the bank gold. Free of shared state; any thread.
BankOutcome CheckGameTakeOut(const BankState& state, const std::string& amount,
                             const std::string& password);

class CBankDlg : public CSkinWindow<QDialog> {
  public:
    enum Button { kCloseBtn = 1001, kOkBtn = 1002, kAllBtn = 1003 };
    static constexpr int kAmountEditId = 1140;
    static constexpr int kPasswordEditId = 1141;
    static constexpr int kAmountLimit = 10;
    static constexpr int kPasswordLimit = 16;
    static constexpr int kDragBand = 50;  // a press at y up to this on no button drags

    // parent: the game window, which the dialog stays over.
    explicit CBankDlg(QWidget* parent = nullptr);
    ~CBankDlg() override;

    // The main window through the game window; null: the dialog checks as without a lobby.
    void SetOwner(IBankOwner* owner) { m_owner = owner; }

    // Once: "bankdlg.png" (the dialog is one pixel larger each way), the [bankdlg] colours,
    // rectangles, font and points, the two edits, the bank-gold text and the three buttons.
    void BuildControls(const std::string& skinFolder, int roomId);
    void BuildControls(const std::string& skinFolder) override { BuildControls(skinFolder, 0); }
    // A game's skin does not switch while its window is open.
    void ReloadSkin(const std::string& /*skinFolder*/) override {}
    void SetBankGold(int gold);
    void OnBtnClick(int id) override;
    void DoTakeOut();

    int RoomId() const { return m_roomId; }
    const TipTextItem& BankGoldText() const { return m_bankGold; }
    QLineEdit* AmountEdit() const { return m_amountEdit; }
    QLineEdit* PasswordEdit() const { return m_passwordEdit; }
    IBtnGroup* Buttons() const { return m_btnGroup.get(); }
    COLORREF EditTextColour() const { return m_editTextColour; }
    COLORREF EditBackgroundColour() const { return m_editBackgroundColour; }

  protected:
    void OnLButtonDown(int x, int y) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    int BankGold() const;

    IBankOwner* m_owner = nullptr;
    int m_roomId = 0;
    // Children of the dialog.
    QLineEdit* m_amountEdit = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
    COLORREF m_editTextColour = 0;
    COLORREF m_editBackgroundColour = 0;
    TipTextItem m_bankGold;
};
