// Start-up steps whose concerns are not built yet; each moves to its concern's file.
#include "lobby/IniWriter.h"
#include "lobby/LobbyDlg.h"
#include "lobby/SkinPath.h"
#include "update/IRefreshkitProxy.h"
#include "util/Path.h"

// The configuration download: until it is built, the lobby starts with the files present.
bool CLobbyDlg::DownloadConfig() { return true; }

// Without the update proxy the lobby is never out of date.
bool CLobbyDlg::CheckLobbyUpdate(const std::string& /*version*/) { return false; }

void CLobbyDlg::StartLobbyUpdate() {
    if (!m_proxy) return;
    // With the built-in skin, no resource package may wait once the lobby is new.
    if (m_skinName == "resource") {
        WriteIniEntries(GetExeDir() + "set.lock", {{"lobby", "temppath", m_skinName + "\\"},
                                                   {"lobby", "respath", kDefaultResPath}});
    }
    m_proxy->StartLobbyUpdate(0, m_lobbyVersion, 1, 0);
}
