// A temporary folder for the files of one fuzz target's runs, kept until the process ends, when
// it is removed with everything in it.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "updater/Core/FilePath.h"

namespace Fuzz {

// The folder, made on first use; name tells the target's folders apart.
inline const std::string& Folder(const char* name) {
    static const std::string* root = [name] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        auto* path = new std::string(pattern);
        std::atexit([] { RemoveDirectoryTree(*root); });
        return path;
    }();
    return *root;
}

}  // namespace Fuzz
