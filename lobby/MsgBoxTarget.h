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
};
