#include "updater/ui/UpdateController.h"

#include <exception>
#include <fstream>

#include "ipc/Channel.h"
#include "platform/Process.h"
#include "updater/Core/FilePath.h"
#include "updater/Core/IniFile.h"
#include "updater/Core/Logger.h"
#include "updater/Core/UpdateTask.h"
#include "updater/Core/UpdateTaskManager.h"
#include "updater/Core/UpdaterMessages.h"
#include "updater/Core/VersionsFile.h"
#include "updater/ui/UpdaterApp.h"
#include "updater/ui/UpgradePanel.h"
#include "util/ReplacingFile.h"

namespace {

constexpr char kPendingFile[] = "Update\\Config.ini";
constexpr char kVersionsFile[] = "config\\versions.dat";
// Beside [VERSION] Update: the digest of the list of the package that waits, which tells an
// install that was done from one whose package vanished.
constexpr char kPendingDigest[] = "Digest";

}  // namespace

UpdateController::UpdateController(UpdaterApp& app) : m_app(app) {
    m_failureShown.setSingleShot(true);
    QObject::connect(&m_failureShown, &QTimer::timeout, [this] { CloseProgram(); });
}

UpdateController::~UpdateController() { Stop(); }

int UpdateController::Start(QObject* mainDialog, UpgradePanel* panel) {
    m_mainDialog = mainDialog;
    m_panel = panel;
    if (m_panel != nullptr && !IsAttachedTo(&m_panel->List().taskFinished)) {
        // Once: a second start must not answer every task twice. From the start on, not from
        // the lobby's hello: the tasks are the controller's, and every one's end releases it.
        m_panel->List().taskFinished.Connect(this, &UpdateController::OnTaskFinished);
    }
    if (m_channel != nullptr) return 0;
    if (IPC::Initialize(kIpcName) == 0) {
        RKLOG(Refreshkit::kLogError) << "UpdateController::Start the pipe library did not start";
        return 0;
    }
    m_libraryStarted = true;
    CreateDispatchWindow();
    m_channel = IPC::CreateChannel(kChannelName, this, 1);
    if (m_channel == nullptr) return 0;
    const int connected = m_channel->Connect();
    if (connected == 0) {
        RKLOG(Refreshkit::kLogInfo) << "UpdateController::Start no lobby pipe";
        return 0;
    }
    m_state = State::kStarted;
    return connected;
}

void UpdateController::Stop() {
    CloseChannel();
    if (m_libraryStarted) IPC::Shutdown();
    m_libraryStarted = false;
    m_lobby.Reset();
    m_deferred.clear();
    // Calls posted before the channel closed may still come: they find nothing to work on.
    m_panel = nullptr;
    m_mainDialog = nullptr;
    m_state = State::kStopped;
}

void UpdateController::CloseChannel() {
    if (m_channel == nullptr) return;
    m_channel->Close();
    m_channel->Release();
    m_channel = nullptr;
}

void UpdateController::OnPipeConnected(int pid) { Handle({PipeEvent::kConnected, {}, pid}); }

void UpdateController::OnPipeError(int error) { Handle({PipeEvent::kError, {}, error}); }

void UpdateController::OnPipeMessage(const char* data, int length) {
    Handle(
        {PipeEvent::kMessage, std::string(data, length > 0 ? static_cast<size_t>(length) : 0), 0});
}

void UpdateController::Handle(const PipeEvent& event) {
    if (m_state == State::kStopped) return;
    // While the lobby's exit is awaited, everything waits behind it, and keeps its order.
    if (IsWaitingForLobbyExit() || !m_deferred.empty()) {
        m_deferred.push_back(event);
        return;
    }
    Run(event);
}

void UpdateController::ReplayDeferred() {
    while (!m_deferred.empty() && !IsWaitingForLobbyExit()) {
        const PipeEvent event = std::move(m_deferred.front());
        m_deferred.pop_front();
        Run(event);
    }
}

