// The creators of the main window's sub-windows, in their calling order, and their tear-down.
// Every creator builds its window once from its folder of the current skin.
#include "lobby/LobbyDlg.h"
#include "lobby/MsgboxPool.h"
#include "skin/Msgbox.h"
#include "skin/WaitDlg.h"
#include "util/SkinIni.h"

void CLobbyDlg::CreateSubWindows() {
    // Rows 2 to 8 (game list, bag, tool buttons, web panels, update, login and sign-up windows)
    // come with their concerns, in this place.
    CreateTextTipDlg();  // 9
    CreateMsgboxes();    // 10
    // Rows 11 to 30 (table password, chat line, menu, faces, allowance, recharge, speaker, gift
    // bag, shop, skin chooser, tasks, wheel, notice line and the pages) likewise.
}

void CLobbyDlg::CreateWaitDlg() {
    // A top-level window of its own that centres on this one.
    m_waitDlg = std::make_unique<CWaitDlg>(this);
    m_waitDlg->Init(m_skinFolder + "wait\\");
    theWaitDlg = m_waitDlg.get();
}

void CLobbyDlg::CreateTextTipDlg() {}

void CLobbyDlg::CreateMsgboxes() { m_msgboxPool->AddBox(m_skinFolder + "msgbox\\"); }

void CLobbyDlg::DestroySubWindows() {
    if (theWaitDlg == m_waitDlg.get()) theWaitDlg = nullptr;
    m_waitDlg.reset();
    m_msgboxPool->Clear();
}

void CLobbyDlg::ShowTip(const std::string& /*text*/, int /*x*/, int /*y*/) {}

void CLobbyDlg::HideTip() {}

bool CLobbyDlg::IsTipVisible() const { return false; }

void CLobbyDlg::ApplyTextTipSkin() {}
