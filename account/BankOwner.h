// IBankOwner: what the bank asks of the main window: the bank page with its five pages, and the
// game window's bank dialog. They read the player's gold, whether he has a safe password and
// the transfer limits, tell through the message box, send the game room's take-out and switch
// the centre pages. (The lobby's own bank requests go through CBankWnd::SetLobbyCalls.)
//
// The main window implements it and hands it to the bank page and, through the game window's
// owner, to each game window's bank dialog; it outlives them. A window without an owner (null)
// checks as if there were no lobby: it tells nothing and sends nothing. User-interface thread
// only. Texts are UTF-8.
#pragma once

#include <string>

#include "data/CentrePages.h"
#include "data/SelfPlayer.h"
#include "protocol/LobbyBodies.h"
#include "skin/MsgBoxService.h"

class QWidget;

class IBankOwner : public CentrePages, public virtual IMsgBoxService {
  public:
    ~IBankOwner() override = default;

    // The logged-in player: value3 the carried gold, value4 the bank's.
    virtual const SelfPlayerInfo& Self() const = 0;
    virtual bool HasSafePassword() const = 0;
    // The transfer limits: the least balance, the largest and the smallest transfer.
    virtual const BankTransferCfg& TransferCfg() const = 0;
    // MSGBANKOUT on the room's game-server link; nothing when the room has none.
    virtual void RequestBankOut(int roomId, int amount, const std::string& safeDigest) = 0;

    // The centre page registered under which (CentrePages); null when there is none.
    virtual QWidget* CentrePage(int which) const = 0;
    // Shows that centre page and hides the others.
    virtual void ShowPage(QWidget* page) = 0;
    // Opens a link in the browser: web addresses only; false when refused.
    virtual bool OpenLink(const std::string& url) = 0;
};
