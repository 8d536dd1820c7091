// Testing::CTcpPeer: a scripted TCP peer on 127.0.0.1 for tests and benchmarks. It accepts
// connections (and can open its own), sends scripted bytes, records what each connection
// receives, and closes a connection on demand. Connections are numbered from 0 in the order
// they were accepted or opened. Every function may be called from any thread; the peer runs
// its sockets on one thread of its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Testing {

class CTcpPeer {
  public:
    // Answers a chunk of bytes received on a connection; the result is sent back (may be empty).
    using Reply = std::function<std::string(int index, std::string_view bytes)>;

    CTcpPeer();
    ~CTcpPeer();
    CTcpPeer(const CTcpPeer&) = delete;
    CTcpPeer& operator=(const CTcpPeer&) = delete;

    // Listens on 127.0.0.1:port; port 0 takes a free port. Again after StopListening: the same
    // port when port is 0.
    bool Listen(uint16_t port = 0);
    // Later connects to the port are refused; open connections stay.
    void StopListening();
    uint16_t Port() const;

    // Sent to every connection as soon as it is accepted.
    void SetGreeting(std::string bytes);
    // Called for every chunk received; set before connections arrive.
    void SetReply(Reply reply);
    // Closes every newly accepted connection at once (after its greeting).
    void SetCloseOnAccept(bool close);

    // Opens a connection to 127.0.0.1:port; its index, or -1.
    int Connect(uint16_t port);

    int Connections() const;
    bool WaitForConnections(int count, std::chrono::milliseconds limit = std::chrono::seconds(5));
    void Send(int index, std::string bytes);
    // Closes the connection from this side.
    void Close(int index);
    std::string Received(int index) const;
    bool WaitForReceived(int index, std::size_t bytes,
                         std::chrono::milliseconds limit = std::chrono::seconds(5));
    // The other side closed the connection (or it failed).
    bool PeerClosed(int index) const;
    bool WaitForPeerClosed(int index, std::chrono::milliseconds limit = std::chrono::seconds(5));

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// A port on 127.0.0.1 that was free a moment ago.
uint16_t FreeLoopbackPort();

// Waits until pred() holds, at most limit; polls every millisecond.
bool WaitUntil(const std::function<bool()>& pred,
               std::chrono::milliseconds limit = std::chrono::seconds(5));

}  // namespace Testing
