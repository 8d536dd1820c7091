/*
 * Makes or inherits a temporary folder, points an environment variable at it, and puts the
 * variable back on destruction; file names are simply appended to the folder's path.
 */
#include "testing/ProgramHome.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace Testing {

CProgramHome::CProgramHome(const char* variable)
    : m_variable(variable), m_passOn(std::string("TESTING_PROGRAM_HOME_") + variable) {
    if (const char* old = ::getenv(variable)) m_old = old;
    if (const char* inherited = ::getenv(m_passOn.c_str())) {
        // m_owner stays false here, so the destructor leaves a folder made by another fixture in
        // place.
        m_dir = inherited;
    } else {
        std::string pattern = (std::filesystem::temp_directory_path() / "home-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) return;
        m_dir = pattern + "/";
        m_owner = true;
        ::setenv(m_passOn.c_str(), m_dir.c_str(), 1);
    }
    ::setenv(variable, m_dir.c_str(), 1);
}

CProgramHome::~CProgramHome() {
    // The optional tells an unset variable from one set to an empty string: the first is unset
    // again, the second gets its empty value back.
    if (m_old) {
        ::setenv(m_variable.c_str(), m_old->c_str(), 1);
    } else {
        ::unsetenv(m_variable.c_str());
    }
    if (!m_owner) return;
    ::unsetenv(m_passOn.c_str());
    // With an error code, remove_all reports a file system failure here instead of throwing out of
    // the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

void CProgramHome::Redirect(const std::string& path) {
    ::setenv(m_variable.c_str(), path.c_str(), 1);
}

std::string CProgramHome::Read(const std::string& name) const {
    std::ifstream in(m_dir + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool CProgramHome::Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(m_dir + name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace Testing
