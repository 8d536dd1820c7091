// IMsgBoxService: the main window's message box, as the windows that tell the user through it
// see it. Every owner interface of a window extends it (virtually, so that the main window,
// which implements several, is one service); the tests' recording owners log what it is asked.
// User-interface thread only. Texts are UTF-8.
#pragma once

#include <string>

#include "skin/MsgBoxCodes.h"

class IMsgBoxService {
  public:
    virtual ~IMsgBoxService() = default;

    // Shows the text with a face (0 to 2) and the buttons of the set, and returns at once. The
    // answer comes back to the main window as WM_LOBBY_MSGBOXRESULT with the context {code,
    // param, extra}: param a value the question is about (a room, a table), extra a text.
    virtual void ShowMsgBox(MsgBoxCode code, int face, MsgBoxButtons buttons,
                            const std::string& text, int param = 0,
                            const std::string& extra = {}) = 0;
};
