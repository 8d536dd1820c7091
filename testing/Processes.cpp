/*
 * Takes a snapshot of the processes by walking the numeric folders of /proc and parsing each stat
 * file; one whose stat cannot be read is left out.
 */
#include "testing/Processes.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace Testing {

std::vector<ProcessEntry> RunningProcesses() {
    std::vector<ProcessEntry> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        // The name in parentheses may hold anything; the fields follow its last ')'.
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
        // The + 2 skips the ')' and the space after it: "7 (a) b) S 1" leaves "S 1", so state is
        // 'S' and parent is 1.
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        ProcessEntry process;
        process.pid = std::stoi(name);
        if (fields >> process.state >> process.parent) found.push_back(process);
    }
    return found;
}

}  // namespace Testing
