/*
 * Keeps two views of the protocol clients under one mutex: the slots of the current clients, and
 * m_owned, which holds each client by id until Retire or Clear. Enter creates a client, puts it in
 * both, closes the one it displaced and attaches the link last. Replacing, closing, detaching or
 * forgetting empties or refills a slot only; the displaced client lives on in m_owned so that its
 * last link event still finds it. Client calls and the release of last references are kept outside
 * the mutex, because a client that closes may call back into Retire, which locks it again.
 */
#include "net/Pool.h"

#include <utility>

#include "base/LogThread.h"

CPool::CPool() = default;

CPool::~CPool() { Clear(); }

// Returns a counted copy made under the lock, so the caller's client stays alive even if it is
// replaced right after; it may then no longer be the current one. Null when there is none.
std::shared_ptr<CAuthClient> CPool::GetAuthClient() const {
    std::lock_guard lock(m_lock);
    return m_auth;
}

std::shared_ptr<CLobbyClient> CPool::GetLobbyClient() const {
    std::lock_guard lock(m_lock);
    return m_lobby;
}

std::shared_ptr<CSignUpClient> CPool::GetSignUpClient() const {
    std::lock_guard lock(m_lock);
    return m_signUp;
}

std::shared_ptr<CGameClient> CPool::GetGameClient(int roomId) const {
    std::lock_guard lock(m_lock);
    // find rather than operator[], which would insert an empty slot for an unknown room.
    const auto it = m_games.find(roomId);
    return it != m_games.end() ? it->second : nullptr;
}

// out is not cleared first. Because the pointers are copied, the caller can call the clients after
// the lock is released.
void CPool::GetGameClients(std::vector<std::shared_ptr<CGameClient>>& out) const {
    std::lock_guard lock(m_lock);
    for (const auto& [roomId, client] : m_games) {
        if (client) out.push_back(client);
    }
}

// Makes client the current one and returns the one it displaced, or null. The caller closes that
// one, after the lock here is gone. The casts rely on Kind() matching the real class, which Enter
// ensures.
std::shared_ptr<CProtocolClient> CPool::Replace(const std::shared_ptr<CProtocolClient>& client) {
    std::lock_guard lock(m_lock);
    m_owned[client->Id()] = client;
    std::shared_ptr<CProtocolClient> old;
    switch (client->Kind()) {
        case kAuthClient:
            old = std::exchange(m_auth, std::static_pointer_cast<CAuthClient>(client));
            break;
        case kLobbyClient:
            old = std::exchange(m_lobby, std::static_pointer_cast<CLobbyClient>(client));
            break;
        case kSignUpClient:
            old = std::exchange(m_signUp, std::static_pointer_cast<CSignUpClient>(client));
            break;
        default:
            // operator[] creates the slot for a room seen for the first time, so old is null then.
            old = std::exchange(m_games[client->RoomId()],
                                std::static_pointer_cast<CGameClient>(client));
            break;
    }
    return old;
}

// link must not be null, since Attach calls it. For an unknown kind the result is null and the
// link is left untouched.
std::shared_ptr<CProtocolClient> CPool::Enter(const ConnectTask& task, ILink* link) {
    std::shared_ptr<CProtocolClient> client;
    switch (task.kind) {
        case kAuthClient:
            client = std::make_shared<CAuthClient>(this);
            break;
        case kLobbyClient:
            client = std::make_shared<CLobbyClient>(this);
            break;
        case kSignUpClient:
            client = std::make_shared<CSignUpClient>(this);
            break;
        case kGameClient:
        case kGameReconnect:
            client = std::make_shared<CGameClient>(task.roomId, this);
            break;
        default:
            return nullptr;
    }
    // The old client is no longer current, so what its close reports is ignored.
    if (std::shared_ptr<CProtocolClient> old = Replace(client)) old->Close();
    // Last, because a link that has already ended calls OnClose inside Attach; the client must be
    // registered by then for IsCurrent to recognise it and Retire to find it.
    client->Attach(link);
    return client;
}

