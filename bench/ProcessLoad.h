// What the threads of a process cost while it idles, read from /proc: each thread's processor
// time (from schedstat, in nanoseconds; where the kernel keeps none, user and system time in its
// clock ticks) and its context switches (voluntary and not: each is a wake-up or a preemption),
// taken twice and compared.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace BenchLoad {

struct ThreadLoad {
    std::string name;
    long long cpuNs = 0;
    long long switches = 0;
};

// Every thread of the processes, by "pid/tid"; threads that end between two readings are read
// as far as they came.
using Snapshot = std::map<std::string, ThreadLoad>;

inline bool ReadThread(const std::filesystem::path& task, ThreadLoad& load) {
    std::ifstream stat(task / "stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const size_t open = line.find('(');
    const size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) return false;
    load.name = line.substr(open + 1, close - open - 1);
    // Fields after the name from the third on; utime and stime are the 14th and 15th.
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    long long utime = 0;
    long long stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoll(field);
        if (i == 15) stime = std::stoll(field);
    }
    std::ifstream schedstat(task / "schedstat");
    long long onCpu = 0;
    if (schedstat >> onCpu) {
        load.cpuNs = onCpu;
    } else {
        load.cpuNs = (utime + stime) * 1000000000LL / sysconf(_SC_CLK_TCK);
    }
    std::ifstream status(task / "status");
    load.switches = 0;
    while (std::getline(status, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
            line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
            load.switches += std::stoll(line.substr(line.find(':') + 1));
        }
    }
    return true;
}

inline Snapshot Read(const std::set<int>& pids) {
    Snapshot snapshot;
    for (const int pid : pids) {
        std::error_code ec;
        const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
        for (const auto& entry : std::filesystem::directory_iterator(tasks, ec)) {
            ThreadLoad load;
            if (ReadThread(entry.path(), load)) {
                snapshot[std::to_string(pid) + "/" + entry.path().filename().string()] = load;
            }
        }
    }
    return snapshot;
}

// The threads of one process of a snapshot.
inline Snapshot Of(const Snapshot& snapshot, int pid) {
    Snapshot own;
    const std::string prefix = std::to_string(pid) + "/";
    for (const auto& [id, load] : snapshot) {
        if (id.rfind(prefix, 0) == 0) own.emplace(id, load);
    }
    return own;
}

// The threads of the processes of a snapshot.
inline Snapshot Among(const Snapshot& snapshot, const std::set<int>& pids) {
    Snapshot some;
    for (const auto& [id, load] : snapshot) {
        if (pids.count(std::stoi(id.substr(0, id.find('/')))) != 0) some.emplace(id, load);
    }
    return some;
}

// What the threads cost between two snapshots over seconds: in percent of one core and in
// context switches a second, in all and thread by thread (the busiest first).
struct Load {
    double cpuPercent = 0;
    double switchesPerSecond = 0;
    std::vector<std::pair<std::string, ThreadLoad>> threads;  // the difference of each
};

inline Load Compare(const Snapshot& before, const Snapshot& after, double seconds) {
    Load load;
    long long cpu = 0;
    long long switches = 0;
    for (const auto& [id, now] : after) {
        ThreadLoad diff = now;
        const auto then = before.find(id);
        if (then != before.end()) {
            diff.cpuNs -= then->second.cpuNs;
            diff.switches -= then->second.switches;
        }
        cpu += diff.cpuNs;
        switches += diff.switches;
        if (diff.cpuNs > 0 || diff.switches > 0) load.threads.emplace_back(id, diff);
    }
    std::sort(load.threads.begin(), load.threads.end(), [](const auto& a, const auto& b) {
        return a.second.switches != b.second.switches ? a.second.switches > b.second.switches
                                                      : a.first < b.first;
    });
    load.cpuPercent = seconds > 0 ? 100.0 * static_cast<double>(cpu) / 1e9 / seconds : 0;
    load.switchesPerSecond = seconds > 0 ? static_cast<double>(switches) / seconds : 0;
    return load;
}

// The threads of a comparison, one line each, on standard error.
inline void Print(const char* what, const Load& load, double seconds) {
    std::fprintf(stderr, "%s: %.2f %% of a core, %.1f switches/s\n", what, load.cpuPercent,
                 load.switchesPerSecond);
    for (const auto& [id, thread] : load.threads) {
        std::fprintf(stderr, "  %-16s %-14s %7.2f %% %8.1f/s\n", thread.name.c_str(), id.c_str(),
                     100.0 * static_cast<double>(thread.cpuNs) / 1e9 / seconds,
                     static_cast<double>(thread.switches) / seconds);
    }
}

}  // namespace BenchLoad
