// Refreshkit: the updater the lobby starts. "Refreshkit" serves module updates; its copy
// "Moltwing" upgrades the lobby itself ("-install" for the install run). Started by hand it ends
// at once, since no lobby serves the pipe.
#include <QApplication>
#include <string>
#include <vector>

#include "platform/Desktop.h"
#include "platform/Process.h"
#include "platform/StepGate.h"
#include "updater/ui/UpdaterApp.h"
#include "updater/ui/UpdaterMainDlg.h"
#include "util/QtTranslation.h"

int main(int argc, char** argv) {
    // Tests hold the program at its steps on disk; closed unless a test opened it.
    Platform::OpenStepGate(Platform::kRefreshkitStepsVariable);
    // What the programs it starts get: the environment it was started with, not the toolkit's.
    Platform::KeepStartEnvironment();
    UpdaterApp::StartDiagnostics();
    UpdaterApp::SetUiHooks();
    UpdaterApp app(Platform::RunningProgramFile());
    Platform::PrepareDesktop();
    QApplication qtApp(argc, argv);
    LoadQtChineseTranslation();
    // The tray icon keeps the program; only the main dialog ends it.
    QApplication::setQuitOnLastWindowClosed(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!app.InitInstance(args)) return 0;
    {
        UpdaterMainDlg dialog(app);
        dialog.DoModal();
    }
    app.ExitInstance();
    return 0;
}
