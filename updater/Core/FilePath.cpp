/*
 * Gives the updater its path splitting, size query and folder removal, accepting data paths with
 * backslashes and converting them with ToFsPath before a system call. DeleteFolderContents and
 * RemoveDirectoryTree work as a pair: the second empties a folder through the first and then
 * removes the folder itself. Neither enters a linked folder; both take an optional cancel flag and
 * can run the message pump stored in g_pump at each entry, so that a long deletion lets events
 * through.
 */
#include "updater/Core/FilePath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/ProgramDir.h"
#include "platform/StepGate.h"

namespace fs = std::filesystem;

namespace {

bool Cancelled(const std::atomic<bool>* cancel) {
    return cancel != nullptr && cancel->load(std::memory_order_acquire);
}

std::atomic<void (*)()> g_pump{nullptr};

}  // namespace

std::string GetModuleFolder(const void* address) {
    if (address == nullptr) return Base::ProgramDir("REFRESHKIT_HOME");
    return GetModuleDir(address);
}

std::string MakeProgramPath(const std::string& relative) { return GetModuleFolder() + relative; }

std::string GetFolderPart(const std::string& path) { return GetDirPart(path); }

std::string GetFileNamePart(const std::string& path) {
    // The backslash is sought first: "a/b\c.txt" gives "c.txt", while "a\b/c.txt" gives "b/c.txt".
    size_t cut = path.rfind('\\');
    if (cut == std::string::npos) cut = path.rfind('/');
    if (cut == std::string::npos) return path;
    return path.substr(cut + 1);
}

std::string ToForwardSlashes(const std::string& path) { return ToFsPath(path); }

std::string ToBackslashes(const std::string& path) {
    std::string out = path;
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

void TrimTrailingBackslash(std::string& path) {
    while (!path.empty() && std::isspace(static_cast<unsigned char>(path.back()))) path.pop_back();
    if (!path.empty() && path.back() == '\\') path.pop_back();
}

double GetFileSize64(const std::string& path) {
    const int fd = ::open(ToFsPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st {};
    // Asked of the open descriptor, so type and size belong to the very file that was opened.
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return ok ? static_cast<double>(st.st_size) : 0;
}

bool FolderExists(const std::string& path) {
    std::string copy = path;
    TrimTrailingBackslash(copy);
    std::error_code ec;
    return !copy.empty() && fs::is_directory(ToFsPath(copy), ec);
}

bool CreateDirectoryPath(const std::string& path) {
    // Every missing level, below the current folder for a relative path.
    return CreateDirectoryTree(path);
}

bool DeleteFolderContents(const std::string& folder, const std::atomic<bool>* cancel, bool pump) {
    const fs::path native = ToFsPath(folder);
    std::error_code ec;
    // symlink_status does not follow links, so a link to a folder is refused here.
    if (!fs::is_directory(fs::symlink_status(native, ec))) return false;
    if (Cancelled(cancel)) return false;
    fs::directory_iterator it(native, ec);
    if (ec) return false;
    bool allEmptied = true;
    // On an error increment makes the iterator equal to end, so the loop stops and the test of ec
    // after it tells a failed listing from a finished one.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (pump) PumpMessages();
        const fs::path entry = it->path();
        const fs::file_status status = fs::symlink_status(entry, ec);
        if (ec) return false;
        if (fs::is_directory(status)) {
            // A sub-folder that cannot be emptied stays; the listing goes on, but the folder is
            // not reported as emptied.
            if (!DeleteFolderContents(entry.string(), cancel, pump)) {
                allEmptied = false;
            } else if (::rmdir(entry.c_str()) != 0) {
                return false;
            }
        } else if (::unlink(entry.c_str()) != 0) {
            return false;
        }
        // Also polled after the last entry: a cancel at that point returns false, and
        // RemoveDirectoryTree then leaves the emptied folder in place.
        if (Cancelled(cancel)) return false;
    }
    return !ec && allEmptied;
}

bool RemoveDirectoryTree(const std::string& path, const std::atomic<bool>* cancel, bool pump) {
    const fs::path native = ToFsPath(path);
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(native, ec);
    // A link to a folder goes as a link (its target is never entered); a link to anything
    // else is not a folder and stays.
    if (fs::is_symlink(status)) {
        return !fs::is_directory(fs::status(native, ec)) || ::unlink(native.c_str()) == 0;
    }
    // A missing path or a plain file counts as success and is left as it is.
    if (!fs::is_directory(status)) return true;
    if (!DeleteFolderContents(native.string(), cancel, pump)) return false;
    if (::rmdir(native.c_str()) != 0) return false;
    Platform::PassStep("remove", native.string());
    return true;
}

void SetMessagePump(void (*pump)()) { g_pump.store(pump); }

void PumpMessages() {
    // The pointer is loaded once, so a pump cleared by another thread between test and call cannot
    // lead to a null call.
    if (void (*pump)() = g_pump.load()) pump();
}