void CPool::CloseGameClient(int roomId) {
    LogFormat(LOG_DEBUG, "CPool::CloseGameClient roomid = %d", roomId);
    std::shared_ptr<CGameClient> client;
    {
        // The block ends the lock before Close: closing can lead to Retire on this same thread,
        // and std::mutex cannot be locked twice by one thread.
        std::lock_guard lock(m_lock);
        const auto it = m_games.find(roomId);
        if (it == m_games.end()) return;
        client = std::move(it->second);
        m_games.erase(it);
    }
    if (client) client->Close();
}

// Only the slot goes. m_owned still holds the client, so callbacks from its open link reach a live
// object until the final OnClose.
void CPool::DetachGameClient(int roomId) {
    LogFormat(LOG_DEBUG, "CPool::CloseGameClient roomid = %d", roomId);
    std::lock_guard lock(m_lock);
    m_games.erase(roomId);
}

// Compares ids, not just slots: if client 12 of room 7 was replaced by 15, asking for 12 gives
// false. roomId matters only for kGameClient; kGameReconnect is never a client's kind and gives
// false.
bool CPool::IsCurrent(int kind, int roomId, uint64_t client) const {
    std::lock_guard lock(m_lock);
    const CProtocolClient* current = nullptr;
    switch (kind) {
        case kAuthClient:
            current = m_auth.get();
            break;
        case kLobbyClient:
            current = m_lobby.get();
            break;
        case kSignUpClient:
            current = m_signUp.get();
            break;
        case kGameClient: {
            const auto it = m_games.find(roomId);
            if (it != m_games.end()) current = it->second.get();
            break;
        }
        default:
            break;
    }
    return current != nullptr && current->Id() == client;
}

bool CPool::Forget(int kind, uint64_t client) {
    // Declared before the lock on purpose: locals are destroyed in reverse order, so the mutex is
    // released first.
    std::shared_ptr<CProtocolClient> forgotten;  // freed outside the lock
    std::lock_guard lock(m_lock);
    // Generic because the three slots have different pointer types. A slot that already holds a
    // successor has another id and is left alone.
    auto drop = [&](auto& slot) {
        if (!slot || slot->Id() != client) return false;
        forgotten = std::move(slot);
        slot.reset();
        return true;
    };
    switch (kind) {
        case kAuthClient:
            return drop(m_auth);
        case kLobbyClient:
            return drop(m_lobby);
        case kSignUpClient:
            return drop(m_signUp);
        default:
            return false;
    }
}

// Hands the reference out instead of dropping it, so that a destructor never runs under the lock.
// A second call for the same id returns null. The current slot is not touched and may still hold
// the client.
std::shared_ptr<CProtocolClient> CPool::Retire(uint64_t client) {
    std::lock_guard lock(m_lock);
    const auto it = m_owned.find(client);
    if (it == m_owned.end()) return nullptr;
    std::shared_ptr<CProtocolClient> last = std::move(it->second);
    m_owned.erase(it);
    return last;
}

void CPool::Clear() {
    // These locals take everything over under the lock and are destroyed when the function
    // returns, after the inner block has released it. Close is not called on the clients, and a
    // repeated call finds nothing to do.
    std::map<uint64_t, std::shared_ptr<CProtocolClient>> owned;
    std::shared_ptr<CProtocolClient> auth, lobby, signUp;
    std::map<int32_t, std::shared_ptr<CGameClient>> games;
    {
        std::lock_guard lock(m_lock);
        owned.swap(m_owned);
        games.swap(m_games);
        auth = std::move(m_auth);
        lobby = std::move(m_lobby);
        signUp = std::move(m_signUp);
        m_auth.reset();
        m_lobby.reset();
        m_signUp.reset();
    }
}

int CPool::ClientCount() const {
    // Example: a lobby client replaced but not yet retired counts along with its successor, giving
    // 2.
    std::lock_guard lock(m_lock);
    return static_cast<int>(m_owned.size());
}

void CPool::OnAccept(ILink* /*link*/) {}
