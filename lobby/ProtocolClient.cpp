#include "lobby/ProtocolClient.h"

#include "base/LogThread.h"
#include "lobby/Pool.h"

namespace {
std::atomic<uint64_t> g_nextClientId{1};
}

CProtocolClient::CProtocolClient(int kind, int roomId, CPool* registry)
    : m_kind(kind), m_roomId(roomId), m_id(g_nextClientId.fetch_add(1)), m_registry(registry) {}

CProtocolClient::~CProtocolClient() = default;

bool CProtocolClient::HasLink() const {
    std::lock_guard lock(m_lock);
    return m_link != nullptr;
}

bool CProtocolClient::Send(int type, const void* body, int len) {
    std::lock_guard lock(m_lock);
    if (m_link == nullptr || !IsConnected()) return false;
    return m_link->Send(type, body, len, 0, 0, 0, 0);
}

void CProtocolClient::Close() {
    ILink* link;
    {
        std::lock_guard lock(m_lock);
        link = m_link;
    }
    // Not under the lock: a link that waits for a reconnect calls OnClose inside.
    if (link != nullptr) link->Close();
}

void CProtocolClient::SetRetries(int retries) {
    std::lock_guard lock(m_lock);
    if (m_link != nullptr) m_link->SetRetries(retries);
}

void CProtocolClient::Attach(ILink* link) {
    {
        std::lock_guard lock(m_lock);
        m_link = link;
    }
    // A link that ended before it was taken calls OnClose inside.
    link->SetCallback(this);
}

LRESULT CProtocolClient::Hand(UINT id, WPARAM wParam, LPARAM lParam) {
    return Platform::SendMsg(m_registry->Target(), id, wParam, lParam);
}

void CProtocolClient::OnConnect(bool /*connected*/) {
    m_connected.store(true, std::memory_order_release);
    LinkStateInfo info{1, m_roomId, 1, 0, 0, m_id};
    Hand(WM_LOBBY_LINKSTATE, static_cast<WPARAM>(m_kind), reinterpret_cast<LPARAM>(&info));
}

void CProtocolClient::OnClose(bool active, bool reconnect) {
    LogFormat(LOG_DEBUG, CloseLogFormat(), active ? 1 : 0, reconnect ? 1 : 0);
    m_connected.store(false, std::memory_order_release);
    if (reconnect) {
        LinkStateInfo info{0, m_roomId, 0, static_cast<uint8_t>(active), 1, m_id};
        Hand(WM_LOBBY_LINKSTATE, static_cast<WPARAM>(m_kind), reinterpret_cast<LPARAM>(&info));
        return;
    }
    // The link is gone: nobody may use it from here on.
    {
        std::lock_guard lock(m_lock);
        m_link = nullptr;
    }
    LinkStateInfo info{0, m_roomId, 0, static_cast<uint8_t>(active), 0, m_id};
    Hand(WM_LOBBY_LINKSTATE, static_cast<WPARAM>(m_kind), reinterpret_cast<LPARAM>(&info));
    // Frees this client when the call returns.
    std::shared_ptr<CProtocolClient> last = m_registry->Retire(m_id);
}

bool CProtocolClient::OnMsg(int type, const char* body, int len, int param1, int param2, int param3,
                            int param4) {
    NetMsgHeader header{type, len, param1, param2, param3, param4, m_roomId, m_kind, m_id};
    Hand(WM_LOBBY_NETMSG, reinterpret_cast<WPARAM>(&header), reinterpret_cast<LPARAM>(body));
    return true;  // what the main window makes of a message never closes the link
}

void CAuthClient::FlushPending(std::vector<PendingPacket>& pending) {
    m_flushed.store(true);
    for (const PendingPacket& packet : pending) {
        Send(packet.msgId, packet.body, packet.length);
    }
    pending.clear();
}
