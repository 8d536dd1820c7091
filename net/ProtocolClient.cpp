#include "net/ProtocolClient.h"

#include <utility>

#include "base/LogThread.h"
#include "net/Pool.h"

namespace {
std::atomic<uint64_t> g_nextClientId{1};
// The client whose Close runs on this thread, holding its m_lock; null outside a Close.
thread_local const CProtocolClient* t_closing = nullptr;
}  // namespace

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
    // The final OnClose may let the registry drop this client: it stays until the end here.
    const std::shared_ptr<CProtocolClient> keep = weak_from_this().lock();
    std::vector<LinkStateInfo> told;
    {
        // Under the lock, so that a final OnClose of another thread, which clears m_link under
        // it, cannot return (and the link be freed) while the link is still being closed here.
        std::lock_guard lock(m_lock);
        if (m_link == nullptr) return;
        const CProtocolClient* const outer = std::exchange(t_closing, this);
        m_link->Close();
        t_closing = outer;
        told.swap(m_heldStates);
    }
    for (const LinkStateInfo& info : told) TellLinkState(info);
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
    // The user-interface thread may send and then wait for the answer before it handles this:
    // its frames must not wait for the dispatcher to be back in its loop.
    Base::CDispatcher::Away away;
    return Platform::SendMsg(m_registry->Target(), id, wParam, lParam);
}

bool CProtocolClient::InOwnClose() const { return t_closing == this; }

void CProtocolClient::TellLinkState(const LinkStateInfo& info) {
    Hand(WM_LOBBY_LINKSTATE, static_cast<WPARAM>(m_kind), reinterpret_cast<LPARAM>(&info));
    if (info.state != 0 || info.reconnect != 0) return;
    // Frees this client when the call returns, unless a caller still holds it.
    std::shared_ptr<CProtocolClient> last = m_registry->Retire(m_id);
}

void CProtocolClient::OnConnect(bool /*connected*/) {
    m_connected.store(true, std::memory_order_release);
    const LinkStateInfo info{1, m_roomId, 1, 0, 0, m_id};
    if (InOwnClose()) {
        m_heldStates.push_back(info);  // Close holds m_lock and hands it on after
        return;
    }
    TellLinkState(info);
}

void CProtocolClient::OnClose(bool active, bool reconnect) {
    LogFormat(LOG_DEBUG, CloseLogFormat(), active ? 1 : 0, reconnect ? 1 : 0);
    m_connected.store(false, std::memory_order_release);
    const LinkStateInfo info{
        0, m_roomId, 0, static_cast<uint8_t>(active), static_cast<uint8_t>(reconnect), m_id};
    if (InOwnClose()) {
        // Close holds m_lock and hands the event on after.
        if (!reconnect) m_link = nullptr;
        m_heldStates.push_back(info);
        return;
    }
    if (!reconnect) {
        // The link is freed once this returns: nobody may use it from here on.
        std::lock_guard lock(m_lock);
        m_link = nullptr;
    }
    TellLinkState(info);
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
