#include "ipc/PipePath.h"

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/LogThread.h"

namespace IPC {

namespace {

constexpr std::string_view kPipePrefix = "\\\\.\\pipe\\";

// A real folder (not a link) owned by this user that no one else may enter. A folder of ours
// with looser rights is tightened; one of another user is refused.
bool IsPrivateFolder(const std::string& path, bool tighten) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (st.st_uid != ::geteuid()) return false;
    if ((st.st_mode & 077) == 0) return true;
    return tighten && ::chmod(path.c_str(), 0700) == 0;
}

}  // namespace

std::string PipeName(std::string_view name) {
    std::string pipe(kPipePrefix);
    pipe += "quindle.";
    pipe += name;
    return pipe;
}

std::string RuntimeFolder() {
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && xdg[0] == '/') {
        std::string folder(xdg);
        if (IsPrivateFolder(folder, false)) return folder.back() == '/' ? folder : folder + '/';
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = (tmp && tmp[0] == '/') ? tmp : "/tmp";
    if (folder.back() != '/') folder += '/';
    folder += "quindle-" + std::to_string(::geteuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        LogFormat(LOG_ERROR, "IPC::RuntimeFolder cannot create %s: %s", folder.c_str(),
                  std::strerror(errno));
        return "";
    }
    if (!IsPrivateFolder(folder, true)) {
        LogFormat(LOG_ERROR, "IPC::RuntimeFolder %s is not a private folder of this user",
                  folder.c_str());
        return "";
    }
    return folder + '/';
}

std::string SocketPath(std::string_view name) {
    if (name.empty() || name.find('/') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos) {
        return "";
    }
    const std::string folder = RuntimeFolder();
    if (folder.empty()) return "";
    // The pipe's own name, without the "\\.\pipe\" part, is the file name.
    std::string path = folder + PipeName(name).substr(kPipePrefix.size());
    if (path.size() >= sizeof(sockaddr_un{}.sun_path)) return "";
    return path;
}

}  // namespace IPC
