// The main window's part of the lobby's updates: the update proxy made at start-up, what it
// reports, and the update window that offers the lobby's own upgrade.
#include <QMetaObject>

#include "base/LogThread.h"
#include "lobby/LobbyDlg.h"
#include "skin/MsgBoxCodes.h"
#include "update/IRefreshkitProxy.h"
#include "update/UpdateDlg.h"
#include "util/Path.h"

namespace {

constexpr char kLobbyUpdateFailedText[] = "大厅更新失败，请重新再试";

}  // namespace

void CLobbyDlg::ProxyRelease::operator()(Refreshkit::IRefreshkitProxy* proxy) const {
    proxy->Release();
}

void CLobbyDlg::InitUpdateProxy() {
    m_proxy.reset(Refreshkit::CreateRefreshkitProxy());
    if (!m_proxy) return;
    m_proxy->Start();
    m_proxy->SetListener(this);
    m_proxy->SetLowerCaseKeys(1);
    m_proxy->LoadVersionCombine(GetExeDir() + "versioncombine.zip");
    m_proxy->AddDownloadServer(m_configBase, 1, 0);
    // Once the updater's copy has the lobby's upgrade, the modal window ends (and with it the
    // lobby), from the event loop.
    m_proxy->SetQuitFunction([this] {
        QMetaObject::invokeMethod(
            this, [this] { done(0); }, Qt::QueuedConnection);
    });
}

void CLobbyDlg::CreateUpdateDlg() {
    m_updateDlg = new CUpdateDlg(this, this);
    m_updateDlg->SetStartFunction([this] { StartLobbyUpdate(); });
    m_updateDlg->BuildControls(m_skinFolder + "update\\");
}

void CLobbyDlg::ShowUpdateDlg() {
    if (m_updateDlg != nullptr) m_updateDlg->show();
}

void CLobbyDlg::OnLobbyUpdateFailed(int result, const std::string& text) {
    LogFormat(LOG_WARN, "CLobbyDlg::OnLobbyUpdateFailed %d %s", result, text.c_str());
    // The lobby cannot be used until it is updated: the prompt is the only way on, and the box
    // over it says why it is back.
    if (m_updateDlg != nullptr) m_updateDlg->OnLobbyUpdateFailed();
    ShowMsgBox(MsgBoxCode::Notice, 1, MsgBoxButtons::Ok, kLobbyUpdateFailedText);
}
