// IMsgBoxTarget: where the main window's message-box service puts a question. The lobby's pool
// of skinned message boxes is one; tests put a recorder in its place. User-interface thread.
#pragma once

#include <string>

#include "skin/MsgBoxService.h"

class IMsgBoxTarget : public virtual IMsgBoxService {
  public:
    ~IMsgBoxTarget() override = default;
    // A question that stands once on the screen (a slot per kind, as the login's failure): it
    // takes the box that still shows the slot's last question, else a box as ShowMsgBox does.
    virtual void ShowSlotMsgBox(int slot, MsgBoxCode code, int face, MsgBoxButtons buttons,
                                const std::string& text) {
        (void)slot;
        ShowMsgBox(code, face, buttons, text, 0, {});
    }
    // The box that still shows the slot's last question goes, unanswered.
    virtual void CloseSlotMsgBox(int slot) { (void)slot; }
};
