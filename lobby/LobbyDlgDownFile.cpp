// The main window's picture download thread and its reports.
#include "lobby/LobbyDlg.h"
#include "service/DownFile.h"
#include "service/MatchListWnd.h"
#include "util/Path.h"
#include "util/SkinIni.h"

// Queues downloads on a separate thread and brings each result back to this window as a message.
// InitDownFile has to run first, since AddDownTask drops a task without a word while there is no
// downloader. A stored banner ends at the match list page, if that page exists.
void CLobbyDlg::InitDownFile() {
    if (m_downFile) return;
    m_matchDspLink = IniReadString("config", "matchdsplink", GetExeDir() + "config.ini");
    m_downFile = std::make_unique<CDownFile>();
    // The thread waits until this window has handled the report.
    m_downFile->SetReport([this](int result, const DownFileTask& task) {
        Platform::SendMsg(this, WM_LOBBY_DOWNFILEDONE, static_cast<WPARAM>(result),
                          reinterpret_cast<LPARAM>(&task));
    });
    m_downFile->Start();
}

void CLobbyDlg::AddDownTask(const DownFileTask& task) {
    if (m_downFile) m_downFile->AddTask(task.url, task.folder, task.fileName, task.parameter);
}

void CLobbyDlg::StopDownFile() {
    if (m_downFile) m_downFile->StopAndWait(500);
}

void CLobbyDlg::OnDownFileDone(WPARAM wParam, LPARAM lParam) {
    const auto* task = reinterpret_cast<const DownFileTask*>(lParam);
    // Result 1 with kind 0 is the one pair that reaches the page; result 1 with kind 2, say, ends
    // here.
    if (wParam != 1 || task == nullptr || task->kind != 0) return;
    if (CMatchListWnd* page = MatchListPage()) page->OnBannerStored(task->parameter);
}