void UpdateController::Run(const PipeEvent& event) {
    switch (event.kind) {
        case PipeEvent::kConnected:
            if (!m_lobby.Watch(event.value)) {
                RKLOG(Refreshkit::kLogWarning)
                    << "UpdateController::OnPipeConnected no process " << event.value;
            }
            if (m_state == State::kStarted) m_state = State::kLinked;
            break;
        case PipeEvent::kError:
            HandleError(event.value);
            break;
        case PipeEvent::kMessage:
            HandleMessage(event.data.data(), static_cast<int>(event.data.size()));
            break;
    }
}

void UpdateController::HandleError(int error) {
    RKLOG(Refreshkit::kLogInfo) << "UpdateController::OnPipeError " << error;
    // An install that began runs to its end; anything else closes the updater, a copy that was
    // started with "-install" but never got its request included.
    if (m_app.LobbyInstall() != 0 && m_installBegun) return;
    if (m_state == State::kClosing) return;
    m_state = State::kClosing;
    if (m_mainDialog != nullptr) {
        Platform::PostMsg(m_mainDialog, WM_COMMAND, kCmdPipeBroken, LPARAM{0});
    }
}

void UpdateController::HandleMessage(const char* data, int length) {
    UpdateMsgHeader header;
    if (length < 0 || !ReadUpdateMsgHeader(data, static_cast<size_t>(length), header)) return;
    const size_t size = static_cast<size_t>(length);
    if (header.id == UPDMSG_SET_WINDOW_POS) {
        UpdMsgSetWindowPos msg;
        if (DecodeUpdateMsg(data, size, msg)) OnSetWindowPos(msg);
        return;
    }
    try {
        switch (header.id) {
            case UPDMSG_ADD_SERVER: {
                UpdMsgAddServer msg;
                if (DecodeUpdateMsg(data, size, msg)) OnAddServer(msg);
                break;
            }
            case UPDMSG_UPDATE_MODULE: {
                UpdMsgUpdateModule msg;
                if (DecodeUpdateMsg(data, size, msg)) OnUpdateModule(msg);
                break;
            }
            case UPDMSG_UPDATE_LOBBY: {
                UpdMsgUpdateLobby msg;
                if (DecodeUpdateMsg(data, size, msg)) OnUpdateLobby(msg);
                break;
            }
            case UPDMSG_QUIT: {
                UpdMsgQuit msg;
                if (DecodeUpdateMsg(data, size, msg)) OnQuit();
                break;
            }
            case UPDMSG_SET_LOWERCASE_KEYS: {
                UpdMsgSetLowercaseKeys msg;
                if (DecodeUpdateMsg(data, size, msg)) m_app.SetLowerCase(msg.flag);
                break;
            }
            case UPDMSG_SET_SKIN: {
                UpdMsgSetSkin msg;
                if (DecodeUpdateMsg(data, size, msg)) OnSetSkin(msg.skinSet);
                break;
            }
            default:
                break;  // results and unknown ids are not for the updater
        }
    } catch (const std::exception& e) {
        RKLOG(Refreshkit::kLogError)
            << "UpdateController::OnPipeMessage " << header.id << " catch: " << e.what();
    } catch (...) {
        RKLOG(Refreshkit::kLogError) << "UpdateController::OnPipeMessage " << header.id << " catch";
    }
}

void UpdateController::OnAddServer(const UpdMsgAddServer& msg) {
    m_manager.AddServer("", msg.address, msg.group, msg.second);
}

void UpdateController::OnUpdateModule(const UpdMsgUpdateModule& msg) {
    if (m_panel == nullptr) return;
    AddUpdateTask(msg.key, msg.name, msg.localFolder, msg.netFolder, msg.tempFolder,
                  static_cast<int>(msg.tag), kTaskDownload | kTaskInstall);
    if (m_mainDialog != nullptr) {
        Platform::PostMsg(m_mainDialog, WM_COMMAND, kCmdShowPanel, LPARAM{0});
    }
}

