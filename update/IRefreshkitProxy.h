// Refreshkit::IRefreshkitProxy: the lobby's side of the updater. It owns the server end of the
// pipe to the updater, starts the updater program when a module needs an update, keeps the
// requests that wait for the updater to connect, turns the updater's answers into calls of
// IRefreshkitListener, and runs the lobby's own upgrade through a copy of the updater.
//
// Every call is made on the user-interface thread, which must run an event loop: pipe events
// and the proxy's timers arrive there. No call blocks, except that a finished lobby request
// waits up to 2 s for its last message to be written before the quit function runs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "update/IRefreshkitListener.h"

namespace Refreshkit {

class IRefreshkitProxy {
  public:
    virtual ~IRefreshkitProxy() = default;

    // Makes the hidden dispatch receiver and the pipe's server end, and starts waiting for the
    // updater. 0 when a channel exists already, the pipe library cannot start, or the pipe
    // cannot be opened; else 1. The updater itself is started later, on demand.
    virtual int Start() = 0;
    // Closes the pipe and stops the pipe library. The lobby never calls it.
    virtual void Stop() = 0;
    // Whether the module "games/<name>/<name>.so" is installed; false for a name that is not a
    // single file name.
    virtual bool IsGameInstalled(const std::string& name) = 0;
    // The tag copied into every request (the updater prefers servers of that group).
    virtual void SetRequestTag(uint32_t tag) = 0;
    // The lobby's own upgrade: kind 1 downloads the package, kind 2 installs a downloaded one.
    // Copies the updater to "Moltwing", starts the copy ("-install" for kind 2) and sends it the
    // request once it has connected. While a request is open, a second call only brings the
    // updater's panel to the front. After a kind-2 request has been written (or 5 s without the
    // copy's hello) the quit function runs, unless stay is non-zero; after a kind-1 download the
    // proxy sends the install request and quits the same way. A download that fails (the copy
    // is told to quit), a copy that cannot be made or started, and an updater that goes away
    // are told through OnLobbyUpdateFailed.
    virtual void StartLobbyUpdate(int followUp, const std::string& source, int kind, int stay) = 0;
    // Asks for the module of the key (and the sub-modules it requires): 0 requested, also when
    // it is requested already; 1 the key is not in the catalogue; 2 nothing to update; 4 too
    // many modules pending (at most 3 at a time, queued ones included); 5 the updater program
    // cannot be started (nothing is kept). The end of the request comes as OnModulesUpdated.
    virtual int RequestModuleUpdate(const std::string& displayName, const std::string& key,
                                    int force) = 0;
    // Modules still waiting for their result, queued requests included.
    virtual int GetPendingModuleCount() = 0;
    // Reads the module catalogue from "versioncombine.xml" in the zip; 1 when read, else 0.
    virtual int LoadVersionCombine(const std::string& zipPath) = 0;
    // The installed version and checksum of a module from "config\versions.dat"; false when the
    // module has neither.
    virtual bool GetInstalledVersion(const std::string& key, std::string& version,
                                     std::string& checksum) = 0;
    // Drops every module request (in progress and queued; none is reported any more) and tells
    // the updater to quit.
    virtual void CancelAll(int argument = 0) = 0;
    // Places the updater's panel (SetWindowPos values).
    virtual void ShowUpdaterWindow(int insertAfter, int x, int y, int width, int height,
                                   uint32_t flags) = 0;
    // The main window; not owned. Null stops the reports.
    virtual void SetListener(IRefreshkitListener* listener) = 0;
    // A download server announced to the updater on every connection, in the order added.
    virtual void AddDownloadServer(const std::string& address, int group, int second) = 0;
    // Whether a downloaded lobby package waits for its install ("Update\Config.ini" [VERSION]
    // "Update" not 0).
    virtual bool IsLobbyUpdatePending() = 0;
    // Whether an updater (or its copy) holds the updater's single-instance lock.
    virtual bool IsUpdaterRunning() = 0;
    // Destroys the proxy (stopping it first).
    virtual void Release() = 0;
    // Module keys compare in lower case, also in the installed-versions file, and the updater
    // is told so. Set before the catalogue is loaded.
    virtual void SetLowerCaseKeys(int flag) = 0;
    // Selects the updater's skin set (2 the second, any other the first).
    virtual void SetUpdaterSkin(int skinSet) = 0;

    // What ends the lobby's main window once a lobby upgrade hands over to the updater's copy;
    // supplied by the main window. Nothing by default.
    virtual void SetQuitFunction(std::function<void()> quit) = 0;
};

// A new proxy with nothing registered; the caller keeps it (the lobby for the life of the
// process). Null when it cannot be made.
IRefreshkitProxy* CreateRefreshkitProxy();

}  // namespace Refreshkit
