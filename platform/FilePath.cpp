/*
 * Finds the existing file meant by a path with backslashes or different letter case, where the
 * file system tells case apart. FilePath tries the path as given first, and only then walks it
 * part by part against the folders' contents.
 */
#include "platform/FilePath.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace Platform {

namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::string FilePath(const std::string& path) {
    std::string converted = path;
    std::replace(converted.begin(), converted.end(), '\\', '/');
    std::error_code ec;
    if (converted.empty() || std::filesystem::exists(converted, ec)) return converted;

    namespace fs = std::filesystem;
    fs::path result;
    for (const fs::path& part : fs::path(converted)) {
        fs::path next = result / part;
        // An exact name wins over one that differs in case.
        if (part == "/" || part == "." || part == ".." || fs::exists(next, ec)) {
            result = next;
            continue;
        }
        // A relative path starts with an empty result, so its first part is looked up in the
        // current folder.
        const fs::path folder = result.empty() ? fs::path(".") : result;
        bool found = false;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (SameIgnoringCase(it->path().filename().string(), part.string())) {
                next = result / it->path().filename();
                found = true;
                break;
            }
        }
        // One unmatched part gives back the whole path with only its slashes changed.
        if (!found) return converted;
        result = next;
    }
    return result.string();
}

}  // namespace Platform
