// What the login window hands to its owner with WM_LOBBY_LOGIN 1002: the account as typed and the
// salted digest of its password. It lives on the sender's stack during the synchronous send; the
// receiver copies what it keeps.
#pragma once

#include <string>

struct LoginCmdInfo {
    std::string account;
    std::string passwordDigest;  // 32 upper-case hexadecimal characters
};
