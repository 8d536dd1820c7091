// The main window with the buttons that the player data and the request results change (lock
// 1003, unlock 1004, refresh 1018); the tool buttons' concern adds the real ones.
#pragma once

#include <string>

#include "lobby/tests/LobbyFixture.h"
#include "skin/BtnGoup.h"

namespace LobbyTest {

class ToolButtonDlg : public TestLobbyDlg {
  public:
    void AddToolButtons(const std::string& strip) {
        m_btnGroup = std::make_unique<CBtnGoup>();
        m_btnGroup->Init(this, this, RGB(255, 255, 255), false);
        int x = 300;
        for (const int id : {1003, 1004, 1018}) {
            m_btnGroup->AddButton(id, strip, x, 5, true, BTN_NORMAL);
            x += 60;
        }
    }
};

}  // namespace LobbyTest
