#include "lobby/LobbyApp.h"

#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <memory>

#include "base/LogThread.h"
#include "lobby/LobbyDlg.h"
#include "util/CodePage.h"

namespace {

CLobbyApp::SystemBoxFunction& SystemBoxSeam() {
    static CLobbyApp::SystemBoxFunction box;
    return box;
}

CLobbyApp::ExitFunction& ExitSeam() {
    static CLobbyApp::ExitFunction exit;
    return exit;
}

}  // namespace

CGuardRun::CGuardRun(const std::string& dumpFolder, const std::string& subFolder) {
    SetDumpDir(dumpFolder);
    SetSubDir(subFolder);
}

CGuardRun::~CGuardRun() = default;

int CGuardRun::Run(QApplication* /*application*/) {
    CLobbyDlg dlg;
    dlg.SetGuard(this);
    dlg.DoModal();
    return 0;
}

CLobbyApp& CLobbyApp::Instance() {
    static CLobbyApp app;
    return app;
}

bool CLobbyApp::InitInstance() {
    // Log files are GBK like every other file of the lobby.
    Base::CLogThread::Instance().SetEncoder([](std::string_view text) { return Utf8ToAnsi(text); });

    switch (m_instanceLock.Acquire(kInstanceName)) {
        case CInstanceLock::Result::Acquired:
            break;
        case CInstanceLock::Result::AlreadyRunning:
            SystemBox("游戏大厅已运行！", true);
            return false;
        case CInstanceLock::Result::Failed:
            return false;
    }

    CGuardRun guard("dump", "untyped");
    guard.Execute(qobject_cast<QApplication*>(QCoreApplication::instance()));
    return false;
}

int CLobbyApp::ExitInstance() { return 0; }

void CLobbyApp::SystemBox(const std::string& text, bool error) {
    if (SystemBoxSeam()) {
        SystemBoxSeam()(text, error);
        return;
    }
    QMessageBox box(error ? QMessageBox::Critical : QMessageBox::NoIcon, QString(),
                    QString::fromStdString(text), QMessageBox::Ok);
    box.exec();
}

void CLobbyApp::SetSystemBox(SystemBoxFunction box) { SystemBoxSeam() = std::move(box); }

void CLobbyApp::ExitProcess(int code) {
    if (ExitSeam()) {
        ExitSeam()(code);
        return;
    }
    std::fflush(nullptr);
    ::_exit(code);
}

void CLobbyApp::SetExitFunction(ExitFunction exit) { ExitSeam() = std::move(exit); }

int LobbyMain(int argc, char** argv) {
    std::unique_ptr<QApplication> application;
    if (QCoreApplication::instance() == nullptr) {
        // The login window and the panels hold web views, whose engine wants this set first.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        application = std::make_unique<QApplication>(argc, argv);
    }
    CLobbyApp& app = CLobbyApp::Instance();
    app.InitInstance();
    return app.ExitInstance();
}
