// The main window's part of the task window and the lucky wheel: their creators, the task
// window's skin switch and badge, and the buttons that show them.
#include "lobby/LobbyDlg.h"
#include "lobby/ServiceWindows.h"
#include "lobby/ToolButtons.h"
#include "service/BigWheelDlg.h"
#include "service/TaskDlg.h"
#include "skin/IBtnGroup.h"
#include "skin/PopupOwner.h"
#include "util/Path.h"

namespace {}  // namespace

// Builds the task window and the lucky wheel hidden, and places them over the main window again at
// each show. The task window comes from the skin folder and is reloaded on a skin switch, while
// the wheel's folder lies beside the program and does not depend on the skin. Creating the task
// window also sets up the service windows object, which becomes the player windows handler unless
// one is already set.
void CLobbyDlg::CreateTaskDlg() {
    m_taskDlg = new CTaskDlg(this);
    m_taskDlg->setObjectName("taskdlg");
    m_taskDlg->SetOwner(static_cast<IServiceOwner*>(this));
    m_taskDlg->hide();
    m_taskDlg->BuildControls(m_skinFolder + "task\\");
    if (!m_serviceWindows) m_serviceWindows = std::make_unique<CServiceWindows>(*this);
    if (m_playerWindows == nullptr) SetPlayerWindows(m_serviceWindows.get());
}

void CLobbyDlg::CreateBigWheelDlg() {
    m_bigWheelDlg = new CBigWheelDlg(this);
    m_bigWheelDlg->setObjectName("bigwheeldlg");
    m_bigWheelDlg->SetOwner(static_cast<IServiceOwner*>(this));
    m_bigWheelDlg->hide();
    m_bigWheelDlg->BuildControls(GetExeDir() + "bigwheel\\");
}

void CLobbyDlg::ReloadTaskSkin(const std::string& skinRoot) {
    if (m_taskDlg != nullptr) m_taskDlg->ReloadSkin(skinRoot + "task\\");
}

void CLobbyDlg::SetTaskBadge(int count) {
    // Without the button group the count is dropped, not kept for later.
    if (m_btnGroup) m_btnGroup->SetButtonNumber(kBtnTask, count);
}

void CLobbyDlg::ShowTaskDlg() {
    if (m_taskDlg == nullptr) return;
    PlacePopup(m_taskDlg, this);
    m_taskDlg->show();
}

bool CLobbyDlg::ShowBigWheelDlg() {
    // A zero m_openBigWheel keeps the wheel shut; false tells the caller that nothing was shown.
    if (m_bigWheelDlg == nullptr || m_openBigWheel == 0) return false;
    PlacePopup(m_bigWheelDlg, this);
    m_bigWheelDlg->show();
    return true;
}
