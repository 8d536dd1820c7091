// IShopOwner: what the shop, its purchase dialog and the bag ask of the main window: the item
// catalogue, whether the player has a safe password, the message box, the purchase request and
// the main window's bag button.
//
// The main window implements it and hands it to the shop (which hands it to its purchase
// dialog) and to the bag when it creates them, and outlives them. A window without an owner
// (null) reads every item as unknown and tells and sends nothing. User-interface thread only.
// Texts are UTF-8.
#pragma once

#include <string>

#include "data/Catalogues.h"
#include "skin/MsgBoxService.h"

class IShopOwner : public virtual IMsgBoxService {
  public:
    ~IShopOwner() override = default;

    // The item catalogue's record; an empty one for an unknown item.
    virtual PropInfo GetPropInfo(int itemId) const = 0;
    virtual bool HasSafePassword() const = 0;
    // MSGBUYGOODS with the safe password's digest.
    virtual void RequestBuyGoods(int goodsId, int count, const std::string& safeDigest, int value1,
                                 int value2) = 0;
    // A click on one of the main window's own buttons (the shop's bag button clicks 1016).
    virtual void OnBtnClick(int id) = 0;
};
