/*
 * Describes the deposit page to the shared bank page as a table of pictures, buttons and edits,
 * and turns its two button ids into actions on edit 0.
 */
#include "account/StorageWnd.h"

#include <string>

CStorageWnd::CStorageWnd(QWidget* parent)
    : CBankPage({"storage.png",
                 "storage",
                 {{kAllBtn, "btn_all.png", 295, 81}, {kDepositBtn, "btn_storageok.png", 240, 170}},
                 {{kAmountEditId, {165, 84, 278, 100}, false, 0}}},
                parent) {}

void CStorageWnd::OnBtnClick(int id) {
    if (id == kAllBtn) SetEditText(0, std::to_string(LobbyState().carriedGold));
    if (id == kDepositBtn) DoDeposit();
}

void CStorageWnd::DoDeposit() { Carry(CheckDeposit(LobbyState(), EditText(0))); }
