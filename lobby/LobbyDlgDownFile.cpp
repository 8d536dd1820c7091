// The main window's picture download thread.
#include "lobby/LobbyDlg.h"
#include "service/DownFile.h"

void CLobbyDlg::InitDownFile() {
    if (m_downFile) return;
    m_downFile = std::make_unique<CDownFile>();
    m_downFile->SetOwner(this);
    m_downFile->Start();
}

void CLobbyDlg::AddDownTask(const DownFileTask& task) {
    if (m_downFile) m_downFile->AddTask(task.url, task.folder, task.fileName, task.parameter);
}

void CLobbyDlg::StopDownFile() {
    if (m_downFile) m_downFile->StopAndWait(500);
}
