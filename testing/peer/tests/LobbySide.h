// The lobby's side of a conversation with one platform server, built from the lobby's own parts:
// the link frame functions of base/ and the message bodies of protocol/, over a real
// loopback connection (Testing::CTcpPeer). What the platform reads or writes wrongly shows as a
// mismatch with them.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/LinkFrame.h"
#include "protocol/MsgStream.h"
#include "testing/TcpPeer.h"
#include "testing/peer/FrameCutter.h"

namespace peertest {

using namespace std::chrono_literals;

class CLobbySide {
  public:
    explicit CLobbySide(uint16_t port) : m_index(m_peer.Connect(port)) {}

    bool Connected() const { return m_index >= 0; }

    // A frame with the body written by the lobby's writer.
    template <class R>
    void Send(int id, const R& record, MsgStream& (*write)(MsgStream&, const R&)) {
        std::vector<uint8_t> buffer(MAX_LINK_BODY, 0);
        MsgStream s = MsgStream::ForWriting(buffer.data(), buffer.size());
        write(s, record);
        SendBody(id, std::string(buffer.begin(), buffer.begin() + static_cast<long>(s.Used())));
    }
    void SendBody(int id, const std::string& body) {
        LinkFrameHeader header;
        header.bodyLen = static_cast<int16_t>(body.size());
        header.type = static_cast<int16_t>(id);
        std::string bytes(LINK_HEADER_SIZE, '\0');
        WriteLinkFrameHeader(header, bytes.data());
        SendRaw(bytes + body);
    }
    void SendRaw(std::string bytes) { m_peer.Send(m_index, std::move(bytes)); }

    // The next frame that arrives within limit.
    std::optional<Peer::Frame> Next(std::chrono::milliseconds limit = 5s) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (m_frames.empty()) {
            const std::string received = m_peer.Received(m_index);
            Cut(received);
            if (!m_frames.empty()) break;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left <= 0ms || !m_peer.WaitForReceived(m_index, received.size() + 1, left)) {
                return std::nullopt;
            }
        }
        Peer::Frame frame = std::move(m_frames.front());
        m_frames.pop_front();
        return frame;
    }
    // The ids of every frame that arrives until none comes for quiet.
    std::vector<int> Drain(std::chrono::milliseconds quiet = 300ms) {
        std::vector<int> ids;
        while (auto frame = Next(quiet)) ids.push_back(frame->type);
        return ids;
    }
    // The next frame of one id, dropping the others before it.
    std::optional<Peer::Frame> NextOf(int id, std::chrono::milliseconds limit = 5s) {
        while (auto frame = Next(limit)) {
            if (frame->type == id) return frame;
        }
        return std::nullopt;
    }
    bool WaitClosed(std::chrono::milliseconds limit = 5s) {
        return m_peer.WaitForPeerClosed(m_index, limit);
    }

  private:
    void Cut(const std::string& received) {
        const std::string_view rest = std::string_view(received).substr(m_consumed);
        const LinkCutResult cut =
            CutLinkFrames(rest.data(), static_cast<int>(rest.size()),
                          [&](const LinkFrameHeader& h, const char* body) {
                              Peer::Frame frame;
                              frame.type = h.type;
                              frame.param[0] = h.param1;
                              frame.param[1] = h.param2;
                              frame.param[2] = h.param3;
                              frame.param[3] = h.param4;
                              frame.body.assign(body, static_cast<size_t>(h.bodyLen));
                              m_frames.push_back(std::move(frame));
                              return true;
                          });
        m_consumed += static_cast<size_t>(cut.consumed);
    }

    Testing::CTcpPeer m_peer;
    int m_index;
    size_t m_consumed = 0;
    std::deque<Peer::Frame> m_frames;
};

// A received body read with the lobby's reader; null when it does not read whole.
template <class R>
std::unique_ptr<R> ReadBody(const Peer::Frame& frame, MsgStream& (*read)(MsgStream&, R&)) {
    auto record = std::make_unique<R>();
    MsgStream s = MsgStream::ForReading(frame.body.data(), frame.body.size());
    try {
        read(s, *record);
    } catch (const biosexception&) {
        return nullptr;
    } catch (const agproexception&) {
        return nullptr;
    }
    if (s.Left() != 0) return nullptr;
    return record;
}

}  // namespace peertest
