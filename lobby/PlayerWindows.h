// IPlayerWindows: what the lobby's player handlers and request results tell the windows that
// show the player's items, mails, tasks, profile and rewards (bag, mail page, task window,
// player-data page, register window, recharge window, lucky wheel, gift bag). Those windows
// implement it when they exist; every operation does nothing by default, and the main window
// keeps the player's state all the same. User-interface thread.
#pragma once

#include <optional>
#include <string>

#include "lobby/Catalogues.h"
#include "lobby/PlayerRecords.h"
#include "lobby/SelfPlayer.h"

class IPlayerWindows {
  public:
    virtual ~IPlayerWindows() = default;

    // bag
    virtual void SetProp(int /*itemId*/, int /*count*/) {}
    virtual void SetPropExpiry(int /*itemId*/, const std::string& /*text*/) {}
    // mail page, in the order a received mail is filed
    virtual void AddMail(const MailInfo&) {}
    virtual void WriteMailBody(int /*mailId*/, const std::string& /*body*/) {}
    virtual void WriteMailHeader(const MailInfo&) {}
    virtual void SaveMailIndex() {}
    // The server granted a mail's attachments.
    virtual void ClearAttachments(int /*mailId*/) {}
    // task window: the definition of a task; nullopt while there is no task window
    virtual std::optional<TaskInfo> GetTaskInfo(int /*taskId*/) { return std::nullopt; }
    virtual void UpdateTaskState(const TaskProgress&) {}
    virtual void RebuildTaskList() {}
    // player-data page: the new base record or values of the player
    virtual void ShowSelfBase(const SelfPlayerInfo&) {}
    virtual void ShowSelfValues(const PlayerValueInfo&) {}
    // A profile change was refused: the page puts its edits back.
    virtual void RevertProfileEdits() {}
    // An account was registered: the register window resets and the login window takes it.
    virtual void RegisterDone(const std::string& /*account*/) {}
    // A card was accepted: the recharge window empties its edits.
    virtual void ClearRechargeEdits() {}
    virtual void StartSpin(int /*prizeId*/) {}
    // The first login of the day: the gift bag shows at (left, top) of the screen.
    virtual void ShowGiftBag(int /*left*/, int /*top*/) {}
};
