// CLobbyApp: the lobby's application object. InitInstance lets only one lobby run per user (a
// second start says "游戏大厅已运行！" and ends without a window), sets the log writer's code
// page, and runs the main window modally inside the crash guard CGuardRun. There is no event
// loop after the main window.
//
// The process-level seams live here too: the plain system message box, and the one exit through
// which the lobby's own quit and restart end the process. Tests replace both.
// User-interface thread (the process's main thread).
#pragma once

#include <functional>
#include <string>

#include "ipc/InstanceLock.h"
#include "util/GuardMain.h"

class CGuardRun : public CGuardMain {
  public:
    CGuardRun(const std::string& dumpFolder, const std::string& subFolder);
    ~CGuardRun() override;
    // The main window, modally; its crash dumps go to dump\LobbyDump once it runs.
    int Run(QApplication* application) override;
};

class CLobbyApp {
  public:
    using SystemBoxFunction = std::function<void(const std::string& text, bool error)>;
    using ExitFunction = std::function<void(int code)>;

    static constexpr char kInstanceName[] = "Velmora乐园大厅";

    // The process's application object.
    static CLobbyApp& Instance();

    // Always false: the application ends when the main window does.
    bool InitInstance();
    int ExitInstance();
    // A restart lets go of the single-instance lock before it starts the next lobby.
    void CloseInstanceLock() { m_instanceLock.Release(); }
    // A restart that could not start the next lobby: this one goes on and holds the lock again.
    bool ReacquireInstanceLock() {
        return m_instanceLock.Acquire(kInstanceName) == CInstanceLock::Result::Acquired;
    }
    bool HoldsInstanceLock() const { return m_instanceLock.IsHeld(); }

    // A plain system message box (modal, OK only; error: with the error icon).
    static void SystemBox(const std::string& text, bool error = false);
    static void SetSystemBox(SystemBoxFunction box);
    // Ends the process at once, without tearing anything down (quit and restart); the log's
    // queued lines are written first.
    static void ExitProcess(int code);
    static void SetExitFunction(ExitFunction exit);
    // Before the application object: how the windows and web views draw, through OpenGL with a
    // GPU (a render node of the kernel's direct rendering), in software without one. It sets
    // them in the process's environment; LobbyMain keeps the environment from before for the
    // programs the lobby starts.
    static void PrepareGraphics();

  private:
    CLobbyApp() = default;

    CInstanceLock m_instanceLock;
};

// The program's entry: makes the application (when none exists yet) and runs the lobby.
int LobbyMain(int argc, char** argv);