void UpdateController::OnUpdateLobby(const UpdMsgUpdateLobby& msg) {
    m_lobbyProgram = msg.lobbyProgram;
    // Only the copy writes the lobby's pending state; what a killed save of it left goes.
    if (m_app.IsRunningAsCopy())
        CReplacingFile::RemoveLeftovers(MakeProgramPath(ToFsPath(kPendingFile)));
    if (msg.kind == kTaskInstall) {
        m_app.SetLobbyInstall(1);
        m_installBegun = true;
        if (m_panel != nullptr) {
            m_panel->ShowInstallWindow();
            m_panel->SetInstallText("等待大厅程序退出...");
        }
        if (m_lobby.IsAlive()) {
            // The install window keeps painting while the lobby ends.
            m_lobby.WhenEnded([this, msg] {
                ContinueUpdateLobby(msg);
                ReplayDeferred();
            });
            return;
        }
    }
    ContinueUpdateLobby(msg);
}

void UpdateController::ContinueUpdateLobby(const UpdMsgUpdateLobby& msg) {
    if (m_panel == nullptr) return;
    if (msg.kind == kTaskInstall && m_app.IsRunningAsCopy()) {
        // The lobby has ended: nothing else writes versions.dat now.
        CReplacingFile::RemoveLeftovers(MakeProgramPath(ToFsPath(kVersionsFile)));
        if (IsLobbyInstallDone(msg)) {
            RKLOG(Refreshkit::kLogInfo) << "UpdateController: the lobby install had been done";
            m_panel->SetInstallText("大厅更新安装成功...");
            LobbyInstall done;
            done.key = msg.key;
            done.tempFolder = msg.tempFolder;
            done.recordVersion = false;
            FinishLobbyInstall(done);
            return;
        }
    }
    if (msg.kind == kTaskInstall) m_panel->SetInstallText("正在安装大厅更新...");
    AddUpdateTask(msg.key, msg.name, msg.localFolder, msg.netFolder, msg.tempFolder,
                  static_cast<int>(msg.tag), msg.kind);
    if (msg.kind == kTaskDownload && m_mainDialog != nullptr) {
        Platform::PostMsg(m_mainDialog, WM_COMMAND, kCmdShowPanel, LPARAM{0});
    }
}

void UpdateController::OnQuit() { CloseProgram(); }

void UpdateController::OnSetWindowPos(const UpdMsgSetWindowPos& msg) {
    if (m_panel == nullptr) return;
    m_panel->SetWindowPos(msg.insertAfter, msg.x, msg.y, msg.width, msg.height, msg.flags);
}

void UpdateController::OnSetSkin(int skinSet) {
    UpdaterApp::LoadSkinSet(skinSet);
    if (m_panel != nullptr) {
        Platform::SendMsg(m_panel, WM_QDUI_SKINCHANGED, static_cast<WPARAM>(skinSet), 1);
    }
}

int UpdateController::AddUpdateTask(const std::string& key, const std::string& displayName,
                                    const std::string& localFolder, const std::string& netFolder,
                                    const std::string& tempFolder, int requestTag, int kind) {
    if (m_panel == nullptr) return 0;
    const std::string listPath = netFolder + key + ".xml.zip";
    const int id = m_manager.AddTask(key, displayName, requestTag, listPath, netFolder, localFolder,
                                     tempFolder, kind);
    QDListCtrl& list = m_panel->List();
    const int row = list.AddTaskRow();
    UpdateTask* task = m_manager.GetTask(id);
    // The row shows the task's name before its first event.
    list.OnTaskEvent(row, task);
    if (task == nullptr) return 0;
    task->SetListRow(row);
    // The copy's lobby install records the installed version after the task: until then the
    // list stays, so that a run after a kill finds the install done.
    task->SetKeepsList(m_app.IsRunningAsCopy() && kind == kTaskInstall);
    task->Start();
    return id;
}

