// IServiceOwner: what the service dialogs ask of the main window: the allowance, card and
// gift-bag dialogs, the recharge page, the task board, the big wheel and the mail page. They
// read the logged-in player, the skin name, the allowance settings and the item catalogue, tell
// through the message box, send their requests, open links and switch the centre pages.
//
// The main window implements it and hands it to each window when it creates it, and outlives
// them. A window without an owner (null) reads an empty player and tells, sends and opens
// nothing. User-interface thread only. Texts are UTF-8.
#pragma once

#include <string>

#include "data/Catalogues.h"
#include "data/CentrePages.h"
#include "data/SelfPlayer.h"
#include "protocol/LobbyBodies.h"
#include "skin/MsgBoxService.h"

class QWidget;

class IServiceOwner : public CentrePages, public virtual IMsgBoxService {
  public:
    ~IServiceOwner() override = default;

    // The logged-in player (an empty record before the login).
    virtual const SelfPlayerInfo& Self() const = 0;
    // The lobby's skin name ("" before the configuration named one).
    virtual const std::string& SkinName() const = 0;
    // The lobby server's allowance settings: value1 the gold below which it is given.
    virtual const AllowanceCfg& Allowance() const = 0;
    // The item catalogue's record; an empty one for an unknown item.
    virtual PropInfo GetPropInfo(int itemId) const = 0;
    // The requests on the lobby server's link.
    virtual void RequestGetLow() = 0;
    virtual void RequestGiftBag() = 0;
    virtual void RequestCDKey(const std::string& cardNumber, const std::string& cardDigest) = 0;
    // True when the request went out.
    virtual bool RequestBigWheel() = 0;
    virtual void RequestPlayerData(int mask, int flag) = 0;
    // action 2 read, 3 take the attachments.
    virtual void RequestMarkMail(int mailId, int action) = 0;
    // The task board's action on a task, for the logged-in player (MSGPLAYERTASKACT).
    virtual void RequestTaskAct(int action, int taskId) = 0;
    // The task button's badge: the tasks waiting to be handed in.
    virtual void SetTaskBadge(int count) = 0;

    // The centre page registered under which (CentrePages); null when there is none.
    virtual QWidget* CentrePage(int which) const = 0;
    // Shows that centre page and hides the others.
    virtual void ShowPage(QWidget* page) = 0;
    // Opens a link in the browser: web addresses only; false when refused.
    virtual bool OpenLink(const std::string& url) = 0;
};
