#include "update/RefreshkitProxy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <fstream>
#include <iterator>
#include <new>
#include <utility>

#include "base/LogThread.h"
#include "ipc/Channel.h"
#include "ipc/InstanceLock.h"
#include "ipc/UpdateMsg.h"
#include "updater/Core/IniFile.h"
#include "updater/Core/VersionsFile.h"
#include "util/Path.h"
#include "util/ReplacingFile.h"
#include "util/ResourceCache.h"

namespace Refreshkit {

namespace {

constexpr int kMaxPendingModules = 3;
constexpr char kLobbyPackageName[] = "游戏大厅更新包";
constexpr char kLobbyKey[] = "Lobby";
constexpr char kLobbyNetFolder[] = "Update/Lobby/";
constexpr char kLobbyTempFolder[] = "Update\\Lobby\\";
// SetWindowPos: top of the z-order, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW.
constexpr uint32_t kBringToFront = 67;
// What the lobby is told when the updater (or its copy) cannot be had, or went away.
constexpr char kCannotStartText[] = "无法开启自动更新进程";
constexpr char kGoneText[] = "与自动更新进程的连接已断开";
constexpr int kFailed = 1;

// The running program, as the updater's copy starts it again after the install.
// Writes a fresh copy of source over target, keeping source's permissions (its run bit):
// through a temporary file that takes target's name only when complete.
bool MakeFreshCopy(const std::string& source, const std::string& target) {
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::ifstream in(source, std::ios::binary);
    if (!in) return false;
    CReplacingFile out(target, st.st_mode & 0777);
    if (!out.IsOpen()) return false;
    char buffer[64 * 1024];
    while (in) {
        in.read(buffer, sizeof(buffer));
        const std::streamsize got = in.gcount();
        if (got > 0 && !out.Write(buffer, static_cast<size_t>(got))) return false;
    }
    return !in.bad() && out.Commit();
}

// The lobby package's request; the texts are fixed, the rest is the caller's.
std::string LobbyRequestMessage(uint32_t tag, int followUp, int kind, int stay,
                                const std::string& source) {
    UpdMsgUpdateLobby message;
    message.tag = tag;
    message.name = kLobbyPackageName;
    message.key = kLobbyKey;
    message.netFolder = kLobbyNetFolder;
    message.tempFolder = kLobbyTempFolder;
    message.followUp = followUp;
    message.kind = kind;
    message.stay = stay;
    message.catalogueVersion = source;
    message.lobbyProgram = Platform::RunningProgramFile();
    return EncodeUpdateMsg(message);
}

void SetUpTimer(QTimer& timer, bool singleShot, std::function<void()> action) {
    timer.setSingleShot(singleShot);
    QObject::connect(&timer, &QTimer::timeout, std::move(action));
}

}  // namespace

IRefreshkitProxy* CreateRefreshkitProxy() { return new (std::nothrow) RefreshkitProxy(); }

RefreshkitProxy::RefreshkitProxy() {
    SetUpTimer(m_reopenTimer, true, [this] { Reopen(); });
    SetUpTimer(m_copyTimer, true, [this] { TryCopy(); });
    SetUpTimer(m_leaveTimer, false, [this] { OnLeavePoll(); });
    SetUpTimer(m_installTimer, true, [this] { OnInstallHelloTimeout(); });
}

RefreshkitProxy::~RefreshkitProxy() { Stop(); }

void RefreshkitProxy::Release() { delete this; }

int RefreshkitProxy::Start() {
    if (m_channel || IPC::Initialize(kIpcName) == 0) return 0;
    m_ipcStarted = true;
    CreateDispatchWindow();
    m_channel.reset(IPC::CreateChannel(kChannelName, this, 0));
    return m_channel->Connect();
}

void RefreshkitProxy::Stop() {
    m_reopenTimer.stop();
    m_copyTimer.stop();
    m_leaveTimer.stop();
    m_installTimer.stop();
    // Also after a hand-over closed the channel: the library is this proxy's.
    if (m_ipcStarted) IPC::Shutdown();
    m_ipcStarted = false;
    if (m_channel) m_channel->Close();
    m_channel.reset();
    m_connected = false;
}

bool RefreshkitProxy::Send(const std::string& message) {
    return m_channel && m_channel->Send(message.data(), static_cast<int>(message.size())) == 1;
}

std::string RefreshkitProxy::ProgramPath(const char* program) const {
    return GetExeDir() + program + Platform::kExeSuffix;
}

std::string RefreshkitProxy::VersionsPath() const { return GetExeDir() + kVersionsFile; }

bool RefreshkitProxy::IsGameInstalled(const std::string& name) {
    return IsSingleName(name) &&
           FileExists(GetExeDir() + "games/" + name + "/" + name + kModuleSuffix);
}

int RefreshkitProxy::LoadVersionCombine(const std::string& zipPath) {
    return m_table.LoadVersionCombine(zipPath);
}

void RefreshkitProxy::SetLowerCaseKeys(int flag) {
    m_lowerCase = flag;
    m_table.SetLowerCase(flag);
}

bool RefreshkitProxy::GetInstalledVersion(const std::string& key, std::string& version,
                                          std::string& checksum) {
    VersionsFile versions(VersionsPath(), m_lowerCase);
    versions.Read(key, version, checksum);
    return !version.empty() || !checksum.empty();
}

bool RefreshkitProxy::IsLobbyUpdatePending() {
    CIniFile ini(GetExeDir() + kPendingUpgradeFile);
    ini.Load();  // a missing file reads as no pending package
    return ini.GetValueI("VERSION", "Update", 0) != 0;
}

bool RefreshkitProxy::IsUpdaterRunning() {
    return CInstanceLock::IsHeldElsewhere(kUpdaterLockName);
}

void RefreshkitProxy::AddDownloadServer(const std::string& address, int group, int second) {
    m_servers.push_back({std::string(), address, group, second});
}

void RefreshkitProxy::ShowUpdaterWindow(int insertAfter, int x, int y, int width, int height,
                                        uint32_t flags) {
    UpdMsgSetWindowPos message;
    message.insertAfter = insertAfter;
    message.x = x;
    message.y = y;
    message.width = width;
    message.height = height;
    message.flags = flags;
    Send(EncodeUpdateMsg(message));
}

void RefreshkitProxy::SetUpdaterSkin(int skinSet) {
    UpdMsgSetSkin message;
    message.skinSet = skinSet;
    Send(EncodeUpdateMsg(message));
}

void RefreshkitProxy::CancelAll(int argument) {
    // Queued requests are pending modules too; none of them is reported any more.
    m_tasks.clear();
    m_queue.clear();
    SendQuit(argument);
}

void RefreshkitProxy::SendQuit(int argument) {
    UpdMsgQuit message;
    message.argument = argument;
    Send(EncodeUpdateMsg(message));
}

// ---- module requests ----

bool RefreshkitProxy::InProgress(const std::string& key) const {
    for (const auto& [mainKey, task] : m_tasks) {
        if (task->ContainsKey(key)) return true;
    }
    return false;
}

bool RefreshkitProxy::Queued(const std::string& key) const {
    for (const TaskPtr& task : m_queue) {
        if (task->ContainsKey(key)) return true;
    }
    return false;
}

int RefreshkitProxy::GetPendingModuleCount() {
    int count = 0;
    for (const auto& [key, task] : m_tasks) count += task->PendingCount();
    for (const TaskPtr& task : m_queue) count += task->PendingCount();
    return count;
}

int RefreshkitProxy::RequestModuleUpdate(const std::string& /*displayName*/, const std::string& key,
                                         int force) {
    // Requests carry the catalogue's names, not the caller's.
    if (InProgress(key) || Queued(key)) return 0;
    if (GetPendingModuleCount() >= kMaxPendingModules) return 4;
    const UpdateModuleTask* entry = m_table.Find(key);
    if (entry == nullptr) return 1;
    auto task = std::make_unique<UpdateModuleTask>(*entry);
    VersionsFile versions(VersionsPath(), m_lowerCase);
    task->CheckNeedsUpdate(versions, force);
    if (GetPendingModuleCount() + task->PendingCount() > kMaxPendingModules) return 4;
    if (!task->HasPending()) return 2;
    if (!m_updater.IsAlive() && !StartUpdater(kUpdaterProgram, {})) return 5;
    if (m_connected) {
        SendTask(std::move(task));
    } else {
        m_queue.push_back(std::move(task));
    }
    return 0;
}

void RefreshkitProxy::SendModule(const UpdateModule& module) {
    UpdMsgUpdateModule message;
    message.tag = m_requestTag;
    message.name = module.name;
    message.key = module.key;
    message.localFolder = module.localpath + module.key + "\\";
    message.netFolder = module.netpath + module.key + "/";
    message.tempFolder = module.temppath + module.key + "\\";
    Send(EncodeUpdateMsg(message));
}

void RefreshkitProxy::SendTask(TaskPtr task) {
    // A module that a task in progress already waits for is asked for once.
    const UpdateModule& main = task->Main();
    if (main.needsUpdate && !InProgress(main.key)) SendModule(main);
    for (const UpdateModule& sub : task->SubModules()) {
        if (sub.needsUpdate && !InProgress(sub.key)) SendModule(sub);
    }
    const std::string key = main.key;
    m_tasks.emplace(key, std::move(task));  // a task of the same key stays; this one goes
}

bool RefreshkitProxy::StartUpdater(const char* program, const std::vector<std::string>& args) {
    // The updater connects as soon as it runs: the pipe must be listening by then.
    ReopenNowIfDue();
    const bool started =
        m_updater.Start(ProgramPath(program), args, {"REFRESHKIT_HOME=" + GetExeDir()});
    m_updaterIsCopy = started && std::string(program) == kUpdaterCopy;
    if (!started) LogFormat(LOG_ERROR, "RefreshkitProxy cannot start %s", program);
    return started;
}

void RefreshkitProxy::Tell(const std::vector<Report>& reports) {
    for (const Report& report : reports) {
        if (m_listener != nullptr) m_listener->OnModulesUpdated(report);
    }
}

void RefreshkitProxy::OnModuleResult(const UpdMsgModuleResult& message) {
    // Every task that waits for the module gets its result: two requests may share one.
    bool written = false;
    std::vector<std::string> finished;
    for (auto& [key, task] : m_tasks) {
        if (!task->ContainsKey(message.key)) continue;
        task->SetResult(message.key, message.result, message.text);
        if (message.result == 0 && !written) {
            VersionsFile versions(VersionsPath(), m_lowerCase);
            task->WriteInstalled(versions, message.key);
            written = true;
        }
        if (!task->HasPending()) finished.push_back(key);
    }
    std::vector<Report> reports;
    for (const std::string& key : finished) {
        const auto it = m_tasks.find(key);
        reports.emplace_back();
        it->second->CollectResults(reports.back());
        m_tasks.erase(it);
    }
    Tell(reports);
}

// ---- the pipe ----

void RefreshkitProxy::OnPipeConnected(int pid) {
    for (const DownloadServer& server : m_servers) {
        UpdMsgAddServer message;
        message.address = server.address;
        message.group = server.group;
        message.second = server.second;
        Send(EncodeUpdateMsg(message));
    }
    UpdMsgSetLowercaseKeys flag;
    flag.flag = m_lowerCase;
    Send(EncodeUpdateMsg(flag));
    // The process of the socket is the updater from now on, whoever started it.
    if (m_updater.Pid() != pid || !m_updater.IsAlive()) {
        m_updater.Watch(pid);
        m_updaterIsCopy = false;
    }
    m_connected = true;
    switch (m_lobbyState) {
        case LobbyUpgrade::Idle: {
            std::vector<TaskPtr> queued = std::exchange(m_queue, {});
            for (TaskPtr& task : queued) SendTask(std::move(task));
            break;
        }
        case LobbyUpgrade::Copying:
        case LobbyUpgrade::Requested:
            // Only the copy downloads and installs the lobby; another updater leaves first.
            if (m_updaterIsCopy) {
                if (m_lobbyState == LobbyUpgrade::Requested) SendLobbyRequest();
            } else {
                LeaveUpdater();
            }
            break;
        case LobbyUpgrade::UpdaterLeaving:
            LeaveUpdater();
            break;
    }
}

void RefreshkitProxy::OnPipeError(int error) {
    LogFormat(LOG_WARN, "RefreshkitProxy::OnPipeError %d", error);
    m_connected = false;
    const bool lobbyFailed = m_lobbyState == LobbyUpgrade::Requested;
    if (lobbyFailed) {
        m_lobbyState = LobbyUpgrade::Idle;
        m_installTimer.stop();
    }
    // A leaving updater is still watched until it has gone.
    if (m_lobbyState != LobbyUpgrade::UpdaterLeaving) {
        m_updater.Reset();
        m_updaterIsCopy = false;
    }
    if (m_channel) m_reopenTimer.start(m_periods.reopenMs);
    // The requests sent will never be answered: their open modules failed. Queued ones wait
    // for the next updater.
    std::vector<Report> reports;
    for (auto& [key, task] : std::exchange(m_tasks, {})) {
        std::vector<std::string> open;
        if (task->Main().needsUpdate && !task->Main().done) open.push_back(task->Main().key);
        for (const UpdateModule& sub : task->SubModules()) {
            if (sub.needsUpdate && !sub.done) open.push_back(sub.key);
        }
        for (const std::string& module : open) task->SetResult(module, kFailed, kGoneText);
        reports.emplace_back();
        task->CollectResults(reports.back());
    }
    Tell(reports);
    if (lobbyFailed && m_listener != nullptr) m_listener->OnLobbyUpdateFailed(kFailed, kGoneText);
}

void RefreshkitProxy::ReopenNowIfDue() {
    if (m_reopenTimer.isActive()) Reopen();
}

void RefreshkitProxy::Reopen() {
    m_reopenTimer.stop();
    if (!m_channel) return;
    m_channel->Close();
    m_channel.reset(IPC::CreateChannel(kChannelName, this, 0));
    if (m_channel->Connect() == 0) {
        LogFormat(LOG_ERROR, "RefreshkitProxy cannot open the pipe %s again", kChannelName);
    }
}

void RefreshkitProxy::OnPipeMessage(const char* data, int length) {
    ++m_pipeMessages;
    UpdateMsgHeader header;
    if (length <= 0 || !ReadUpdateMsgHeader(data, static_cast<size_t>(length), header)) return;
    try {
        if (header.id == UPDMSG_MODULE_RESULT) {
            UpdMsgModuleResult message;
            if (DecodeUpdateMsg(data, static_cast<size_t>(length), message)) {
                OnModuleResult(message);
            }
        } else if (header.id == UPDMSG_LOBBY_RESULT) {
            UpdMsgLobbyResult message;
            if (DecodeUpdateMsg(data, static_cast<size_t>(length), message)) {
                OnLobbyResult(message);
            }
        }
    } catch (const std::exception& e) {
        LogFormat(LOG_ERROR, "RefreshkitProxy::OnPipeMessage 0x%x: %s", header.id, e.what());
    }
}

// ---- the lobby's own upgrade ----

void RefreshkitProxy::StartLobbyUpdate(int followUp, const std::string& source, int kind,
                                       int stay) {
    if (m_lobbyState != LobbyUpgrade::Idle) {
        ShowUpdaterWindow(0, -1, -1, -1, -1, kBringToFront);
        return;
    }
    m_request = {source, stay, followUp, kind};
    const bool alive = m_updater.IsAlive();
    if (!alive && !m_connected) {
        BeginCopy();
        return;
    }
    // An updater that has ended but whose end of the pipe is not handled yet is waited for as
    // one that leaves: its broken pipe would otherwise be taken for the fresh copy's.
    if (!alive || !m_updaterIsCopy) {
        LeaveUpdater();
        return;
    }
    // The copy of an earlier request still runs: it takes this one.
    m_lobbyState = LobbyUpgrade::Requested;
    if (m_connected) {
        SendLobbyRequest();
    } else if (kind == 2) {
        m_installTimer.start(m_periods.installHelloMs);
    }
}

void RefreshkitProxy::BeginCopy() {
    m_lobbyState = LobbyUpgrade::Copying;
    m_copyTries = 0;
    TryCopy();
}

void RefreshkitProxy::TryCopy() {
    if (m_lobbyState != LobbyUpgrade::Copying) return;
    ++m_copyTries;
    if (MakeFreshCopy(ProgramPath(kUpdaterProgram), ProgramPath(kUpdaterCopy))) {
        LaunchCopy();
        return;
    }
    if (m_copyTries < m_periods.copyTries) {
        m_copyTimer.start(m_periods.copyRetryMs);
        return;
    }
    // An older copy may lie there; only a fresh one is ever started.
    LogFormat(LOG_ERROR, "RefreshkitProxy cannot copy %s to %s", kUpdaterProgram, kUpdaterCopy);
    FailLobbyUpgrade(kFailed, kCannotStartText);
}

void RefreshkitProxy::LaunchCopy() {
    const std::vector<std::string> args =
        m_request.kind == 2 ? std::vector<std::string>{kInstallSwitch} : std::vector<std::string>{};
    if (!StartUpdater(kUpdaterCopy, args)) {
        FailLobbyUpgrade(kFailed, kCannotStartText);
        return;
    }
    // The request goes out when the copy connects.
    m_lobbyState = LobbyUpgrade::Requested;
    if (m_request.kind == 2) m_installTimer.start(m_periods.installHelloMs);
}

void RefreshkitProxy::LeaveUpdater() {
    // A normal updater would take the request for a module and never answer it as the
    // lobby's: it is told to quit, and the copy starts once it has gone.
    if (m_lobbyState != LobbyUpgrade::UpdaterLeaving) {
        m_lobbyState = LobbyUpgrade::UpdaterLeaving;
        m_copyTimer.stop();
        m_installTimer.stop();
        m_leaveWaitedMs = 0;
        m_leaveTimer.start(m_periods.leavePollMs);
    }
    if (m_connected) {
        SendQuit();
    }
}

void RefreshkitProxy::OnLeavePoll() {
    // Gone, and its end of the pipe handled, so that the copy finds the pipe listening.
    if (!m_updater.IsAlive() && !m_connected) {
        m_leaveTimer.stop();
        m_updater.Reset();
        BeginCopy();
        return;
    }
    m_leaveWaitedMs += m_periods.leavePollMs;
    if (m_leaveWaitedMs >= m_periods.leaveWaitMs) {
        LogFormat(LOG_ERROR, "RefreshkitProxy: the updater %d does not quit", m_updater.Pid());
        FailLobbyUpgrade(kFailed, kCannotStartText);
    }
}

void RefreshkitProxy::SendLobbyRequest() {
    Send(LobbyRequestMessage(m_requestTag, m_request.followUp, m_request.kind, m_request.stay,
                             m_request.source));
    // An install waits for this lobby to end.
    if (m_request.kind == 2) HandOver(true, m_request.stay);
}

void RefreshkitProxy::OnInstallHelloTimeout() {
    if (m_lobbyState != LobbyUpgrade::Requested || m_request.kind != 2) return;
    LogFormat(LOG_WARN, "RefreshkitProxy: no hello of the installing copy; the lobby ends anyway");
    HandOver(false, m_request.stay);
}

void RefreshkitProxy::OnLobbyResult(const UpdMsgLobbyResult& message) {
    if (m_lobbyState != LobbyUpgrade::Requested) {
        LogFormat(LOG_WARN, "RefreshkitProxy: a lobby result %d without a request", message.result);
        return;
    }
    m_lobbyState = LobbyUpgrade::Idle;
    m_installTimer.stop();
    if (message.result != 0) {
        // Nothing more comes for the copy to do: it goes, and its panel with it. A new request
        // waits for it to have gone and starts a fresh copy.
        SendQuit();
        m_updaterIsCopy = false;
        if (m_listener != nullptr) m_listener->OnLobbyUpdateFailed(message.result, message.text);
        return;
    }
    const int stay = m_request.stay;
    // The copy has recorded the package: it installs it once this lobby has ended.
    if (IsLobbyUpdatePending()) Send(LobbyRequestMessage(m_requestTag, 1, 2, 0, m_request.source));
    HandOver(true, stay);
}

void RefreshkitProxy::HandOver(bool flush, int stay) {
    m_installTimer.stop();
    m_lobbyState = LobbyUpgrade::Idle;
    if (m_channel) {
        // What is queued must reach the copy: Close drops it.
        if (flush && !m_channel->Flush(m_periods.flushMs)) {
            LogFormat(LOG_WARN, "RefreshkitProxy: the lobby request was not written in time");
        }
        m_channel->Close();
        m_channel.reset();
    }
    m_reopenTimer.stop();
    m_connected = false;
    if (stay == 0 && m_quit) m_quit();
}

void RefreshkitProxy::FailLobbyUpgrade(int result, const std::string& text) {
    m_lobbyState = LobbyUpgrade::Idle;
    m_copyTimer.stop();
    m_leaveTimer.stop();
    m_installTimer.stop();
    if (m_listener != nullptr) m_listener->OnLobbyUpdateFailed(result, text);
}

}  // namespace Refreshkit
