// IPC::Channel: one end of the pipe on a local stream socket, and the library's free functions.
//
// The server end binds the socket of its name and takes one client; the client end connects to
// it. Both ends first write a hello with their process id, then whole data frames, one write in
// flight at a time. All socket work runs on the library's one I/O thread, which also calls the
// listener. The peer must run as the same user; its process id is taken from the socket.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "ipc/IChannel.h"

namespace IPC {

class IoService;

class Channel final : public IChannel {
  public:
    // Opens the pipe at once: mode 0 binds the server end, any other mode connects the client
    // end. When that fails the channel exists without a pipe and Connect returns 0.
    Channel(std::shared_ptr<IoService> service, const std::string& name, IListener* listener,
            int mode);
    ~Channel() override;

    int Connect() override;
    bool IsServer() const override;
    void Close() override;
    void SetListener(IListener* listener) override;
    int IsConnected() const override;
    int Send(const void* data, int length) override;
    void Release() override;
    int SendMessage(std::unique_ptr<Message> message) override;
    bool Flush(int timeoutMs) override;

    // Whether the pipe was opened (the server end was the first instance of its name, or the
    // client end reached a server of this user). Any thread.
    bool HasPipe() const;
    // The peer's process id from the socket; 0 until known. Any thread.
    int PeerPid() const;
    // Frames waiting to be written, the one in flight included. Any thread.
    size_t QueuedFrames() const;

  private:
    struct Core;
    std::shared_ptr<Core> m_core;
};

// Starts the library's I/O thread; name tells the process's instance apart in logs. 0 when the
// library is initialised already or the thread cannot start, else 1. A later Shutdown lets it be
// initialised again.
int Initialize(const char* name);
// A channel on the pipe "\\.\pipe\quindle.<name>"; mode 0 the server end, else the client end.
// Without an initialised library the channel has no pipe. The caller releases it.
Channel* CreateChannel(const char* name, IListener* listener, int mode);
// Stops the I/O thread; channels still alive keep no I/O and make no more listener calls, and
// must still be closed and released. Nothing when the library is not initialised. Never on the
// I/O thread.
void Shutdown();

}  // namespace IPC
