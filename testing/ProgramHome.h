// Testing::CProgramHome: a temporary program directory for one test, named by the variable the
// program reads (LOBBY_HOME for the lobby, REFRESHKIT_HOME for the updater). The variable's old
// value comes back and the folder is removed when the fixture ends.
//
// A death test's child runs the test again from the start; it inherits the parent's folder
// through the environment, so that both look at the same files. Only the parent removes it.
// The main thread only (it changes the environment).
#pragma once

#include <optional>
#include <string>

namespace Testing {

class CProgramHome {
  public:
    explicit CProgramHome(const char* variable = "LOBBY_HOME");
    ~CProgramHome();
    CProgramHome(const CProgramHome&) = delete;
    CProgramHome& operator=(const CProgramHome&) = delete;

    // The folder, with a trailing '/'; empty when it could not be made.
    const std::string& Dir() const { return m_dir; }
    // Dir() followed by a relative name.
    std::string operator/(const std::string& name) const { return m_dir + name; }
    // Points the variable somewhere else for the rest of the test (the folder stays ours).
    void Redirect(const std::string& path);

    // The whole content of a file below the folder; "" when it cannot be read.
    std::string Read(const std::string& name) const;
    bool Write(const std::string& name, const std::string& bytes) const;

  private:
    std::string m_variable;
    std::string m_passOn;  // the variable that hands the folder to a death test's child
    std::optional<std::string> m_old;
    std::string m_dir;
    bool m_owner = false;
};

}  // namespace Testing
