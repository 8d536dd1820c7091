// The main window's configuration: the download from the faster configuration host, the
// catalogues and their stores, and the check of the lobby's own version and its update.
#include "base/LogThread.h"
#include "data/IniWriter.h"
#include "lobby/LobbyDlg.h"
#include "lobby/SkinPath.h"
#include "net/LobbyNet.h"
#include "platform/HostName.h"
#include "platform/OffThread.h"
#include "service/BagDlg.h"
#include "service/ShopDlg.h"
#include "service/TaskDlg.h"
#include "update/IRefreshkitProxy.h"
#include "util/MapFind.h"
#include "util/Path.h"
#include "util/SkinIni.h"
#include "util/StringUtil.h"

bool CLobbyDlg::DownloadConfig() {
    const std::string exeDir = GetExeDir();
    CConfigDownload download(exeDir, m_configOptions);
    // Off this thread when there is a host to wait for: the wait window paints while hosts are
    // pinged and files fetched, and the start-up's next step waits for the end all the same.
    const bool hasHost = !IniReadString("config", "downlink", exeDir + "config.ini").empty();
    const bool ok = hasHost
                        ? Platform::RunOffThreadFor<bool>([&download] { return download.Run(); })
                        : download.Run();
    m_chatInterval = download.ChatInterval();
    m_refreshCooldownMs = download.RefreshCooldownMs();
    m_openBigWheel = download.OpenBigWheel();
    m_configBase = download.ChosenBase();
    // The log stays off after a failed download.
    if (!ok) return false;
    StartLog(IniReadInt("config", "loglevel", exeDir + "config.ini"));
    Log("********************Lobby*******************", LOG_INFO);
    return true;
}

bool CLobbyDlg::CheckLobbyUpdate(const std::string& version) {
    if (!m_proxy) return false;
    // A downloaded lobby package waits: the installing copy of the updater takes over, and the
    // proxy ends this window once the copy has its request.
    if (m_proxy->IsLobbyUpdatePending()) m_proxy->StartLobbyUpdate(0, "", 2, 0);
    // Without an installed version, or a game list that was not read (a failed download, a
    // file that did not run or names none), there is nothing to compare: a network failure is
    // no update. Any other text is out of date.
    if (version.empty()) return false;
    std::string installed;
    std::string checksum;
    if (!m_proxy->GetInstalledVersion("Lobby", installed, checksum) || installed.empty()) {
        return false;
    }
    return installed != version;
}

void CLobbyDlg::StartLobbyUpdate() {
    if (!m_proxy) return;
    if (m_skinName == "resource") {
        // No resource package is left pending by the update.
        WriteIniEntries(GetExeDir() + "set.lock", {{"lobby", "temppath", m_skinName + "\\"},
                                                   {"lobby", "respath", kDefaultResPath}});
    }
    m_proxy->StartLobbyUpdate(0, m_lobbyVersion, 1, 0);
}

std::string CLobbyDlg::ResolveHost(const std::string& host) {
    return Platform::ResolveIpv4Text(host);
}

Platform::HostResolver CLobbyDlg::HostResolverInUse() const {
    if (m_netOptions && m_netOptions->resolve) return m_netOptions->resolve;
    return &CLobbyDlg::ResolveHost;
}

// ---- the catalogues ----

void CLobbyDlg::InitGameList() {
    const Platform::HostResolver resolve = HostResolverInUse();
    const auto lookup = [&resolve](const std::vector<std::string>& hosts) {
        std::vector<std::string> dotted = hosts;
        std::vector<size_t> names;
        for (size_t i = 0; i < hosts.size(); ++i) {
            if (!hosts[i].empty() && !Platform::IsIpv4Text(hosts[i])) names.push_back(i);
        }
        // Names off this thread: the wait window paints and the timers run while the name
        // server answers, and the start-up's next step waits for the answers all the same.
        if (!names.empty()) {
            Platform::RunOffThread([&] {
                for (size_t i : names) dotted[i] = resolve(hosts[i]);
            });
        }
        return dotted;
    };
    const GameListResult list =
        ReadGameList(GetExeDir() + "gamelist.lua", m_skinFolder, m_roomStore, lookup);
    if (!list.ran) return;
    m_lobbyVersion = list.version;
    SkinTextItem& title = m_texts[kTitleText];
    FormatString(title.text, "%s %s", std::string(title.text).c_str(), list.version.c_str());
    RedrawText(kTitleText);
}

void CLobbyDlg::InitPropList() {
    ReadPropList(GetExeDir() + "prop/config.lua", m_props);
    // The bag, also without a catalogue; it keeps the counts the item checks read.
    m_bagDlg = std::make_unique<CBagDlg>(this);
    m_bagDlg->SetOwner(this);
    m_bagDlg->SetShopOwner(this);
    m_bagDlg->hide();
    m_bagDlg->BuildControls(m_skinFolder + "bag\\");
    SetBagCountSource([this](int itemId) -> std::optional<int> {
        if (m_bagDlg == nullptr) return std::nullopt;
        return m_bagDlg->GetPropCount(itemId);
    });
}

void CLobbyDlg::InitShopList() {
    m_shopDlg = std::make_unique<CShopDlg>(this);
    m_shopDlg->SetOwner(this);
    m_shopDlg->SetShopOwner(this);
    m_shopDlg->hide();
    m_shopDlg->BuildControls(m_skinFolder + "shop\\");
    // A file that did not run leaves the list empty: every category shows "1/1".
    if (!ReadShopList(GetExeDir() + "shop.lua", m_goodsList, m_goods)) m_goodsList.clear();
    m_shopDlg->SetGoods(m_goodsList);
}

void CLobbyDlg::InitTaskList() {
    // The task window first; its task list gets the definitions.
    CreateTaskDlg();
    ReadTaskList(GetExeDir() + "task.lua", m_taskDefs);
    if (m_taskDlg != nullptr && m_taskDlg->TaskList() != nullptr)
        m_taskDlg->TaskList()->SetTaskInfos(m_taskDefs);
}

// ---- the stores ----

bool CLobbyDlg::AddRoomInfo(int roomId, const RoomInfo& room) {
    return m_roomStore.AddRoomInfo(roomId, room);
}

bool CLobbyDlg::UpdateRoomInfo(int roomId, const RoomInfo& room) {
    // The room's game window hands the new record to its module.
    return Rooms().UpdateRoomInfo(roomId, room);
}

RoomInfo CLobbyDlg::GetRoomInfo(int roomId) const { return m_roomStore.GetRoomInfo(roomId); }

GameClassInfo CLobbyDlg::GetGameClassInfo(int classId) const {
    return m_roomStore.GetGameClassInfo(classId);
}

std::vector<int32_t> CLobbyDlg::GetRoomList(int classId) const {
    return m_roomStore.GetRoomList(classId);
}

void CLobbyDlg::AddMatchId(int itemId, int matchId) { m_roomStore.AddMatchId(itemId, matchId); }

void CLobbyDlg::RemoveMatchId(int itemId, int matchId) {
    m_roomStore.RemoveMatchId(itemId, matchId);
}

std::vector<int32_t> CLobbyDlg::GetMatchList(int itemId) const {
    return m_roomStore.GetMatchList(itemId);
}

PropInfo CLobbyDlg::GetPropInfo(int itemId) const { return FindOrDefault(m_props, itemId); }

GoodsInfo CLobbyDlg::GetGoodsInfo(int goodsId) const { return FindOrDefault(m_goods, goodsId); }
