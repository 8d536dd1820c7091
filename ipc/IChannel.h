// IPC::IChannel and IPC::IListener: one end of the pipe between the lobby and the updater, as
// its owner sees it, and the callbacks the owner receives from it.
#pragma once

#include <memory>

#include "ipc/Message.h"

namespace IPC {

class IChannel;

// Implemented by the user of a channel. Every call comes on the I/O thread, one at a time for
// all channels of the process, so a listener must only copy and hand on (see MsgDispatcher); it
// must never wait for a thread that may be closing a channel.
class IListener {
  public:
    virtual ~IListener() = default;
    // One whole data frame; the bytes are valid only during the call.
    virtual void OnMessageReceived(IChannel* channel, const char* data, int length) = 0;
    // The peer's hello arrived; pid is the peer's process id as the socket reports it.
    virtual void OnChannelConnected(IChannel* channel, int pid) = 0;
    // A read or write failed: error is the system error code, 0 when the peer closed its end
    // or sent a frame too large to accept.
    virtual void OnChannelError(IChannel* channel, int error) = 0;
};

class IChannel {
  public:
    virtual ~IChannel() = default;
    // Starts the conversation: the server end waits for its one client, the client end starts
    // reading; the queued hello is written first. 0 when the channel has no pipe, else 1.
    // The owner's thread.
    virtual int Connect() = 0;
    virtual bool IsServer() const = 0;
    // Ends all I/O, closes the pipe and drops every queued frame. When it returns, no listener
    // call for this channel is running or will come. Any thread, also inside a listener call.
    virtual void Close() = 0;
    // Any thread.
    virtual void SetListener(IListener* listener) = 0;
    // 1 once the peer's hello has arrived, 0 again after Close. Any thread.
    virtual int IsConnected() const = 0;
    // Wraps the bytes in a data frame and queues it. 0 when the frame cannot be made (negative
    // length, a payload larger than a peer accepts, no memory) or cannot be sent (no pipe,
    // closed); nothing is queued then. Any thread.
    virtual int Send(const void* data, int length) = 0;
    // Destroys the channel (closing it first). The owner's thread.
    virtual void Release() = 0;
    // Takes the frame and queues it behind the others; writing starts once the pipe is
    // connected. 0, with the frame dropped, when the channel has no pipe or is closed. Any thread.
    virtual int SendMessage(std::unique_ptr<Message> message) = 0;
    // Waits until every queued frame has been written, at most timeoutMs, so that a Close after
    // it drops nothing. True when the queue is empty; false on time-out, when writing fails or
    // the channel closes first. Any thread but the I/O thread (which answers at once).
    virtual bool Flush(int timeoutMs) = 0;
};

}  // namespace IPC
