// Refreshkit::IRefreshkitListener: what the lobby's main window hears from the updater proxy.
// Both calls come on the user-interface thread, from the proxy's own handling of pipe events; a
// listener may call the proxy again from inside them.
#pragma once

#include <string>
#include <vector>

#include "update/UpdateModuleTask.h"

namespace Refreshkit {

class IRefreshkitListener {
  public:
    virtual ~IRefreshkitListener() = default;
    // Every module of one request has its result: the main module first, then its sub-modules
    // in catalogue order. A request whose updater went away reports its open modules failed
    // (result 1).
    virtual void OnModulesUpdated(const std::vector<UpdateModuleResult>& results) = 0;
    // The lobby package could not be had: the updater's result and text, or result 1 when the
    // updater could not be started or went away.
    virtual void OnLobbyUpdateFailed(int result, const std::string& text) = 0;
};

}  // namespace Refreshkit
