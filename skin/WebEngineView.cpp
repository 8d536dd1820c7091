#include "skin/WebEngineView.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "base/LogThread.h"
#include "platform/Process.h"

namespace {

void LogWarning(const char* text) { Log(text, LOG_WARN); }

// The module's export, or null; looked up once.
MakeWebEngineViewFn ModuleExport() {
    static const MakeWebEngineViewFn make = []() -> MakeWebEngineViewFn {
        // The program's own folder, never the program directory of its data.
        const std::filesystem::path program = Platform::RunningProgramFile();
        // Unknown: a bare name would make the loader search its library folders.
        if (program.empty()) {
            LogFormat(LOG_ERROR, "web view: the program's folder is unknown, no engine");
            return nullptr;
        }
        const std::string path = (program.parent_path() / kWebEngineModuleName).string();
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            LogFormat(LOG_ERROR, "web view: the engine's module %s does not load: %s", path.c_str(),
                      dlerror());
            return nullptr;
        }
        auto* found = reinterpret_cast<MakeWebEngineViewFn>(dlsym(handle, kMakeWebEngineViewName));
        if (found == nullptr) {
            LogFormat(LOG_ERROR, "web view: %s has no %s", path.c_str(), kMakeWebEngineViewName);
        }
        // Loaded for the life of the process: its engine does not unload.
        return found;
    }();
    return make;
}

}  // namespace

bool IsWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

std::unique_ptr<IWebEngineView> MakeWebEngineView(QWidget* parent, bool scrollBars) {
    static const WebEngineHost host{&IsWebAddress, &LogWarning};
    const MakeWebEngineViewFn make = ModuleExport();
    return std::unique_ptr<IWebEngineView>(make != nullptr ? make(&host, parent, scrollBars)
                                                           : nullptr);
}
