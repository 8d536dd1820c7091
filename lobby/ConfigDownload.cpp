#include "lobby/ConfigDownload.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>

#include "base/LogThread.h"
#include "util/SkinIni.h"
#include "util/StringUtil.h"

CConfigDownload::CConfigDownload(std::string exeDir, ConfigDownloadOptions options)
    : m_exeDir(std::move(exeDir)), m_options(std::move(options)) {
    m_options.download.maxBytes = kMaxFileBytes;
}

bool CConfigDownload::Run() {
    // What the local configuration says.
    const std::string config = m_exeDir + "config.ini";
    m_chatInterval = IniReadInt("config", "chatspace", config);
    const int64_t cooldown = int64_t{IniReadInt("config", "refreshspace", config)} * 1000;
    m_refreshCooldownMs = static_cast<int>(std::clamp<int64_t>(cooldown, INT_MIN, INT_MAX));
    m_openBigWheel = IniReadInt("config", "openbigwheel", config);
    m_base = IniReadString("config", "downlink", config);
    // One download helper for all the downloads; it ends after the last.
    const CDownloadLease downloads;
    if (!FetchConfigIni()) return false;
    ChooseLine();
    // The first failure ends the downloads.
    for (const File& file : kFiles) {
        if (!DownloadToFile(m_base + file.source, m_exeDir + file.target, m_options.download)) {
            LogFormat(LOG_ERROR, "CLobbyDlg::DownloadConfig %s failed", file.source);
            return false;
        }
    }
    return true;
}

bool CConfigDownload::FetchConfigIni() {
    const std::string temp = m_exeDir + "config_temp.ini";
    std::error_code ec;
    // Without a downlink there is nothing to ask, and no name to look up.
    if (m_base.empty() || !DownloadToFile(m_base + "config.ini", temp, m_options.download)) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    // A file naming no downlink (empty, an error page) would leave every later start without a
    // host to ask: it is no configuration.
    if (IniReadString("config", "downlink", temp).empty()) {
        Log("CLobbyDlg::DownloadConfig config.ini names no downlink", LOG_ERROR);
        std::filesystem::remove(temp, ec);
        return false;
    }
    // One rename: there is never a moment without a config.ini.
    std::filesystem::rename(temp, m_exeDir + "config.ini", ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

void CConfigDownload::ChooseLine() {
    const std::string config = m_exeDir + "config.ini";
    const std::string downlink = IniReadString("config", "downlink", config);
    const std::string standby = IniReadString("config", "standby", config);
    m_downlinkMs = PingMs(downlink);
    m_standbyMs = PingMs(standby);
    // Ties go to the downlink.
    m_base = m_standbyMs < m_downlinkMs ? standby : downlink;
}

int CConfigDownload::PingMs(const std::string& url) const {
    CPing ping(m_options.pingSocket, m_options.pingClock);
    if (!ping.Ping(PingHostOf(url))) return CPing::kTimedOutMs;
    return ping.AverageMs();
}

std::string CConfigDownload::PingHostOf(const std::string& url) {
    std::string host = GetUrlHost(url);
    // "host:port": the port means nothing to an echo request. An IPv6 literal keeps its colons.
    const size_t colon = host.rfind(':');
    if (colon != std::string::npos && host.find(':') == colon) host.erase(colon);
    return host;
}
