// CTransferWnd: the bank's transfer page. The player gives gold from his bank to another player,
// named by his user number typed twice, and confirms with his safe password; the page checks the
// input against the lobby server's transfer limits and asks the main window for the transfer.
// The bank window builds and reskins it but never shows it. User-interface thread only.
#pragma once

#include "account/BankPage.h"

class CTransferWnd : public CBankPage {
  public:
    enum : int {
        kTransferBtn = 10008,
        kAllBtn = 10009,  // the whole bank gold into the amount edit
    };
    static constexpr int kControlId = 1056;
    // The edits, in this order.
    enum : size_t { kAccountEdit, kRepeatEdit, kAmountEdit, kPasswordEdit };

    explicit CTransferWnd(QWidget* parent = nullptr);

    void OnBtnClick(int id) override;
    void DoTransfer();
};
