/*
 * Supplies CBankPage with three 16-character password edits and two buttons, and sends the typed
 * texts through CheckChangePassword to Carry.
 */
#include "account/ChgBankPsdWnd.h"

CChgBankPsdWnd::CChgBankPsdWnd(QWidget* parent)
    : CBankPage({"psd.png",
                 "chgbankpsd",
                 {{kChangeBtn, "btn_ok.png", 50, 170}, {kResetBtn, "btn_reset.png", 240, 170}},
                 {{1062, {180, 18, 345, 34}, true, 16},
                  {1063, {180, 55, 345, 71}, true, 16},
                  {1064, {180, 92, 345, 108}, true, 16}}},
                parent) {}

void CChgBankPsdWnd::OnBtnClick(int id) {
    if (id == kChangeBtn) DoChangePassword();
    if (id == kResetBtn) ClearEdits();
}

void CChgBankPsdWnd::DoChangePassword() {
    // The check takes new, repeated, old, whereas the edits stand old, new, repeated.
    Carry(CheckChangePassword(LobbyState(), EditText(kNewEdit), EditText(kRepeatEdit),
                              EditText(kOldEdit)));
}
