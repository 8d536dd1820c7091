// UpdaterApp: the updater's application object. It reads the command line ("-install"), holds
// the single-instance lock "KWEF.Refreshkit.Mutex" that the updater and its self-upgrade copy
// share, loads the skin set, keeps the flags the lobby link sets, and, when the program runs as
// the copy "Moltwing", deletes the copy's file at the end.
// User-interface thread only.
#pragma once

#include <string>
#include <vector>

#include "ipc/InstanceLock.h"

class UpdaterApp {
  public:
    static constexpr char kLockName[] = "KWEF.Refreshkit.Mutex";
    // The platform's programs carry no suffix here.
    static constexpr char kExeSuffix[] = "";

    // programPath: the running program's file; its name tells the copy.
    explicit UpdaterApp(std::string programPath);
    // The copy deletes its own file (SelfDelete).
    ~UpdaterApp();
    UpdaterApp(const UpdaterApp&) = delete;
    UpdaterApp& operator=(const UpdaterApp&) = delete;

    // What runs before anything else: the crash handler, then the log ("refreshkit.log" emptied)
    // at the level of "Config.ini" [DEBUG] "Level".
    static void StartDiagnostics();
    // What the engine leaves to the user interface: a FATAL line shown in a message box when
    // it is logged on the user-interface thread, and the event pump of long deletions there.
    static void SetUiHooks();

    // The command line (the arguments after the program's name), the single-instance lock and
    // the skin set. False when another updater holds the lock (or it cannot be had): the
    // program ends at once, silently.
    bool InitInstance(const std::vector<std::string>& args);
    // Lets the lock go and empties the skin registry.
    void ExitInstance();

    // The file name of the program is exactly "Moltwing".
    bool IsRunningAsCopy() const { return IsCopyName(m_programPath); }
    const std::string& ProgramPath() const { return m_programPath; }

    // A lobby install runs: set by "-install" and by an install request.
    int LobbyInstall() const { return m_lobbyInstall; }
    void SetLobbyInstall(int on) { m_lobbyInstall = on; }
    // Keys are written lower-cased into the installed-versions file (set by the lobby).
    int LowerCase() const { return m_lowerCase; }
    void SetLowerCase(int on) { m_lowerCase = on; }

    // Lets the single-instance lock go before the copy's last steps, so that the lobby it
    // starts can start an updater again.
    void CloseInstanceLock() { m_lock.Release(); }
    bool HoldsInstanceLock() const { return m_lock.IsHeld(); }

    // Empties the registry, loads the skin set's four atlases from the program folder and sets
    // the list's colours: skin id 2 the second set, any other the first. False when an atlas
    // did not load (the others still are).
    static bool LoadSkinSet(int skinId);
    // The four atlas files of a set, relative to the program folder.
    static std::vector<std::string> SkinSetFiles(int skinId);
    // "UserSet.ini" [SET] "skinid" in the program folder; 0 without one.
    static int ReadSkinId();

    // The first argument is exactly "-install".
    static bool IsInstallSwitch(const std::vector<std::string>& args);
    // The file-name part of the path is exactly "Moltwing" (with the platform's suffix).
    static bool IsCopyName(const std::string& path);
    // Removes the copy's file and then its folder when that is empty; nothing for a path that
    // is not the copy's. True when the file is gone.
    static bool SelfDelete(const std::string& programPath);

  private:
    std::string m_programPath;
    int m_lobbyInstall = 0;
    int m_lowerCase = 0;
    CInstanceLock m_lock;
};
