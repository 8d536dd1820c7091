// IPlayerWindows: what the lobby's player handlers and request results tell the windows that
// show the player's tasks and rewards (task window, recharge window, lucky wheel, gift bag).
// Those windows implement it when they exist; every operation does nothing by default, and the
// main window keeps the player's state all the same. (The bag, the mail page, the player data
// page and the sign-up window have their own ways in.) User-interface thread.
#pragma once

#include <optional>
#include <string>

#include "data/Catalogues.h"
#include "data/PlayerRecords.h"

class IPlayerWindows {
  public:
    virtual ~IPlayerWindows() = default;

    // task window: the definition of a task; nullopt while there is no task window
    virtual std::optional<TaskInfo> GetTaskInfo(int /*taskId*/) { return std::nullopt; }
    virtual void UpdateTaskState(const TaskProgress&) {}
    virtual void RebuildTaskList() {}
    // A card was accepted: the recharge window empties its edits.
    virtual void ClearRechargeEdits() {}
    virtual void StartSpin(int /*prizeId*/) {}
    // The lucky wheel's spin request was refused: its start button is enabled again.
    virtual void OnSpinRefused() {}
    // The first login of the day: the gift bag shows at (left, top) of the screen.
    virtual void ShowGiftBag(int /*left*/, int /*top*/) {}
};
