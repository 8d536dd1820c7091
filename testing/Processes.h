// The processes running now, as /proc lists them, for tests and benchmarks that look for the
// children a program started. Any thread.
#pragma once

#include <vector>

namespace Testing {

struct ProcessEntry {
    int pid = 0;
    int parent = 0;
    char state = 0;  // 'Z' for one that ended and was not reaped yet
};

std::vector<ProcessEntry> RunningProcesses();

}  // namespace Testing
