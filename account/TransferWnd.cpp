/*
 * Lays out the transfer page and hands its four texts to one check, whose result goes to Carry.
 * The edits are listed in the order of the header's enum; reordering only one of them would give
 * CheckTransfer the wrong texts.
 */
#include "account/TransferWnd.h"

#include <string>

CTransferWnd::CTransferWnd(QWidget* parent)
    : CBankPage(
          {"transfer.png",
           "transfer",
           {{kAllBtn, "btn_all.png", 278, 92}, {kTransferBtn, "btn_transferok.png", 240, 170}},
           {{1057, {152, 29, 317, 45}, false, 20},
            {1058, {152, 62, 317, 78}, false, 20},
            {1059, {152, 95, 257, 111}, false, 0},
            {1060, {152, 128, 317, 144}, true, 16}}},
          parent) {}

void CTransferWnd::OnBtnClick(int id) {
    if (id == kAllBtn) SetEditText(kAmountEdit, std::to_string(LobbyState().bankGold));
    if (id == kTransferBtn) DoTransfer();
}

void CTransferWnd::DoTransfer() {
    Carry(CheckTransfer(LobbyState(), EditText(kAccountEdit), EditText(kRepeatEdit),
                        EditText(kAmountEdit), EditText(kPasswordEdit)));
}
