// A temporary program directory for a test: LOBBY_HOME points at it while the object lives. A
// death test's child runs the test again from its start, so the folder is handed down to it in
// the environment and the child uses the same one.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace LobbyTest {

class ProgramDir {
  public:
    ProgramDir() {
        if (const char* inherited = std::getenv(kVariable)) {
            m_path = inherited;
        } else {
            char pattern[] = "/tmp/lobby_test_XXXXXX";
            m_path = mkdtemp(pattern);
            setenv(kVariable, m_path.c_str(), 1);
            m_owner = true;
        }
        m_path += '/';
        Save("LOBBY_HOME", m_home, m_hadHome);
        Save("XDG_RUNTIME_DIR", m_runtime, m_hadRuntime);
        setenv("LOBBY_HOME", m_path.c_str(), 1);
        // The single-instance lock lives in the runtime folder: one of the test's own.
        const std::string runtime = m_path + "run";
        mkdir(runtime.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    ~ProgramDir() {
        Restore("LOBBY_HOME", m_home, m_hadHome);
        Restore("XDG_RUNTIME_DIR", m_runtime, m_hadRuntime);
        if (!m_owner) return;
        unsetenv(kVariable);
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    ProgramDir(const ProgramDir&) = delete;
    ProgramDir& operator=(const ProgramDir&) = delete;

    // With a trailing '/'.
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& relative) const { return m_path + relative; }
    std::string RuntimeFolder() const { return m_path + "run/"; }

    void Write(const std::string& relative, const std::string& bytes) const {
        const std::filesystem::path path(File(relative));
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    std::string Read(const std::string& relative) const {
        std::ifstream in(File(relative), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool Exists(const std::string& relative) const {
        return std::filesystem::exists(File(relative));
    }
    // Copies the build's generated default skin (resource/) into this directory, unless it is
    // there already (a death test's child finds its parent's).
    bool CopyDefaultSkin() const {
        const char* build = std::getenv("LOBBY_BINARY_DIR");
        if (build == nullptr) return false;
        if (Exists("resource")) return true;
        std::error_code ec;
        std::filesystem::copy(std::string(build) + "/resource", File("resource"),
                              std::filesystem::copy_options::recursive, ec);
        return !ec;
    }

  private:
    static void Save(const char* name, std::string& value, bool& had) {
        const char* old = std::getenv(name);
        had = old != nullptr;
        value = had ? old : "";
    }
    static void Restore(const char* name, const std::string& value, bool had) {
        if (had) {
            setenv(name, value.c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

    static constexpr const char* kVariable = "LOBBY_TEST_PROGRAM_DIR";
    std::string m_path;
    std::string m_home, m_runtime;
    bool m_hadHome = false, m_hadRuntime = false;
    bool m_owner = false;
};

}  // namespace LobbyTest
