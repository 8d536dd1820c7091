/*
 * Resolves the folder from the environment first, then from Linux's /proc/self/exe link, and falls
 * back to the working directory.
 */
#include "base/ProgramDir.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace Base {

std::string ProgramDir() { return ProgramDir("LOBBY_HOME"); }

std::string ProgramDir(const char* homeVariable) {
    const char* home = homeVariable != nullptr ? std::getenv(homeVariable) : nullptr;
    // A variable set to an empty string counts as unset.
    if (home != nullptr && *home != '\0') {
        std::string dir = home;
        if (dir.back() != '/') dir += '/';
        return dir;
    }
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "./";
    std::string dir = exe.parent_path().string();
    // An executable at /app has parent "/", which must not become "//".
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

}  // namespace Base
