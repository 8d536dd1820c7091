// CLobbyNet: the lobby's side of the network, held by the main window: the link pool, the client
// registry and the connector thread; the connects of the authentication, lobby, sign-up and
// game servers; what a made or failed connect and a link that comes up or goes down mean to the
// lobby. What it shows or asks of the windows goes through INetOwner, so that tests drive it
// without a window.
//
// Threads: every function on the user-interface thread. The clients' events reach it there
// through the main window (WM_LOBBY_LINKSTATE to OnLinkState, WM_LOBBY_CONNECTDONE to
// OnConnectDone); the connector only looks up, connects and posts.
//
// Shutdown: close the send gate (Platform::CloseSendGate) first when a network thread may be
// blocked in a send to the main window, then Stop; the destructor stops what still runs.
#pragma once

#include <QObject>
#include <memory>
#include <string>

#include "base/Dispatcher.h"
#include "base/LinkPool.h"
#include "net/NetOwner.h"
#include "net/NetTypes.h"
#include "platform/HostName.h"

class CConnectSvr;
class CPool;
namespace Utility {
class CRandom;
}

// What tests put in place of the clocks and look-ups.
struct NetOptions {
    int reconnectSeconds = 15;  // between attempts of a lost lobby or sign-up link
    Base::TickSource ticks;     // the link pool's clock; a monotonic one when empty
    int reconnectPollMs = 0;    // how often the reconnect thread looks; the pool's own at 0
    LinkTestHooks linkHooks;    // where a test holds or counts the link pool's threads
    // Host-name look-ups, on the connector thread and off the user-interface thread for the
    // game list; Platform::ResolveIpv4Text if empty.
    Platform::HostResolver resolve;
    Utility::CRandom* random = nullptr;  // the lobby-server draw; the process's generator if null
    // How long a login or a room entry waits for its server's answer before the player is told.
    int answerTimeoutMs = 15000;
};

class CLobbyNet {
  public:
    // target receives the clients' and the connector's messages (the main window); both it and
    // owner outlive this object.
    CLobbyNet(INetOwner& owner, QObject* target, NetOptions options = {});
    ~CLobbyNet();
    CLobbyNet(const CLobbyNet&) = delete;
    CLobbyNet& operator=(const CLobbyNet&) = delete;

    // Once: the registry, the link pool from configIni's [config] "clientcnt", "connectcnt"
    // and "areaid", and the connector. Without a pool (it could not be made or started) the
    // lobby runs on without network, and false; every connect then does nothing.
    bool InitNet(const std::string& configIni);
    // The authentication server's connect from svrIni. May run again, e.g. to retry a login:
    // the requests that wait go out on the new link, or fail at once when svrIni names no
    // server.
    void ConnectAuthSvr(const std::string& svrIni);
    // Closes the authentication link, draws one lobby server and queues its connect.
    void ConnectLobbySvr(const std::string& svrIni);
    void ConnectSignUpSvr(const std::string& svrIni);
    // A room's game server (again: a reconnection of that room).
    void ConnectGameSvr(int roomId, const std::string& ip, int port, bool again = false);

    // A login that had no answer in time: the request still waiting for its link is dropped and
    // the authentication and lobby links are closed from this side, so that no late answer logs
    // in and no loss is told.
    void AbandonLogin();

    void OnConnectDone(const ConnectResult& result);
    void OnLinkState(int kind, const LinkStateInfo& info);
    // The message comes from a client the registry holds.
    bool IsCurrentSource(const NetMsgHeader& header) const;

    // The connector, then the link pool; no event follows. Once; later calls do nothing.
    void Stop();

    bool HasNetwork() const { return m_pool != nullptr; }
    CPool* Registry() const { return m_registry.get(); }
    ILinkPool* LinkPool() const { return m_pool.get(); }

  private:
    // Splits and queues; false when the address is not "host:port".
    bool Queue(int kind, const std::string& adress, int roomId, bool showWait);
    // No authentication link comes: the requests that waited for it are dropped and told.
    void AuthLinkFailed();

    INetOwner& m_owner;
    QObject* const m_target;
    NetOptions m_options;
    bool m_stopped = false;
    // Destroyed in reverse: the connector before the pool, the pool before the clients.
    std::unique_ptr<CPool> m_registry;
    std::unique_ptr<CLinkPool> m_pool;
    std::unique_ptr<CConnectSvr> m_connector;
};
