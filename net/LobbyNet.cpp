/*
 * Turns the lobby's connect requests into connector tasks and the posted outcomes into registry
 * changes and calls on the owner. A request goes through Queue to the connector thread; its result
 * comes back to OnConnectDone, which enters the link in the registry or reports the failure, and
 * later ups and downs of that link reach OnLinkState. InitNet has to come first: until it has made
 * a connector, no connect is queued. Authentication requests made before their link is up wait in
 * the registry's pending list, which is flushed, failed or abandoned here.
 */
#include "net/LobbyNet.h"

#include <algorithm>

#include "base/LogThread.h"
#include "net/ConnectSvr.h"
#include "net/Pool.h"
#include "net/ServerAddress.h"
#include "protocol/MsgIds.h"
#include "util/Random.h"
#include "util/SkinIni.h"

namespace {
constexpr const char kNetworkText[] = "请检测网络是否异常！";
constexpr const char kLoadingText[] = "正在加载数据";
}  // namespace

CLobbyNet::CLobbyNet(INetOwner& owner, QObject* target, NetOptions options)
    : m_owner(owner), m_target(target), m_options(std::move(options)) {}

CLobbyNet::~CLobbyNet() { Stop(); }

bool CLobbyNet::InitNet(const std::string& configIni) {
    // The registry marks that InitNet has run, also when it failed: a second call repeats the
    // first outcome and does not try again.
    if (m_registry) return m_pool != nullptr;
    const int clientCount = IniReadInt("config", "clientcnt", configIni);
    const int connectCount = IniReadInt("config", "connectcnt", configIni);
    m_registry = std::make_unique<CPool>();
    m_registry->SetTarget(m_target);
    m_registry->SetAreaId(IniReadInt("config", "areaid", configIni));

    // Held locally until it has started, so that a failure leaves m_pool and m_connector null,
    // which is how the other functions recognise a lobby without network.
    auto pool = std::make_unique<CLinkPool>();
    if (!CreateLinkPool(pool.get())) {
        Log("CLobbyDlg::InitNet 创建失败", LOG_ERROR);
        return false;
    }
    // Clock, poll period, hooks and callback are all handed over before Start, so that they are in
    // place when the pool begins to work.
    if (m_options.ticks) pool->SetTickSource(m_options.ticks);
    if (m_options.reconnectPollMs > 0) pool->SetReconnectPoll(m_options.reconnectPollMs);
    pool->SetTestHooks(m_options.linkHooks);
    pool->SetCallback(m_registry.get(), m_options.reconnectSeconds);
    // The lobby serves no incoming links, whatever "port" says: no listening socket.
    if (!pool->Start(0, clientCount, connectCount)) {
        Log("CLobbyDlg::InitNet 启动失败", LOG_ERROR);
        return false;
    }
    m_pool = std::move(pool);
    m_connector = std::make_unique<CConnectSvr>(m_pool.get(), m_target, m_options.resolve);
    m_connector->Start();
    return true;
}

bool CLobbyNet::Queue(int kind, const std::string& adress, int roomId, bool showWait) {
    ServerAddress address;
    // False also without a connector or after Stop, not just for a malformed address;
    // ConnectAuthSvr tells these cases apart itself.
    if (!SplitServerAddress(adress, address) || !m_connector || m_stopped) return false;
    if (showWait) m_owner.ShowWait(kLoadingText);
    // The connector looks the host up: a slow name server holds up its thread, not this one.
    m_connector->AddConnect(kind, address.host, address.port, roomId);
    return true;
}

void CLobbyNet::ConnectAuthSvr(const std::string& svrIni) {
    // After a failed InitNet there is a registry but no connector: Queue returns false, and a
    // waiting login is failed below instead of being left without an answer.
    if (Queue(kAuthClient, IniReadString("authsvr", "adress", svrIni), 0, false) || m_stopped ||
        !m_registry) {
        return;
    }
    // No server to connect to: a request that waits for the link fails now, as when its
    // connect fails. The connect of the start-up has nobody to tell.
    if (!m_registry->PendingAuth().empty()) AuthLinkFailed();
}

void CLobbyNet::AuthLinkFailed() {
    std::vector<PendingPacket>& pending = m_registry->PendingAuth();
    // Looked up before the clear, which empties the list it depends on. With a sign-up and a login
    // both waiting, the login decides what is told.
    const bool login = std::any_of(pending.begin(), pending.end(),
                                   [](const auto& p) { return p.msgId == MSGAUTHLOGIN; });
    pending.clear();
    // A login waited for the link: it is the login that failed, not the start-up. A sign-up
    // alone is told as any failed connect.
    if (login) {
        m_owner.OnAuthLoginUnreachable();
        return;
    }
    m_owner.HideWait();
    m_owner.ShowNetNotice(1, kNetworkText);
}

void CLobbyNet::ConnectLobbySvr(const std::string& svrIni) {
    if (!m_registry) return;
    // The authentication link is given up once the lobby login starts.
    if (std::shared_ptr<CAuthClient> auth = m_registry->GetAuthClient()) auth->Close();
    std::string adress;
    // A generator from the options makes the draw repeatable; otherwise the process-wide one is
    // used.
    Utility::CRandom& random =
        m_options.random != nullptr ? *m_options.random : Utility::CRandom::Global();
    if (!PickLobbyAddress(svrIni, random, adress)) {
        // No lobby server to draw from: the login cannot go on.
        LogFormat(LOG_ERROR, "CLobbyDlg::ConnectLobbySvr lobbynum = %d",
                  IniReadInt("lobbysvr", "lobbynum", svrIni));
        m_owner.HideWait();
        m_owner.ShowNetNotice(1, kNetworkText);
        m_owner.ResetLoginButton();
        return;
    }
    Queue(kLobbyClient, adress, 0, true);
}

