#include "lobby/LobbyApp.h"

#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "base/Diagnostics.h"
#include "base/LogThread.h"
#include "base/LogThreadFlush.h"
#include "lobby/LobbyDlg.h"
#include "platform/Desktop.h"
#include "platform/Process.h"
#include "platform/QtMessages.h"
#include "util/CodePage.h"
#include "util/QtTranslation.h"

namespace {

CLobbyApp::SystemBoxFunction& SystemBoxSeam() {
    static CLobbyApp::SystemBoxFunction box;
    return box;
}

CLobbyApp::ExitFunction& ExitSeam() {
    static CLobbyApp::ExitFunction exit;
    return exit;
}

// The switch's name: the text before its '='.
QByteArray SwitchName(const QByteArray& flag) {
    const qsizetype equals = flag.indexOf('=');
    return equals < 0 ? flag : flag.left(equals);
}

// The user's own flags with each of ours added that they do not set themselves.
QByteArray WithFlags(const QByteArray& user, const QList<QByteArray>& ours) {
    const QList<QByteArray> given = user.simplified().split(' ');
    QByteArray flags = user.trimmed();
    for (const QByteArray& flag : ours) {
        const bool set = std::any_of(given.begin(), given.end(), [&](const QByteArray& g) {
            return SwitchName(g) == SwitchName(flag);
        });
        if (set) continue;
        if (!flags.isEmpty()) flags += ' ';
        flags += flag;
    }
    return flags;
}

bool HasRenderNode() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
    }
    return false;
}

}  // namespace

void CLobbyApp::PrepareGraphics() {
    // The login window and the panels hold web views, whose engine the first page loads from its
    // module (skin/WebEngineView.h); it wants shared OpenGL contexts set before the application
    // object. With a GPU it draws through OpenGL; without one, Qt's software scene graph and the
    // engine's own software compositing draw the pages, and no window loads an OpenGL library
    // (which would be the software renderer). The few pages share one renderer process: about
    // 20 MB of the process tree less than one each.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QList<QByteArray> flags{"--renderer-process-limit=1"};
    if (!HasRenderNode()) {
        if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) {
            qputenv("QT_QUICK_BACKEND", "software");
        }
        if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION")) {
            qputenv("QT_XCB_GL_INTEGRATION", "none");
        }
        flags.append("--disable-gpu");
        // Without GL the shared context cannot be made and the engine finds no GL backend.
        Platform::ExpectQtWarning(
            "QXcbIntegration: Cannot create platform OpenGL context, neither GLX nor EGL are "
            "enabled");
        Platform::ExpectQtWarning("No suitable graphics backend found");
    }
    // Added to what the user set (--no-sandbox...), which alone would run a renderer per page;
    // a switch the user gives a value of their own keeps it.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", WithFlags(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), flags));
}

CGuardRun::CGuardRun(const std::string& dumpFolder, const std::string& subFolder) {
    SetDumpDir(dumpFolder);
    SetSubDir(subFolder);
}

CGuardRun::~CGuardRun() = default;

int CGuardRun::Run(QApplication* /*application*/) {
    CLobbyDlg dlg;
    dlg.SetGuard(this);
    dlg.SetLoginFirst(true);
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
    // The log writer would not get to the last lines: they are written here.
    FlushLog();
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
        // What the lobby's children get: the graphics settings below are the lobby's own.
        Platform::KeepStartEnvironment();
        Platform::PrepareDesktop();
        // What the base library and Qt say goes to the log; the terminal gets what is wrong.
        Base::RouteDiagnosticsToLog();
        Platform::RouteQtMessages();
        CLobbyApp::PrepareGraphics();
        application = std::make_unique<QApplication>(argc, argv);
    }
    LoadQtChineseTranslation();
    CLobbyApp& app = CLobbyApp::Instance();
    app.InitInstance();
    return app.ExitInstance();
}
