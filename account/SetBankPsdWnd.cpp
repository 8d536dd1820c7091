/*
 * Describes a bank page with two edits and two buttons to CBankPage, then hands the verdict of
 * CheckSetPassword on the two texts to Carry.
 */
#include "account/SetBankPsdWnd.h"

// The edits are listed in the order of kNewEdit and kRepeatEdit.
CSetBankPsdWnd::CSetBankPsdWnd(QWidget* parent)
    : CBankPage({"setpsd.png",
                 "setbankpsd",
                 {{kSetBtn, "btn_ok.png", 50, 170}, {kResetBtn, "btn_reset.png", 240, 170}},
                 {{1066, {150, 46, 315, 62}, true, 16}, {1067, {150, 91, 315, 107}, true, 16}}},
                parent) {}

void CSetBankPsdWnd::OnBtnClick(int id) {
    if (id == kSetBtn) DoSetPassword();
    if (id == kResetBtn) ClearEdits();
}

void CSetBankPsdWnd::DoSetPassword() {
    Carry(CheckSetPassword(LobbyState(), EditText(kNewEdit), EditText(kRepeatEdit)));
}
