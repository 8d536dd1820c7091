/*
 * Turns data paths into filesystem paths and checks, searches and creates them. Most functions
 * first pass their input through ToFsPath, so both separators work, and then ask the filesystem;
 * the two name checks read the text alone. No state is kept between calls, so an answer about the
 * disk holds only for the moment of the call.
 */
#include "util/Path.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "base/ProgramDir.h"
#include "util/StringUtil.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Looks at the first two characters only, so "C:" and "c:name" both count.
bool IsDrive(std::string_view s) {
    return s.size() >= 2 && s[1] == ':' &&
           ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
}

// lstat does not follow a link, so a link counts as existing even when its target is gone.
bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// The path without trailing blanks and one trailing separator, in filesystem form.
std::string Trimmed(std::string_view path) {
    while (!path.empty() && path.back() == ' ') path.remove_suffix(1);
    // A lone separator is kept, since removing it would turn the root into an empty path.
    if (path.size() > 1 && IsSeparator(path.back())) path.remove_suffix(1);
    return ToFsPath(path);
}

}  // namespace

std::string GetExeDir() { return Base::ProgramDir(); }

std::string GetModulePath(std::string_view relative) { return GetExeDir() + ToFsPath(relative); }

std::string GetModuleDir(const void* addressInModule) {
    if (addressInModule == nullptr) return GetExeDir();
    Dl_info info{};
    if (dladdr(addressInModule, &info) == 0 || info.dli_fname == nullptr) return GetExeDir();
    std::error_code ec;
    // Resolves links and relative parts, so the folder is that of the real file. On an error the
    // name from dladdr is used as it is.
    std::filesystem::path file = std::filesystem::weakly_canonical(info.dli_fname, ec);
    if (ec) file = info.dli_fname;
    std::string dir = file.parent_path().string();
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

std::string ToFsPath(std::string_view path) {
    std::string out(path);
    for (char& c : out) {
        if (c == '\\') c = '/';
    }
    return out;
}

std::string JoinPath(std::string_view a, std::string_view b) {
    std::string left = ToFsPath(a);
    std::string right = ToFsPath(b);
    if (left.empty()) return right;
    if (right.empty()) return left;
    while (left.size() > 1 && left.back() == '/') left.pop_back();
    std::size_t skip = 0;
    while (skip < right.size() && right[skip] == '/') ++skip;
    if (left.back() != '/') left += '/';
    return left + right.substr(skip);
}

// A backslash wins wherever it stands: in "a\b/c" the part returned is "a\". The separators are
// not converted.
std::string GetDirPart(std::string_view path) {
    std::size_t pos = path.rfind('\\');
    if (pos == std::string_view::npos) pos = path.rfind('/');
    if (pos == std::string_view::npos) return "";
    return std::string(path.substr(0, pos + 1));
}

// For "Skin/Main.PNG" with skin/main.png on disk, the walk lists "." and finds "skin", then lists
// "skin/" and finds "main.png". If several names differ only in case, the first one readdir
// delivers is taken.
std::string FindFileNoCase(std::string_view path) {
    const std::string fs = ToFsPath(path);
    if (fs.empty() || Exists(fs)) return fs;

    std::string found = fs[0] == '/' ? "/" : "";
    std::size_t pos = fs[0] == '/' ? 1 : 0;
    while (pos <= fs.size()) {
        std::size_t next = fs.find('/', pos);
        if (next == std::string::npos) next = fs.size();
        const std::string_view part(fs.data() + pos, next - pos);
        pos = next + 1;
        if (part.empty() || part == ".") continue;
        std::string candidate = found + std::string(part);
        // An exact name is preferred at each level, so a folder is listed only when that name is
        // missing.
        if (!Exists(candidate) && part != "..") {
            DIR* dir = opendir(found.empty() ? "." : found.c_str());
            if (dir == nullptr) return fs;
            bool matched = false;
            while (const dirent* entry = readdir(dir)) {
                if (EqualNoCaseAscii(entry->d_name, part)) {
                    candidate = found + entry->d_name;
                    matched = true;
                    break;
                }
            }
            closedir(dir);
            // One unmatched level gives up the whole search; the path is returned as it was asked
            // for, not half corrected.
            if (!matched) return fs;
        }
        found = candidate;
        // pos has passed the end after the last component, so a separator is added only between
        // names or where the path ended with one.
        if (pos <= fs.size()) found += '/';
    }
    return found;
}

bool IsSingleName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    if (IsDrive(name)) return false;
    for (char c : name) {
        // A NUL would end the name early in the C calls that take it.
        if (IsSeparator(c) || c == '\0') return false;
    }
    return true;
}

bool IsSafeRelativePath(std::string_view path) {
    if (path.empty() || IsSeparator(path[0]) || IsDrive(path)) return false;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        // Walks the parts between separators: in "a//b" the second part is empty before the end
        // and is refused, while in "a/b/" the empty part lies at the end. A "." part is accepted.
        std::size_t next = pos;
        while (next < path.size() && !IsSeparator(path[next])) ++next;
        const std::string_view part = path.substr(pos, next - pos);
        // A trailing separator names a folder and is allowed.
        if (part.empty() && next < path.size()) return false;
        if (part == "..") return false;
        for (char c : part) {
            if (c == '\0') return false;
        }
        pos = next + 1;
    }
    return true;
}

bool CreateDirectoryTree(std::string_view path) { return MakeFolderPath(Trimmed(path)); }

// Creates "a", "a/b" and "a/b/c" in turn for "a/b/c". Levels already made stay when a later one
// fails.
bool MakeFolderPath(std::string_view path) {
    const std::string fs = ToFsPath(path);
    if (fs.empty()) return false;
    // A leading '/' (or a leading "//" network prefix) is the start and not created.
    std::size_t pos = 0;
    while (pos < fs.size() && fs[pos] == '/') ++pos;
    // A Windows drive prefix ("C:/") stays as the start as well.
    if (IsDrive(std::string_view(fs).substr(pos)) && fs.size() > pos + 2 && fs[pos + 2] == '/') {
        pos += 3;
    }
    while (pos < fs.size()) {
        std::size_t next = fs.find('/', pos);
        if (next == std::string::npos) next = fs.size();
        const std::string level = fs.substr(0, next);
        struct stat st {};
        if (stat(level.c_str(), &st) != 0) {
            // EEXIST is no failure, because another process may create the folder between the stat
            // and the mkdir. The stat at the end confirms that it is a folder.
            if (mkdir(level.c_str(), 0755) != 0 && errno != EEXIST) return false;
        } else if (!S_ISDIR(st.st_mode)) {
            return false;
        }
        pos = next + 1;
    }
    struct stat st {};
    return stat(fs.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Anything of that name counts, a folder included.
bool FileExists(std::string_view path) { return Exists(ToFsPath(path)); }

// stat follows links, so a link to a folder is a folder here.
bool IsDirectory(std::string_view path) {
    const std::string fs = Trimmed(path);
    struct stat st {};
    return !fs.empty() && stat(fs.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
