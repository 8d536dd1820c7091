// Testing::ThreadIds, Switches, NewThread, SleepsInAWait: the threads of this process, how often
// each has been switched off its processor (every sleep, wait and pre-emption) and whether one
// sleeps in a wait now, as /proc has them, for checks that a thread with nothing to do stays
// asleep. Linux only.
#pragma once

#include <dirent.h>
#include <sys/syscall.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

namespace Testing {

// The ids of this process's threads now.
inline std::set<long> ThreadIds() {
    std::set<long> ids;
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) return ids;
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] != '.') ids.insert(std::strtol(entry->d_name, nullptr, 10));
    }
    ::closedir(tasks);
    return ids;
}

// The thread's voluntary and involuntary context switches so far; -1 once it has ended.
inline long Switches(long id) {
    std::ifstream status("/proc/self/task/" + std::to_string(id) + "/status");
    if (!status) return -1;
    long total = -1;
    std::string line;
    while (std::getline(status, line)) {
        for (const char* key : {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"}) {
            if (line.rfind(key, 0) != 0) continue;
            total = (total < 0 ? 0 : total) +
                    std::strtol(line.c_str() + std::string(key).size(), nullptr, 10);
        }
    }
    return total;
}

// Whether the thread sleeps in a futex wait now (a condition variable's or a lock's): a thread
// just started may still be on its way to its wait.
inline bool SleepsInAWait(long id) {
    std::ifstream call("/proc/self/task/" + std::to_string(id) + "/syscall");
    long number = -1;
    return static_cast<bool>(call >> number) && number == SYS_futex;
}

// The one thread that runs now and was not among before; 0 when there is none or several.
inline long NewThread(const std::set<long>& before) {
    long found = 0;
    for (long id : ThreadIds()) {
        if (before.count(id) != 0) continue;
        if (found != 0) return 0;
        found = id;
    }
    return found;
}

}  // namespace Testing
