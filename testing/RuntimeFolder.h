// A runtime folder (XDG_RUNTIME_DIR) of the test program's own in the temporary folder, for as
// long as the object lives. Without one the application object makes "runtime-<user>" in the
// temporary folder and leaves it there. Made in main before the application object; a folder
// the caller gives stays (the processes a test starts inherit this one).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace Testing {

class RuntimeFolder {
  public:
    RuntimeFolder() {
        if (std::getenv("XDG_RUNTIME_DIR") != nullptr) return;
        std::error_code ec;
        std::string pattern =
            (std::filesystem::temp_directory_path(ec) / "runtime-XXXXXX").string();
        if (ec || ::mkdtemp(pattern.data()) == nullptr) return;
        m_path = pattern;
        ::setenv("XDG_RUNTIME_DIR", m_path.c_str(), 1);
    }
    ~RuntimeFolder() {
        if (m_path.empty()) return;
        ::unsetenv("XDG_RUNTIME_DIR");
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;

  private:
    std::string m_path;
};

}  // namespace Testing
