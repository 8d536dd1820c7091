// What a process and the tree of processes it started hold in memory, read from /proc: one
// process's resident set, and a tree's own pages, each physical page that any of its processes
// maps counted once. A page shared with a program outside the tree counts in full, so the figure
// does not move with what else runs (as the proportional set does). The page map names the
// physical pages to root only; elsewhere TreeOwnBytes gives -1.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testing/Processes.h"

namespace BenchMemory {

// VmRSS of a process in bytes; -1 when it cannot be read.
inline long long ResidentBytes(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    }
    return -1;
}

// The process and its descendants, by their parent ids.
inline std::set<int> ProcessTree(int root) {
    std::set<int> tree{root};
    const std::vector<Testing::ProcessEntry> processes = Testing::RunningProcesses();
    for (bool grew = true; grew;) {
        grew = false;
        for (const Testing::ProcessEntry& p : processes) {
            if (tree.count(p.parent) != 0 && tree.insert(p.pid).second) grew = true;
        }
    }
    return tree;
}

// The sum of the tree's proportional sets (each shared page split among all who map it).
inline long long TreePssBytes(const std::set<int>& tree) {
    long long total = 0;
    for (int pid : tree) {
        std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
        std::string line;
        while (std::getline(rollup, line)) {
            if (line.rfind("Pss:", 0) == 0) total += std::stoll(line.substr(4)) * 1024;
        }
    }
    return total;
}

namespace Detail {

struct Range {
    uint64_t start, end;
};

// The mappings of a process that hold resident pages.
inline std::vector<Range> ResidentRanges(int pid) {
    std::vector<Range> ranges;
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    std::string line;
    Range current{0, 0};
    while (std::getline(smaps, line)) {
        unsigned long long start = 0, end = 0;
        if (std::sscanf(line.c_str(), "%llx-%llx ", &start, &end) == 2) {
            current = Range{start, end};
        } else if (line.rfind("Rss:", 0) == 0 && std::stoll(line.substr(4)) > 0) {
            ranges.push_back(current);
        }
    }
    return ranges;
}

}  // namespace Detail

// The bytes of the distinct physical pages the tree's processes map; -1 when the page map hides
// them (not root) or cannot be read.
inline long long TreeOwnBytes(const std::set<int>& tree) {
    constexpr uint64_t kPresent = 1ULL << 63;
    constexpr uint64_t kFrameMask = (1ULL << 55) - 1;
    const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    std::vector<uint64_t> frames;
    std::vector<uint64_t> entries(1 << 16);
    for (int pid : tree) {
        const std::vector<Detail::Range> ranges = Detail::ResidentRanges(pid);
        const int map = open(("/proc/" + std::to_string(pid) + "/pagemap").c_str(), O_RDONLY);
        if (map < 0) {
            // A process that ended meanwhile maps nothing any more.
            if (std::filesystem::exists("/proc/" + std::to_string(pid))) return -1;
            continue;
        }
        for (const Detail::Range& range : ranges) {
            for (uint64_t at = range.start / page; at < range.end / page;) {
                const uint64_t count = std::min<uint64_t>(entries.size(), range.end / page - at);
                const ssize_t got = pread(map, entries.data(), count * sizeof(uint64_t),
                                          static_cast<off_t>(at * sizeof(uint64_t)));
                if (got <= 0) break;
                const size_t read = static_cast<size_t>(got) / sizeof(uint64_t);
                for (size_t i = 0; i < read; ++i) {
                    if ((entries[i] & kPresent) == 0) continue;
                    const uint64_t frame = entries[i] & kFrameMask;
                    if (frame == 0) {
                        close(map);
                        return -1;  // the frames are hidden
                    }
                    frames.push_back(frame);
                }
                at += read;
            }
        }
        close(map);
    }
    std::sort(frames.begin(), frames.end());
    const auto distinct = std::unique(frames.begin(), frames.end()) - frames.begin();
    return static_cast<long long>(distinct) * static_cast<long long>(page);
}

}  // namespace BenchMemory
