// What a click on a link of a tip window does: by the tip's link kind, a message to the tip's
// owner or the link opened in the browser. Link texts come from catalogues and servers; any
// text decodes to some action (or none). Free of state; any thread.
#pragma once

#include <string>

#include "platform/WindowMessage.h"

struct TipLinkAction {
    enum class Kind {
        None,  // nothing happens
        Send,  // send message (wParam, lParam) to the owner
        Open,  // open the link itself (web addresses only)
    };
    Kind kind = Kind::None;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Kind 3: WM_TIPLINK_NUMBER (8, the link as a number). Kinds 4 and 5: "decide,id[,value]" with
// decide 0 giving WM_TIPLINK_VALUE (low 32 bits of id, value) when all three fields are there,
// decide 1 giving WM_TIPLINK_ID (low 32 bits of id, 0), anything else nothing. Other kinds open
// the link. An empty link does nothing. Numbers read as atoi reads them (non-numbers are 0).
TipLinkAction DecodeTipLink(int linkKind, const std::string& link);
