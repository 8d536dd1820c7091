/*
 * Brings the updater process up and takes it down: logging, user-interface hooks, single-instance
 * lock, skin set and the copy's removal of its own file. StartDiagnostics and SetUiHooks touch no
 * member, so they can run before an UpdaterApp exists. InitInstance takes the lock before it loads
 * the skin, and ExitInstance gives up both. The self-delete hangs on the destructor and the
 * program's name alone, so it happens even when InitInstance returned false.
 */
#include "updater/ui/UpdaterApp.h"

#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <cerrno>
#include <cstring>

#include "base/Diagnostics.h"
#include "base/LogThread.h"
#include "platform/QtMessages.h"
#include "updater/Core/CrashReport.h"
#include "updater/Core/FilePath.h"
#include "updater/Core/IniFile.h"
#include "updater/Core/Logger.h"
#include "updater/ui/QDListCtrl.h"
#include "updater/ui/SkinImageRegistry.h"

namespace {

constexpr char kCopyName[] = "Moltwing";

// False as well while no Qt application object exists, so callers then stay away from the user
// interface.
bool OnUiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

// Another thread leaves the line to standard error: a window is the user interface's alone.
bool ShowFatalMessage(const std::string& text) {
    // The cast rejects a plain QCoreApplication, which cannot show widgets.
    if (!OnUiThread() || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return false;
    }
    QMessageBox::critical(nullptr, QStringLiteral("Fatal error"), QString::fromStdString(text));
    return true;
}

// Handlers run from inside the caller's work here, so they may re-enter code that is still busy.
void PumpUiEvents() {
    if (OnUiThread()) QCoreApplication::processEvents();
}

}  // namespace

UpdaterApp::UpdaterApp(std::string programPath) : m_programPath(std::move(programPath)) {}

UpdaterApp::~UpdaterApp() {
    if (IsRunningAsCopy()) SelfDelete(m_programPath);
}

void UpdaterApp::StartDiagnostics() {
    Refreshkit::InstallCrashHandler();
    Refreshkit::StartRefreshkitLog(Refreshkit::ConfiguredLogLevel());
    // What the base library and Qt say goes to the log too; the terminal gets what is wrong.
    Base::RouteDiagnostics([](int level, std::string_view text) {
        // Tested from the highest level down: a level from LOG_WARN up to just below LOG_ERROR
        // becomes a warning, anything lower is info.
        const int rkLevel = level >= LOG_ERROR  ? Refreshkit::kLogError
                            : level >= LOG_WARN ? Refreshkit::kLogWarning
                                                : Refreshkit::kLogInfo;
        RKLOG(rkLevel) << text;
    });
    Platform::RouteQtMessages();
}

void UpdaterApp::SetUiHooks() {
    Refreshkit::SetFatalMessageHook(ShowFatalMessage);
    SetMessagePump(PumpUiEvents);
}

bool UpdaterApp::InitInstance(const std::vector<std::string>& args) {
    if (IsInstallSwitch(args)) m_lobbyInstall = 1;
    switch (m_lock.Acquire(kLockName)) {
        case CInstanceLock::Result::Acquired:
            break;
        case CInstanceLock::Result::AlreadyRunning:
            RKLOG(Refreshkit::kLogInfo) << "UpdaterApp::InitInstance another updater runs";
            return false;
        case CInstanceLock::Result::Failed:
            RKLOG(Refreshkit::kLogError) << "UpdaterApp::InitInstance no single-instance lock";
            return false;
    }
    // The result is ignored: a missing atlas does not stop the program.
    LoadSkinSet(ReadSkinId());
    return true;
}

void UpdaterApp::ExitInstance() {
    m_lock.Release();
    SkinImageRegistry::Instance().Clear();
}

bool UpdaterApp::LoadSkinSet(int skinId) {
    SkinImageRegistry& registry = SkinImageRegistry::Instance();
    // Emptied first, so an atlas that fails to load leaves none of the previous set behind.
    registry.Clear();
    bool all = true;
    for (const std::string& file : SkinSetFiles(skinId)) {
        if (!registry.LoadSkinFile(MakeProgramPath(file))) {
            RKLOG(Refreshkit::kLogError) << "UpdaterApp::LoadSkinSet cannot load " << file;
            all = false;
        }
    }
    QDListCtrl::SetColours(QDListCtrl::ColoursForSkin(skinId));
    return all;
}

std::vector<std::string> UpdaterApp::SkinSetFiles(int skinId) {
    // Id 2 gives "skin\listctrl_bkg2.xml", id 0 or 7 "skin\listctrl_bkg.xml".
    const std::string suffix = skinId == 2 ? "2" : "";
    std::vector<std::string> files;
    for (const char* stem : {"listctrl_bkg", "scrollbar", "mainframe", "install"}) {
        files.push_back("skin\\" + std::string(stem) + suffix + ".xml");
    }
    return files;
}

int UpdaterApp::ReadSkinId() {
    CIniFile ini(MakeProgramPath("UserSet.ini"));
    if (!ini.Load()) return 0;
    return ini.GetValueI("SET", "skinid", 0);
}

bool UpdaterApp::IsInstallSwitch(const std::vector<std::string>& args) {
    return !args.empty() && args.front() == "-install";
}

bool UpdaterApp::IsCopyName(const std::string& path) {
    return GetFileNamePart(path) == std::string(kCopyName) + kExeSuffix;
}

bool UpdaterApp::SelfDelete(const std::string& programPath) {
    if (!IsCopyName(programPath)) return false;
    // A file already gone counts as removed, and its folder is still tried. A running program's
    // file can be unlinked; its data lasts until the process ends.
    if (::unlink(programPath.c_str()) != 0 && errno != ENOENT) {
        // Kept at once, since logging may overwrite errno.
        const int error = errno;
        RKLOG(Refreshkit::kLogError) << "UpdaterApp::SelfDelete cannot remove " << programPath
                                     << ": " << std::strerror(error);
        return false;
    }
    // As the script did: the folder goes too when nothing else is left in it.
    const std::string folder = GetFolderPart(programPath);
    // rmdir refuses a folder that is not empty, so its failure is expected and leaves the result
    // true.
    if (!folder.empty()) ::rmdir(folder.c_str());
    return true;
}