void UpdateController::OnTaskFinished(TaskFinished finished) {
    if (finished.task == nullptr) return;
    AnswerTaskEnd(finished);
    // Told, the task goes (its worker stopped, should it still run), as its row does.
    m_manager.RemoveTask(finished.task->Id());
}

void UpdateController::AnswerTaskEnd(const TaskFinished& finished) {
    if (!m_app.IsRunningAsCopy()) {
        SendModuleResult(finished);
        return;
    }
    switch (finished.task->Kind()) {
        case kTaskDownload:
            FinishLobbyDownload(finished);
            break;
        case kTaskInstall: {
            LobbyInstall install;
            install.result = finished.result;
            install.key = finished.task->Key();
            install.version = finished.task->GetListVersion();
            install.digest = finished.task->GetListDigest();
            install.tempFolder = finished.task->TempFolder();
            FinishLobbyInstall(install);
            break;
        }
        case kTaskDownload | kTaskInstall:
            // A module request the copy took is answered as the updater answers it.
            SendModuleResult(finished);
            break;
        default:
            break;
    }
}

void UpdateController::SendModuleResult(const TaskFinished& finished) {
    UpdMsgModuleResult msg;
    msg.key = finished.task->Key();
    msg.name = finished.task->DisplayName();
    msg.result = finished.result;
    msg.text = finished.text;
    SendToLobby(msg);
}

void UpdateController::FinishLobbyDownload(const TaskFinished& finished) {
    UpdMsgLobbyResult msg;
    msg.result = finished.result;
    msg.text = finished.text;
    const VersionsFile versions(MakeProgramPath(ToFsPath(kVersionsFile)), m_app.LowerCase());
    if (finished.result == 0 &&
        !versions.CanRecord(finished.task->Key(), finished.task->GetListVersion(),
                            finished.task->GetListDigest())) {
        // Installed, it would be no installed lobby: versions.dat cannot hold its version, and
        // the lobby would ask for the same upgrade at every start. So it is never recorded.
        RKLOG(Refreshkit::kLogError) << "UpdateController cannot record the version of "
                                     << finished.task->Key() << " in " << versions.Path();
        msg.result = 1;
        msg.text = "无法记录大厅版本!(" + versions.Path() + ")";
    } else if (finished.result == 0) {
        CIniFile ini(MakeProgramPath(ToFsPath(kPendingFile)));
        ini.Load();  // a missing file is an empty one
        ini.SetValueI("VERSION", "Update", 1);
        ini.SetValue("VERSION", kPendingDigest, finished.task->GetListDigest());
        CreateDirectoryPath(GetFolderPart(ini.Path()));
        if (!ini.Save()) {
            RKLOG(Refreshkit::kLogError) << "UpdateController cannot save " << ini.Path();
            // A package that nothing records is never installed: the lobby, told it came,
            // would end for nothing.
            msg.result = 1;
            msg.text = "无法保存更新记录!(" + ini.Path() + ")";
        }
    }
    if (IsLobbyAlive()) {
        SendToLobby(msg);
        return;  // the lobby answers: the install request after a package, else quit
    }
    // No lobby to answer: its next start finds a recorded package and asks for the install.
    CloseProgram();
}

