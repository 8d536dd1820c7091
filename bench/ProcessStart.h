// The time since this process started, as the kernel counts it, for start-up figures that begin
// before the program's first line runs.
#pragma once

#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace BenchClock {

// Seconds since this process started (the kernel's start time, in clock ticks since boot).
inline double SecondsSinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string line;
    std::getline(stat, line);
    // The fields after the command's closing parenthesis; the start time is field 22.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    timespec boot{};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    const double since = static_cast<double>(boot.tv_sec) + static_cast<double>(boot.tv_nsec) / 1e9;
    return since - std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace BenchClock
