// Peer::CFrameServer: one listening socket on 127.0.0.1 whose connections carry link frames.
// Connections are numbered from 0 in the order they were accepted. Every frame, bad stream and
// connection event goes to the handler on the I/O thread of the io_context the server was made
// with; Send and Close belong to that thread too (CLocalPlatform posts to it from others).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "testing/peer/FrameCutter.h"

namespace asio {
class io_context;
}

namespace Peer {

class CFrameServer {
  public:
    class Handler {
      public:
        virtual ~Handler() = default;
        virtual void OnOpen(int conn) = 0;
        virtual void OnFrame(int conn, const Frame& frame) = 0;
        // The stream of conn cannot be cut any further (see CFrameCutter); nothing more of it is
        // read.
        virtual void OnBadStream(int conn, const std::string& why) = 0;
        // The lobby closed conn, or it failed; not called for a close of this side.
        virtual void OnClosed(int conn) = 0;
    };

    CFrameServer(asio::io_context& io, Handler& handler);
    ~CFrameServer();
    CFrameServer(const CFrameServer&) = delete;
    CFrameServer& operator=(const CFrameServer&) = delete;

    // Listens on a free port; before the I/O thread runs or on it.
    bool Listen();
    uint16_t Port() const { return m_port; }

    // I/O thread only. Bytes queue behind what is being written; unknown or closed
    // connections are ignored.
    void Send(int conn, std::string bytes);
    // Closes conn once everything queued for it is written.
    void Close(int conn);
    // Resets conn at once (RST), dropping what is queued for it.
    void Reset(int conn);
    bool IsOpen(int conn) const;
    // The open connections, oldest first.
    std::vector<int> OpenConns() const;
    // false closes the listener, so that connects are refused; true listens again on the same
    // port. Open connections go on.
    bool SetListening(bool listening);
    // Closes the listener and every connection at once.
    void Shutdown();

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    uint16_t m_port = 0;
};

}  // namespace Peer
