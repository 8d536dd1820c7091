// CConfigDownload: brings the lobby's configuration up to date before it connects anywhere. It
// fetches a fresh config.ini from the "downlink" host the local one names, pings the "downlink"
// and "standby" hosts and takes the faster, then fetches the server list, the game list, the
// module catalogue and the shop and task catalogues from it, in that order. The first failure
// stops it; a failed download never replaces the file it was for, and a config.ini that names no
// downlink counts as failed.
//
// Runs on a thread of its own during start-up (any thread: it touches no window); downloads and
// pings block that thread.
#pragma once

#include <string>

#include "util/Download.h"
#include "util/Ping.h"

struct ConfigDownloadOptions {
    DownloadOptions download;
    // The ping's probe socket and clock; the real ones when empty.
    CPing::SocketFactory pingSocket;
    CPing::Clock pingClock;
};

class CConfigDownload {
  public:
    // The files after config.ini, in the order they are fetched: the name asked of the host, and
    // the file in the program directory.
    struct File {
        const char* source;
        const char* target;
    };
    // Each configuration file is a few kilobytes; a larger one fails as a failed download.
    static constexpr long long kMaxFileBytes = 4ll << 20;
    static constexpr File kFiles[] = {
        {"svr.ini", "svr.ini"},
        {"gamelist.lua", "gamelist.lua"},
        {"Update//versioncombine.zip", "versioncombine.zip"},
        {"shop.lua", "shop.lua"},
        {"task.lua", "task.lua"},
    };

    // exeDir: the program directory, with its trailing separator.
    explicit CConfigDownload(std::string exeDir, ConfigDownloadOptions options = {});

    // Every step in order; true when every file arrived. Once.
    bool Run();

    // From the local config.ini, read before anything is fetched.
    int ChatInterval() const { return m_chatInterval; }
    int RefreshCooldownMs() const { return m_refreshCooldownMs; }
    int OpenBigWheel() const { return m_openBigWheel; }
    // The base address the files came from: the local "downlink" until the line is chosen.
    const std::string& ChosenBase() const { return m_base; }
    // The ping averages of the two hosts; 0 until they were pinged.
    int DownlinkMs() const { return m_downlinkMs; }
    int StandbyMs() const { return m_standbyMs; }

    // The host an address names, without its port: what is pinged.
    static std::string PingHostOf(const std::string& url);

  private:
    bool FetchConfigIni();
    void ChooseLine();
    // A host's ping average; a host that cannot be pinged at all counts as one that never
    // answers.
    int PingMs(const std::string& url) const;

    std::string m_exeDir;
    ConfigDownloadOptions m_options;
    int m_chatInterval = 0;
    int m_refreshCooldownMs = 0;
    int m_openBigWheel = 0;
    std::string m_base;
    int m_downlinkMs = 0;
    int m_standbyMs = 0;
};
