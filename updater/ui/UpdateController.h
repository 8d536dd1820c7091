// UpdateController: the updater's end of the pipe to the lobby. It connects the client end,
// owns the update tasks and their manager, turns every request of the lobby into a task that
// the panel's list shows, answers each finished task and releases it, watches the lobby process
// from its hello on, and carries out the last steps of the lobby's own upgrade when the program
// runs as the copy "Moltwing": it records the downloaded package (refused when versions.dat
// could not record its version), waits for the lobby to exit, installs, records the installed
// version and starts the installation's own lobby again; a failed install's text stays shown a
// while before the program closes.
//
// Threads: the pipe's I/O thread only posts (MsgDispatcher); everything else runs on the
// user-interface thread. The wait for the lobby's exit never blocks that thread: pipe events
// that arrive meanwhile are kept and handled after it, in their order.
#pragma once

#include <QTimer>
#include <chrono>
#include <deque>
#include <memory>
#include <string>

#include "ipc/IChannel.h"
#include "ipc/MsgDispatcher.h"
#include "ipc/UpdateMsg.h"
#include "updater/Core/EventSubscriber.h"
#include "updater/Core/UpdateTaskManager.h"
#include "updater/ui/ProcessWatch.h"
#include "updater/ui/QDListCtrl.h"

class QObject;
class UpdaterApp;
class UpgradePanel;

class UpdateController : public MsgDispatcher<UpdateController>, public EventSubscriber {
  public:
    static constexpr char kIpcName[] = "KWEF.Refreshkit.Client";
    static constexpr char kChannelName[] = "KWEF.Refreshkit.Upgrade";
    // Commands posted to the main dialog.
    static constexpr WPARAM kCmdShowPanel = 32775;
    static constexpr WPARAM kCmdPipeBroken = 32777;

    enum class State {
        kNotStarted,
        kStarted,  // client channel connected, the updater's hello queued
        kLinked,   // the lobby's hello handled
        kClosing,  // the program was asked to close
        kStopped,
    };

    explicit UpdateController(UpdaterApp& app);
    // Stop; then the task manager stops and releases every task that is left.
    ~UpdateController() override;

    // Remembers both and takes the end of every task from the panel's list; initialises the
    // pipe library, makes the dispatch window and connects the client channel. 0 when started
    // already, when the library cannot be initialised or when the lobby's pipe cannot be
    // reached.
    int Start(QObject* mainDialog, UpgradePanel* panel);
    // Closes the channel and stops the pipe library.
    void Stop();

    // From the dispatcher, on the user-interface thread.
    void OnPipeConnected(int pid);
    void OnPipeError(int error);
    void OnPipeMessage(const char* data, int length);

    // A task for a request: its row in the panel's list shows the task's name at once, then
    // the task starts. The task id, or 0 without a panel or when the task could not be made.
    int AddUpdateTask(const std::string& key, const std::string& displayName,
                      const std::string& localFolder, const std::string& netFolder,
                      const std::string& tempFolder, int requestTag, int kind);
    // The download list's task-finished event: the answer to the lobby, or the copy's next step;
    // then the task is released.
    void OnTaskFinished(TaskFinished finished);

    // The tasks of the lobby's requests and the download servers it announced.
    UpdateTaskManager& TaskManager() { return m_manager; }
    const UpdateTaskManager& TaskManager() const { return m_manager; }

    // Writes the installed version and checksum of a module into "config\versions.dat" of the
    // program folder, the key lower-cased when the lobby asked for it. 1 when saved.
    int WriteVersionsEntry(const std::string& key, const std::string& version,
                           const std::string& checksum);

    bool IsLobbyAlive() const { return m_lobby.IsAlive(); }
    // The lobby's exit is awaited; pipe events wait with it.
    bool IsWaitingForLobbyExit() const { return m_lobby.IsWaiting(); }
    // Pipe events kept behind the wait.
    size_t DeferredCount() const { return m_deferred.size(); }
    int LobbyPid() const { return m_lobby.Pid(); }
    // As the last lobby request gave it; the installation's own lobby is started instead.
    const std::string& LobbyProgram() const { return m_lobbyProgram; }
    State GetState() const { return m_state; }
    IPC::IChannel* Channel() const { return m_channel; }

    // The installation's own lobby program: "<program folder>Lobby".
    static std::string LobbyProgramPath();

    // How long the install window shows a failed lobby install's text before the program
    // closes (3 s; tests change it). The lobby is started at once all the same.
    void SetFailureShownFor(std::chrono::milliseconds shownFor) { m_failureShownFor = shownFor; }
    // The program closes once the failure text has been shown.
    bool IsShowingFailure() const { return m_failureShown.isActive(); }

  private:
    struct PipeEvent {
        enum Kind { kMessage, kConnected, kError } kind;
        std::string data;
        int value = 0;
    };

    // Runs the event, or keeps it while earlier ones wait.
    void Handle(const PipeEvent& event);
    void Run(const PipeEvent& event);
    void HandleMessage(const char* data, int length);
    void HandleError(int error);
    // Pipe events kept during the wait, in order, until one starts a wait again.
    void ReplayDeferred();

    void OnAddServer(const UpdMsgAddServer& msg);
    void OnUpdateModule(const UpdMsgUpdateModule& msg);
    void OnUpdateLobby(const UpdMsgUpdateLobby& msg);
    // The steps of a lobby request after the wait for the lobby's exit.
    void ContinueUpdateLobby(const UpdMsgUpdateLobby& msg);
    void OnQuit();
    void OnSetWindowPos(const UpdMsgSetWindowPos& msg);
    void OnSetSkin(int skinSet);

    // What the copy's last steps of a lobby install need to know of it.
    struct LobbyInstall {
        int result = 0;
        std::string key;
        std::string version;
        std::string digest;
        std::string tempFolder;
        bool recordVersion = true;  // false when versions.dat holds it already
    };

    // The end of a task told: to the lobby, or the copy's step after its lobby task.
    void AnswerTaskEnd(const TaskFinished& finished);
    void SendModuleResult(const TaskFinished& finished);
    // The copy's steps after its lobby task (download only or install).
    void FinishLobbyDownload(const TaskFinished& finished);
    void FinishLobbyInstall(const LobbyInstall& install);
    // A lobby install that ran to its end and then was killed before its last steps: its list
    // has gone with the temporary folder, and versions.dat holds the digest that the install
    // wrote to version.check.
    bool IsLobbyInstallDone(const UpdMsgUpdateLobby& msg) const;
    bool StartLobby();
    void CloseChannel();
    void CloseProgram();
    template <class Msg>
    bool SendToLobby(const Msg& msg);

    UpdaterApp& m_app;
    IPC::IChannel* m_channel = nullptr;  // owned; released by CloseChannel
    QObject* m_mainDialog = nullptr;     // not owned
    UpgradePanel* m_panel = nullptr;     // not owned
    UpdateTaskManager m_manager;
    std::string m_lobbyProgram;
    ProcessWatch m_lobby;
    State m_state = State::kNotStarted;
    bool m_libraryStarted = false;
    // A lobby install request was taken: from then on a broken pipe does not close the copy.
    bool m_installBegun = false;
    std::deque<PipeEvent> m_deferred;
    std::chrono::milliseconds m_failureShownFor{3000};
    QTimer m_failureShown;  // single shot: CloseProgram after a failed install's text
};