void CLobbyNet::ConnectSignUpSvr(const std::string& svrIni) {
    Queue(kSignUpClient, IniReadString("signupsvr", "adress", svrIni), 0, false);
}

void CLobbyNet::ConnectGameSvr(int roomId, const std::string& ip, int port, bool again) {
    LogFormat(LOG_INFO, "CLobbyDlg::ConnectGameSvr roomid = %d, ip = %s, port = %d", roomId,
              ip.c_str(), port);
    if (!m_connector) return;
    m_owner.ShowWait(kLoadingText);
    // The catalogue has resolved the address already.
    m_connector->AddConnect(again ? kGameReconnect : kGameClient, ip, port, roomId);
}

void CLobbyNet::AbandonLogin() {
    if (!m_registry) return;
    // The waiting requests go first, so that an authentication link that still comes up finds
    // nothing to send.
    m_registry->PendingAuth().clear();
    if (std::shared_ptr<CAuthClient> auth = m_registry->GetAuthClient()) auth->Close();
    if (std::shared_ptr<CLobbyClient> lobby = m_registry->GetLobbyClient()) lobby->Close();
}

void CLobbyNet::OnConnectDone(const ConnectResult& result) {
    ILink* link = result.link;
    // A result posted before Stop can still be delivered after it. Its link is closed here, since
    // no client will be made for it.
    if (m_stopped || !m_registry) {
        if (link != nullptr) link->Close();
        return;
    }
    const int kind = result.task.kind;
    if (link == nullptr) {
        if (kind == kAuthClient) {
            AuthLinkFailed();
            return;
        }
        m_owner.HideWait();
        m_owner.ShowNetNotice(1, kNetworkText);
        if (kind == kLobbyClient) m_owner.ResetLoginButton();
        // Only a first entry reports its room as failed. A failed kGameReconnect gets the notice
        // alone.
        if (kind == kGameClient) m_owner.OnGameConnectFailed(result.task.roomId);
        return;
    }
    m_registry->Enter(result.task, link);
}

void CLobbyNet::OnLinkState(int kind, const LinkStateInfo& info) {
    if (!m_registry) return;
    // States arrive as posted messages, so one may come after its client was replaced. Without
    // this test the old client's loss would be told to the player, or make the lobby leave a room
    // that a newer client serves.
    if (!m_registry->IsCurrent(kind, info.roomId, info.client)) {
        LogFormat(LOG_DEBUG, "CLobbyDlg::OnLinkState kind = %d, state = %d of a released client",
                  kind, info.state);
        return;
    }
    // State 1 is a link that came up. For authentication it releases the waiting requests, and the
    // owner is not told; for the other kinds the owner decides what to send.
    if (info.state == 1) {
        if (kind == kAuthClient) {
            if (std::shared_ptr<CAuthClient> auth = m_registry->GetAuthClient()) {
                auth->FlushPending(m_registry->PendingAuth());
            }
        } else {
            m_owner.OnServerLinkUp(kind, info.roomId);
        }
        return;
    }
    // A loss with reconnect set keeps the client registered, because its link is to be made again.
    // Only a final loss, state 0 without reconnect, goes on to the clean-up.
    if (info.state != 0 || info.reconnect) return;
    switch (kind) {
        case kAuthClient:
            Log("CPool::CloseAuthClient", LOG_DEBUG);
            m_registry->Forget(kAuthClient, info.client);
            break;
        case kLobbyClient:
            // With active set, as for a link closed from this side, the clean-up runs without a
            // notice.
            if (!info.active) m_owner.ShowNetNotice(0, "失去连接，请检测您的网络");
            Log("CPool::CloseLobbyClient", LOG_DEBUG);
            m_registry->Forget(kLobbyClient, info.client);
            break;
        case kGameClient:
            if (!info.active) {
                m_owner.ShowNetNotice(0, m_owner.IsMatchRoom(info.roomId)
                                             ? "与比赛服务失去连接,\n请检测您的网络！"
                                             : "与游戏服务失去连接,\n请检测您的网络！");
            }
            // The client is detached before the owner leaves the room, and the notice above comes
            // earlier still, as its text depends on asking about that room.
            m_registry->DetachGameClient(info.roomId);
            m_owner.LeaveRoom(info.roomId);
            break;
        case kSignUpClient:
            if (!info.active) m_owner.ShowNetNotice(0, "与报名服务失去连接\n请检测您的网络！");
            Log("CPool::CloseSignUpClient", LOG_DEBUG);
            m_registry->Forget(kSignUpClient, info.client);
            break;
        default:
            break;
    }
}

bool CLobbyNet::IsCurrentSource(const NetMsgHeader& header) const {
    return m_registry && m_registry->IsCurrent(header.kind, header.roomId, header.client);
}

void CLobbyNet::Stop() {
    if (m_stopped) return;
    // Set before anything is stopped, so that Queue refuses new tasks and OnConnectDone closes
    // late links. The pool and registry objects stay until destruction, so HasNetwork still
    // answers true after a Stop.
    m_stopped = true;
    // The connector first gives up what it has queued; the pool's stop cuts its connect short.
    if (m_connector) m_connector->RequestStop();
    if (m_pool) m_pool->Stop();
    if (m_connector) m_connector->StopAndWait();
}
