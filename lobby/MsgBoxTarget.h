// IMsgBoxTarget: where the main window's message-box service puts a question. The lobby's pool
// of skinned message boxes is one; tests put a recorder in its place. User-interface thread.
#pragma once

#include <string>

class IMsgBoxTarget {
  public:
    virtual ~IMsgBoxTarget() = default;
    // Shows the text with a face (0-2) and the buttons of the flags; returns at once. The
    // answer comes back to the main window as WM_LOBBY_MSGBOXRESULT with {code, param, extra}.
    virtual void ShowMsgBox(int code, int face, int buttons, const std::string& text, int param,
                            const std::string& extra) = 0;
    // A question that stands once on the screen (a slot per kind, as the login's failure): it
    // takes the box that still shows the slot's last question, else a box as ShowMsgBox does.
    virtual void ShowSlotMsgBox(int slot, int code, int face, int buttons,
                                const std::string& text) {
        (void)slot;
        ShowMsgBox(code, face, buttons, text, 0, {});
    }
    // The box that still shows the slot's last question goes, unanswered.
    virtual void CloseSlotMsgBox(int slot) { (void)slot; }
};
