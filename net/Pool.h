// CPool: the client registry. It owns every protocol client, knows the current authentication,
// lobby and sign-up client and the game client of each room, keeps the authentication requests
// that wait for their link, and is the link pool's ILinkPoolCallback (which does nothing: the
// lobby serves no incoming links).
//
// Threads: clients are entered, replaced and forgotten on the user-interface thread; look-ups
// may come from any thread. Every pointer is read and written under the registry's lock, which
// is never held across a call into a client or a link (ILink::Close may call OnClose inline,
// and OnClose hands its event to the user-interface thread).
#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "base/LinkPool.h"
#include "net/NetTypes.h"
#include "net/ProtocolClient.h"

class CPool : public ILinkPoolCallback {
  public:
    CPool();
    ~CPool() override;
    CPool(const CPool&) = delete;
    CPool& operator=(const CPool&) = delete;

    // The receiver of the clients' window messages (the main window). Before the link pool
    // starts; null drops every event.
    void SetTarget(QObject* target) { m_target.store(target, std::memory_order_release); }
    QObject* Target() const { return m_target.load(std::memory_order_acquire); }
    // config.ini [config] "areaid", sent in the authentication requests.
    void SetAreaId(int areaId) { m_areaId.store(areaId); }
    int AreaId() const { return m_areaId.load(); }

    std::shared_ptr<CAuthClient> GetAuthClient() const;
    std::shared_ptr<CLobbyClient> GetLobbyClient() const;
    std::shared_ptr<CSignUpClient> GetSignUpClient() const;
    std::shared_ptr<CGameClient> GetGameClient(int roomId) const;
    // Appends every game client in room-id order.
    void GetGameClients(std::vector<std::shared_ptr<CGameClient>>& out) const;

    // A new client for a link the connector made (a game client for kinds 3 and 5): the one it
    // replaces is forgotten and its link closed, then the new one takes the link.
    // User-interface thread.
    std::shared_ptr<CProtocolClient> Enter(const ConnectTask& task, ILink* link);

    // The room's client forgotten, its link closed. User-interface thread.
    void CloseGameClient(int roomId);
    // The room's client forgotten; its link is left as it is.
    void DetachGameClient(int roomId);
    // The current client of its kind (and room) is the one named; false for a client already
    // replaced or forgotten.
    bool IsCurrent(int kind, int roomId, uint64_t client) const;
    // Forgets the named client when it is the current one of its kind (authentication, lobby,
    // sign-up); true when it was.
    bool Forget(int kind, uint64_t client);

    // The authentication requests made while no authentication link was up, in order; they
    // outlive the client, so that a new connect can send them. User-interface thread only.
    std::vector<PendingPacket>& PendingAuth() { return m_pendingAuth; }

    // From a client's final OnClose: the registry lets go of it; the caller keeps it alive
    // until it returns. Any thread.
    std::shared_ptr<CProtocolClient> Retire(uint64_t client);
    // Every client dropped (after the link pool has stopped: no callback can follow).
    void Clear();
    // Clients still owned, current or waiting for their final OnClose (tests).
    int ClientCount() const;

    // ILinkPoolCallback, dispatcher thread.
    void OnAccept(ILink* link) override;

  private:
    std::shared_ptr<CProtocolClient> Replace(const std::shared_ptr<CProtocolClient>& client);

    mutable std::mutex m_lock;
    std::shared_ptr<CAuthClient> m_auth;
    std::shared_ptr<CLobbyClient> m_lobby;
    std::shared_ptr<CSignUpClient> m_signUp;
    std::map<int32_t, std::shared_ptr<CGameClient>> m_games;
    // Every client from Enter to its final OnClose.
    std::map<uint64_t, std::shared_ptr<CProtocolClient>> m_owned;
    std::atomic<QObject*> m_target{nullptr};
    std::atomic<int> m_areaId{0};
    std::vector<PendingPacket> m_pendingAuth;
};