void UpdateController::FinishLobbyInstall(const LobbyInstall& install) {
    m_app.CloseInstanceLock();
    CloseChannel();
    CIniFile ini(MakeProgramPath(ToFsPath(kPendingFile)));
    ini.Load();
    ini.SetValueI("VERSION", "Update", 0);
    // Installed files whose version is not recorded are no installed lobby: it would ask for
    // the same upgrade at every start.
    const bool recorded = install.result != 0 || !install.recordVersion ||
                          WriteVersionsEntry(install.key, install.version, install.digest) != 0;
    const bool failed = install.result != 0 || !recorded;
    if (!failed) {
        // The list kept for a run after a kill goes once the version is recorded, before the
        // package stops waiting: a kill in between leaves the install recognisably done.
        if (UpdateTask::IsSafeFolder(install.tempFolder, false)) {
            RemoveDirectoryTree(MakeProgramPath(ToFsPath(install.tempFolder)), nullptr, false);
        }
        ini.SetValueI("INSTALHELPER", "Tips", 1);
    } else if (m_panel != nullptr) {
        m_panel->SetInstallText("大厅更新安装失败...");
    }
    CreateDirectoryPath(GetFolderPart(ini.Path()));
    if (!ini.Save()) RKLOG(Refreshkit::kLogError) << "UpdateController cannot save " << ini.Path();
    // Also after a failed install: the lobby runs again, as it was.
    StartLobby();
    if (failed && m_panel != nullptr && m_failureShownFor.count() > 0) {
        // The failure is read before the window goes: the program closes a while later.
        m_state = State::kClosing;
        m_failureShown.start(m_failureShownFor);
        return;
    }
    CloseProgram();
}

bool UpdateController::IsLobbyInstallDone(const UpdMsgUpdateLobby& msg) const {
    if (!UpdateTask::IsSafeFolder(msg.tempFolder, false) ||
        !UpdateTask::IsSafeFolder(msg.localFolder, true) || !IsSingleName(msg.key)) {
        return false;
    }
    if (FileExists(MakeProgramPath(ToFsPath(msg.tempFolder + msg.key + ".xml.zip")))) return false;
    std::string done;
    {
        std::ifstream in(MakeProgramPath(ToFsPath(msg.localFolder + "version.check")),
                         std::ios::binary);
        std::getline(in, done);
    }
    // The package that waits is the one installed: without its digest (its temporary folder
    // gone before anything was installed), the versions recorded are an older install's.
    CIniFile pending(MakeProgramPath(ToFsPath(kPendingFile)));
    pending.Load();
    const std::string digest = pending.GetValue("VERSION", kPendingDigest, "");
    std::string version, checksum;
    VersionsFile(MakeProgramPath(ToFsPath(kVersionsFile)), m_app.LowerCase())
        .Read(msg.key, version, checksum);
    return !digest.empty() && done == digest && checksum == digest;
}

int UpdateController::WriteVersionsEntry(const std::string& key, const std::string& version,
                                         const std::string& checksum) {
    VersionsFile versions(MakeProgramPath(ToFsPath(kVersionsFile)), m_app.LowerCase());
    // Written is what reads back as written: a value the file cannot hold whole (a line break,
    // more than its readers take) is not recorded.
    std::string readVersion, readChecksum;
    const bool written = versions.Write(key, version, checksum) != 0 &&
                         versions.Read(key, readVersion, readChecksum) != 0 &&
                         readVersion == version && readChecksum == checksum;
    if (!written) {
        RKLOG(Refreshkit::kLogError) << "UpdateController::WriteVersionsEntry " << key << " failed";
    }
    return written ? 1 : 0;
}

std::string UpdateController::LobbyProgramPath() {
    return MakeProgramPath(std::string("Lobby") + UpdaterApp::kExeSuffix);
}

bool UpdateController::StartLobby() {
    // Never the path the pipe named: only the lobby of this installation, started as the
    // platform starts every program (none of the updater's descriptors, its start environment).
    const std::string program = LobbyProgramPath();
    Platform::CProcess lobby;
    const bool started = lobby.Start(program, {});
    if (!started) RKLOG(Refreshkit::kLogError) << "UpdateController cannot start " << program;
    return started;
}

void UpdateController::CloseProgram() {
    m_state = State::kClosing;
    if (m_mainDialog != nullptr) Platform::SendMsg(m_mainDialog, WM_CLOSE, 0, 0);
}

template <class Msg>
bool UpdateController::SendToLobby(const Msg& msg) {
    if (m_channel == nullptr) return false;
    const std::string bytes = EncodeUpdateMsg(msg);
    return m_channel->Send(bytes.data(), static_cast<int>(bytes.size())) != 0;
}
