// Start-up steps whose concerns are not built yet; each moves to its concern's file.
#include "lobby/LobbyDlg.h"

// The configuration download: until it is built, the lobby starts with the files present.
bool CLobbyDlg::DownloadConfig() { return true; }

// Without the update proxy the lobby is never out of date.
bool CLobbyDlg::CheckLobbyUpdate(const std::string& /*version*/) { return false; }
