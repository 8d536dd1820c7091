// Refreshkit::RefreshkitProxy: the lobby's updater proxy (see IRefreshkitProxy for what each
// operation does). The pipe's events come through MsgDispatcher to the user-interface thread;
// the proxy's waits (the pipe's reopening after a break, the copy's retries, an updater that
// must leave first, the install request's hello) are timers on that thread, so nothing sleeps.
//
// What it holds: the module catalogue; the module requests in progress (sent) by their main
// key and those queued until the updater connects; the download servers; the updater process
// it started or that connected; the one lobby upgrade and its state.
// User-interface thread only.
#pragma once

#include <QTimer>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ipc/IChannel.h"
#include "ipc/MsgDispatcher.h"
#include "platform/Process.h"
#include "update/IRefreshkitProxy.h"
#include "update/UpdateModuleTable.h"

struct UpdMsgModuleResult;
struct UpdMsgLobbyResult;

namespace Refreshkit {

inline constexpr char kIpcName[] = "KWEF.Refreshkit.Server";
inline constexpr char kChannelName[] = "KWEF.Refreshkit.Upgrade";
inline constexpr char kUpdaterLockName[] = "KWEF.Refreshkit.Mutex";
inline constexpr char kUpdaterProgram[] = "Refreshkit";  // + Platform::kExeSuffix
inline constexpr char kUpdaterCopy[] = "Moltwing";
inline constexpr char kInstallSwitch[] = "-install";
inline constexpr char kPendingUpgradeFile[] = "Update\\Config.ini";
inline constexpr char kVersionsFile[] = "config\\versions.dat";

class RefreshkitProxy final : public IRefreshkitProxy, public MsgDispatcher<RefreshkitProxy> {
  public:
    // The lobby's own upgrade.
    enum class LobbyUpgrade {
        Idle,
        Copying,         // the updater is being copied to "Moltwing" (retried)
        UpdaterLeaving,  // a normal updater was told to quit; the copy starts once it has gone
        Requested,       // the copy runs: the request is sent, or goes out when it connects
    };
    // The waits, in milliseconds (tests shorten them).
    struct Periods {
        int reopenMs = 200;     // after a pipe break, before the pipe listens again
        int copyRetryMs = 100;  // between tries of the copy
        int copyTries = 20;
        int leavePollMs = 100;      // looks at a leaving updater
        int leaveWaitMs = 5000;     // how long it may take to go
        int installHelloMs = 5000;  // an install request quits anyway without the copy's hello
        int flushMs = 2000;         // for the last request to be written before the quit
    };

    RefreshkitProxy();
    ~RefreshkitProxy() override;
    RefreshkitProxy(const RefreshkitProxy&) = delete;
    RefreshkitProxy& operator=(const RefreshkitProxy&) = delete;

    int Start() override;
    void Stop() override;
    bool IsGameInstalled(const std::string& name) override;
    void SetRequestTag(uint32_t tag) override { m_requestTag = tag; }
    void StartLobbyUpdate(int followUp, const std::string& source, int kind, int stay) override;
    int RequestModuleUpdate(const std::string& displayName, const std::string& key,
                            int force) override;
    int GetPendingModuleCount() override;
    int LoadVersionCombine(const std::string& zipPath) override;
    bool GetInstalledVersion(const std::string& key, std::string& version,
                             std::string& checksum) override;
    void CancelAll(int argument = 0) override;
    void ShowUpdaterWindow(int insertAfter, int x, int y, int width, int height,
                           uint32_t flags) override;
    void SetListener(IRefreshkitListener* listener) override { m_listener = listener; }
    void AddDownloadServer(const std::string& address, int group, int second) override;
    bool IsLobbyUpdatePending() override;
    bool IsUpdaterRunning() override;
    void Release() override;
    void SetLowerCaseKeys(int flag) override;
    void SetUpdaterSkin(int skinSet) override;
    void SetQuitFunction(std::function<void()> quit) override { m_quit = std::move(quit); }

    // The pipe's events, called by the dispatcher on the user-interface thread.
    void OnPipeConnected(int pid);
    void OnPipeError(int error);
    void OnPipeMessage(const char* data, int length);

    void SetPeriods(const Periods& periods) { m_periods = periods; }
    bool IsConnected() const { return m_connected; }
    LobbyUpgrade LobbyState() const { return m_lobbyState; }
    // The updater process started here or that connected; 0 when none is known.
    int UpdaterPid() const { return m_updater.Pid(); }
    size_t QueuedCount() const { return m_queue.size(); }
    // The pipe's messages handled so far, read or not (for tests).
    int PipeMessagesHandled() const { return m_pipeMessages; }

  private:
    struct DownloadServer {
        std::string name;  // always empty
        std::string address;
        int group = 0;
        int second = 0;
    };
    struct LobbyRequest {
        std::string source;
        int stay = 0;
        int followUp = 0;
        int kind = 0;
    };
    struct ChannelRelease {
        void operator()(IPC::IChannel* channel) const { channel->Release(); }
    };
    using TaskPtr = std::unique_ptr<UpdateModuleTask>;
    using Report = std::vector<UpdateModuleResult>;

    bool Send(const std::string& message);
    // A task in progress, or a queued one, holds the key.
    bool InProgress(const std::string& key) const;
    bool Queued(const std::string& key) const;
    void SendTask(TaskPtr task);
    // Tells the updater to end.
    void SendQuit(int argument = 0);
    void SendModule(const UpdateModule& module);
    bool StartUpdater(const char* program, const std::vector<std::string>& args);
    // The pipe listens again at once when a break left it waiting for its timer.
    void ReopenNowIfDue();
    void Reopen();
    void OnModuleResult(const UpdMsgModuleResult& message);
    void OnLobbyResult(const UpdMsgLobbyResult& message);
    void Tell(const std::vector<Report>& reports);

    // the lobby upgrade's steps
    void BeginCopy();
    void TryCopy();
    void LaunchCopy();
    void LeaveUpdater();
    void OnLeavePoll();
    void SendLobbyRequest();
    void OnInstallHelloTimeout();
    // The copy has what it needs: the pipe is closed (its last frames written when flush) and
    // the main window ends unless stay.
    void HandOver(bool flush, int stay);
    void FailLobbyUpgrade(int result, const std::string& text);
    std::string ProgramPath(const char* program) const;
    std::string VersionsPath() const;

    std::map<std::string, TaskPtr> m_tasks;  // in progress, by the main module's key
    UpdateModuleTable m_table;
    std::vector<DownloadServer> m_servers;
    uint32_t m_requestTag = 0;
    Platform::CProcess m_updater;
    bool m_updaterIsCopy = false;  // m_updater is the copy started here, and takes requests
    LobbyRequest m_request;
    LobbyUpgrade m_lobbyState = LobbyUpgrade::Idle;
    int m_lowerCase = 0;
    std::vector<TaskPtr> m_queue;  // waiting for the updater to connect, in request order
    IRefreshkitListener* m_listener = nullptr;
    std::unique_ptr<IPC::IChannel, ChannelRelease> m_channel;
    bool m_ipcStarted = false;  // Start initialised the pipe library
    bool m_connected = false;
    int m_pipeMessages = 0;
    std::function<void()> m_quit;

    Periods m_periods;
    QTimer m_reopenTimer;
    QTimer m_copyTimer;
    QTimer m_leaveTimer;
    QTimer m_installTimer;
    int m_copyTries = 0;
    int m_leaveWaitedMs = 0;
};

}  // namespace Refreshkit
