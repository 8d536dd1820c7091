// The protocol clients: one per link, the ILinkCallback that hands every event of its link to
// the main window with a blocking Platform::SendMsg (WM_LOBBY_NETMSG for a message,
// WM_LOBBY_LINKSTATE for the link coming up or going down). CAuthClient, CLobbyClient,
// CSignUpClient and CGameClient differ only in their kind, their log texts and (game) the room.
//
// Threads and lifetime:
// - The client registry (CPool) makes a client, owns it, and attaches it to its link on the
//   user-interface thread. The link layer then calls OnConnect, OnMsg and OnClose on its own
//   threads; each blocks in the send until the user-interface thread has handled the event.
// - Send, Close and the authentication client's FlushPending are user-interface thread only.
//   That is what keeps the ILink valid during them: the link layer releases a link only after
//   the final OnClose returns, and that OnClose first waits for the user-interface thread.
// - After the final OnClose (reconnect false) the client lets go of its link and tells the
//   registry, which frees it once OnClose has returned.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "base/LinkPool.h"
#include "lobby/NetTypes.h"

class CPool;

class CProtocolClient : public ILinkCallback {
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
    // Closes the link (its OnClose follows, maybe inside this call). User-interface thread.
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

    const int m_kind;
    const int m_roomId;
    const uint64_t m_id;
    CPool* const m_registry;
    mutable std::mutex m_lock;  // guards m_link
    ILink* m_link = nullptr;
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
