/*
 * Looks things up in function-local maps and fills them on demand. Pictures of both kinds share
 * GetCachedImage and differ only in map and folder; modules are opened with dlopen and have no
 * release function here. Nothing is locked, so all calls must come from one thread.
 */
#include "util/ResourceCache.h"

#include <dlfcn.h>

#include <map>
#include <memory>

#include "base/LogThread.h"
#include "util/Image.h"
#include "util/Path.h"

namespace {

using ImageCache = std::map<int, std::unique_ptr<QImage>>;

ImageCache& HeadImages() {
    static ImageCache cache;
    return cache;
}
ImageCache& PropImages() {
    static ImageCache cache;
    return cache;
}
std::map<std::string, void*>& GameModules() {
    static std::map<std::string, void*> modules;
    return modules;
}
std::map<int, COLORREF>& ChannelColors() {
    static std::map<int, COLORREF> colours;
    return colours;
}

const QImage* GetCachedImage(ImageCache& cache, const char* folder, int id) {
    // A null entry counts as found, which is what keeps a failed load from being tried again.
    if (auto found = cache.find(id); found != cache.end()) return found->second.get();
    std::string path = GetExeDir();
    path += folder;
    path += '\\';
    path += std::to_string(id);
    path += ".png";
    return cache.emplace(id, LoadSkinImage(path)).first->second.get();
}

}  // namespace

const QImage* GetHeadImage(int id) { return GetCachedImage(HeadImages(), "head", id); }

const QImage* GetPropImage(int id) { return GetCachedImage(PropImages(), "prop", id); }

// Clearing also drops the null entries, so pictures that failed before get a new attempt.
void FreeHeadImages() { HeadImages().clear(); }

void FreePropImages() { PropImages().clear(); }

void* GetGameModule(const std::string& name) {
    // The name goes twice into the path of a library whose code will run, so it must not be able
    // to lead to another folder.
    if (!IsSingleName(name)) {
        LogFormat(LOG_ERROR, "GetGameModule refused the module name %s", name.c_str());
        return nullptr;
    }
    auto& modules = GameModules();
    if (auto found = modules.find(name); found != modules.end()) return found->second;
    const std::string path = GetExeDir() + "games/" + name + "/" + name + kModuleSuffix;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // dlerror may return null, which must not reach the %s.
        const char* error = dlerror();
        LogFormat(LOG_ERROR, "GetGameModule %s failed: %s", path.c_str(), error ? error : "");
    }
    // Stored even when null: later requests return null at once, without another dlopen or log
    // line.
    modules.emplace(name, handle);
    return handle;
}

COLORREF GetChannelColor(int channel) {
    const auto& colours = ChannelColors();
    const auto found = colours.find(channel);
    // Uses find rather than operator[], which would add a black or zero entry for an unknown
    // channel.
    return found == colours.end() ? RGB(255, 255, 255) : found->second;
}

void SetChannelColor(int channel, COLORREF colour) { ChannelColors()[channel] = colour; }
