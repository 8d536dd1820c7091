// The protocol clients: one per link, the ILinkCallback that hands every event of its link to
// the main window with a blocking Platform::SendMsg (WM_LOBBY_NETMSG for a message,
// WM_LOBBY_LINKSTATE for the link coming up or going down). CAuthClient, CLobbyClient,
// CSignUpClient and CGameClient differ only in their kind, their log texts and (game) the room.
//
// Threads and lifetime:
// - The client registry (CPool) makes a client, owns it, and attaches it to its link on the
//   user-interface thread. The link layer then calls OnConnect, OnMsg and OnClose on its own
//   threads; each blocks in the send until the user-interface thread has handled the event
//   (or the send gate is closed, or there is no receiver: then it returns at once), and tells
//   the dispatcher so meanwhile (Base::CDispatcher::Away).
// - Send, Close and SetRetries hold m_lock across their call on the link, and the final
//   OnClose (reconnect false) clears m_link under it: the link layer may free the link as soon
//   as that OnClose returns, so no call can be on its way into it then. m_lock is taken with
//   no lock of the link layer held, and under it the link layer takes its own (a link's send
//   lock, the reconnect lock, the map lock, a connection's lock, the dispatcher's queue lock);
//   the link layer never takes m_lock under one of its locks. No window is called with m_lock
//   held, and nothing under it waits for the dispatcher thread.
// - After the final OnClose the client tells the registry, which lets go of it (the last
//   reference may go with it). A client made by the registry stays alive until its Close
//   returns, whatever OnClose comes inside.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "base/LinkPool.h"
#include "net/NetTypes.h"

class CPool;

class CProtocolClient : public ILinkCallback, public std::enable_shared_from_this<CProtocolClient> {
  public:
    CProtocolClient(int kind, int roomId, CPool* registry);
    ~CProtocolClient() override;
    CProtocolClient(const CProtocolClient&) = delete;
    CProtocolClient& operator=(const CProtocolClient&) = delete;

    int Kind() const { return m_kind; }
    int RoomId() const { return m_roomId; }
    // Unique in the process; names the client in the records it hands over.
    uint64_t Id() const { return m_id; }
    CPool* Registry() const { return m_registry; }
    // Between OnConnect and OnClose. Any thread.
    bool IsConnected() const { return m_connected.load(std::memory_order_acquire); }
    // Has a link that has not ended for good. Any thread.
    bool HasLink() const;

    // One frame with header parameters 0; false without a link, when not connected, or when
    // the link refuses it. User-interface thread.
    bool Send(int type, const void* body, int len);
    // Closes the link; its final OnClose follows on a thread of the link layer, which waits
    // until this call has left the link. A link that waits for a reconnect ends inside the call
    // instead: its OnClose, on this thread, leaves the events to Close, which hands them to the
    // main window once m_lock is left (a window may call this client again). Nothing without a
    // link. User-interface thread.
    void Close();
    // The link's reconnection attempts from now on (0: a lost link stays lost). Nothing
    // without a link. User-interface thread.
    void SetRetries(int retries);

    // The registry's part: takes the link and attaches itself as its callback. Once.
    void Attach(ILink* link);

    // ILinkCallback, on the link layer's threads.
    void OnConnect(bool connected) override;
    void OnClose(bool active, bool reconnect) override;
    bool OnMsg(int type, const char* body, int len, int param1, int param2, int param3,
               int param4) override;

  protected:
    // "CAuthClient::OnClose bactive = %d, reconnect = %d" and the like.
    virtual const char* CloseLogFormat() const = 0;

  private:
    LRESULT Hand(UINT id, WPARAM wParam, LPARAM lParam);
    // The link came up or went down: the main window is told, and after the final down the
    // registry lets go of this client. No lock held.
    void TellLinkState(const LinkStateInfo& info);
    // On this thread, inside this client's Close (which holds m_lock).
    bool InOwnClose() const;

    const int m_kind;
    const int m_roomId;
    const uint64_t m_id;
    CPool* const m_registry;
    mutable std::mutex m_lock;  // guards m_link and m_heldStates; held across calls on m_link
    ILink* m_link = nullptr;
    std::vector<LinkStateInfo> m_heldStates;  // what the link told inside Close, to be handed on
    std::atomic<bool> m_connected{false};
};

class CAuthClient final : public CProtocolClient {
  public:
    explicit CAuthClient(CPool* registry) : CProtocolClient(kAuthClient, 0, registry) {}
    // When the user-interface thread learns that the link is up: sends the requests that
    // waited for it, in order, and empties the list whatever was sent. User-interface thread.
    void FlushPending(std::vector<PendingPacket>& pending);
    // FlushPending has run and the link is still up: a new request may go out at once.
    bool IsFlushed() const { return m_flushed.load() && IsConnected(); }

  protected:
    const char* CloseLogFormat() const override {
        return "CAuthClient::OnClose bactive = %d, reconnect = %d";
    }

  private:
    std::atomic<bool> m_flushed{false};
};

class CLobbyClient final : public CProtocolClient {
  public:
    explicit CLobbyClient(CPool* registry) : CProtocolClient(kLobbyClient, 0, registry) {}

  protected:
    const char* CloseLogFormat() const override {
        return "CLobbyClient::OnClose bactive = %d, reconnect = %d";
    }
};

class CSignUpClient final : public CProtocolClient {
  public:
    explicit CSignUpClient(CPool* registry) : CProtocolClient(kSignUpClient, 0, registry) {}

  protected:
    const char* CloseLogFormat() const override {
        return "CSignUpClient::OnClose bactive = %d, reconnect = %d";
    }
};

class CGameClient final : public CProtocolClient {
  public:
    CGameClient(int roomId, CPool* registry) : CProtocolClient(kGameClient, roomId, registry) {}

  protected:
    const char* CloseLogFormat() const override {
        return "CGameClient::OnClose bactive = %d, reconnect = %d";
    }
};
