// What the recording owners of the windows' tests share: the log of calls, in order, and the
// centre pages a test registers, with the lines the owners' common calls are written as.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "skin/MsgBoxCodes.h"

class QWidget;

namespace LobbyTest {

class OwnerCallLog {
  public:
    void Log(const std::string& line) { calls.push_back(line); }
    // By the numbers the box is asked with.
    void LogMsgBox(MsgBoxCode code, int face, MsgBoxButtons buttons, const std::string& text,
                   int param, const std::string& extra) {
        Log("ShowMsgBox " + std::to_string(static_cast<int>(code)) + " " + std::to_string(face) +
            " " + std::to_string(static_cast<int>(buttons)) + " " + text +
            (param != 0 || !extra.empty() ? " " + std::to_string(param) + " " + extra
                                          : std::string()));
    }
    QWidget* Page(int which) const {
        const auto it = pages.find(which);
        return it != pages.end() ? it->second : nullptr;
    }
    // Logs the page by the number it is registered under (-1: one that is not).
    void LogShowPage(QWidget* page) {
        int which = -1;
        for (const auto& [number, registered] : pages) {
            if (registered == page) which = number;
        }
        Log("ShowPage " + std::to_string(which));
    }

    std::map<int, QWidget*> pages;
    std::vector<std::string> calls;
};

}  // namespace LobbyTest
