// CResultTexts: what the player is told of a server's answer to a request (MSGRESULT) and of a
// failed login: the text chosen by request id and result code, with its box's face, and whether
// the answer is logged. The tables are data; the actions that go with some answers are the main
// window's (LobbyDlgResults.cpp). Free of shared state; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/CommonBodies.h"

// A notice box: context code 3, OK alone, parameter 0, unless a caller says otherwise.
struct ResultBox {
    std::string text;
    int face = 0;
    bool logged = false;  // "%s reason = %d" at LOG_DEBUG
};

// What some texts need from the lobby's state.
struct ResultContext {
    int goodsPriceType = 0;               // 110: the bought goods' price type
    std::optional<std::string> taskName;  // 120: the task's name; nullopt without a task window
    int allowanceThreshold = 0;           // 11091: the allowance's gold threshold
};

class CResultTexts {
  public:
    // The box for an answer of one of the lobby's requests; nullopt when nothing is shown (an
    // unlisted request id, the lobby-login and sign-up-login answers, which the login road
    // tells, and the answers shown without a box).
    static std::optional<ResultBox> Lookup(const ResultInfo& result, const ResultContext& context);

    // The refusal of an authentication login; text is the answer's own text.
    static std::string AuthFailureText(int result, const std::string& text);
    // The refusal of a lobby or sign-up login.
    static std::string LobbyFailureText(int result, const std::string& text);
    // "购买成功\n请在%s查收" with the places of the goods' bit mask.
    static std::string BuyPlaces(int mask);
};
