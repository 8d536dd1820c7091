// DownloadServerList: one task's order of download servers. Servers given by name come first,
// then IPv4 servers of the task's group, then the other IPv4 servers; inside each group a member
// chosen at random leads. Built on the user-interface thread when the task is created, then used
// by that task's worker thread only.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "util/Random.h"

// One server announced by the lobby.
struct DownloadServer {
    std::string name;     // empty for every server the lobby announces
    std::string address;  // base URL as the lobby sent it
    int group = 0;        // the lobby sends 1
    int second = 0;       // not used
};

class DownloadServerList {
  public:
    // random draws the lead of each group (Choose(n) is its index among the n members).
    DownloadServerList(const std::vector<DownloadServer>& servers, int requestTag,
                       Utility::CRandom& random = Utility::CRandom::Global());
    virtual ~DownloadServerList() = default;

    // The next address to try, which becomes current; empty when none is left (current stays).
    std::string NextServer();
    std::string CurrentServer() const { return m_current; }
    const std::vector<std::string>& Order() const { return m_order; }

    // True when no part of the address reads as four dot-joined numbers of 0 to 255.
    static bool LacksIpv4Address(const std::string& address);

  private:
    std::deque<std::string> m_queue;
    std::vector<std::string> m_order;
    std::string m_current;
};
