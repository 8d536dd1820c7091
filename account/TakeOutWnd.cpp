/*
 * Lays out the take-out page through the base class's table. The order of the edits there gives
 * the indexes, 0 for the amount and 1 for the password, that the handlers use.
 */
#include "account/TakeOutWnd.h"

#include <string>

CTakeOutWnd::CTakeOutWnd(QWidget* parent)
    : CBankPage({"takeout.png",
                 "takeout",
                 {{kAllBtn, "btn_all.png", 315, 38}, {kTakeOutBtn, "btn_takeoutok.png", 240, 170}},
                 {{kAmountEditId, {165, 41, 285, 57}, false, 0},
                  {kPasswordEditId, {165, 93, 315, 109}, true, 16}}},
                parent) {}

void CTakeOutWnd::OnBtnClick(int id) {
    if (id == kAllBtn) SetEditText(0, std::to_string(LobbyState().bankGold));
    if (id == kTakeOutBtn) DoTakeOut();
}

void CTakeOutWnd::DoTakeOut() { Carry(CheckTakeOut(LobbyState(), EditText(0), EditText(1))); }
