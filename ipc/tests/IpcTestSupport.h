// Helpers of the ipc tests: a private runtime folder with the library started, a listener that
// records every call, a raw socket peer that writes and reads frames by hand, and a child
// process that runs as another user.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ipc/Channel.h"

namespace IpcTest {

constexpr auto kWait = std::chrono::seconds(10);

// A frame as a peer writes it, built byte by byte.
std::string Frame(uint16_t type, const std::string& payload, uint32_t sequence = 1,
                  uint32_t sizeField = UINT32_MAX);
std::string Hello(uint32_t pid);

struct Event {
    enum Kind { kMessage, kConnected, kError } kind;
    std::string data;  // payload of a message
    int value = 0;     // pid or error
    IPC::IChannel* channel = nullptr;
    std::thread::id thread;
};

class RecordingListener : public IPC::IListener {
  public:
    void OnMessageReceived(IPC::IChannel* channel, const char* data, int length) override;
    void OnChannelConnected(IPC::IChannel* channel, int pid) override;
    void OnChannelError(IPC::IChannel* channel, int error) override;

    // Waits until at least n calls have come; false after kWait.
    bool WaitCount(size_t n);
    std::vector<Event> Events();
    size_t Count();

  private:
    void Add(Event e);
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<Event> m_events;
};

// A client end made by hand on a blocking local socket.
class RawPeer {
  public:
    RawPeer() = default;
    ~RawPeer();
    bool Connect(const std::string& path);
    bool Write(const std::string& bytes);
    // Exactly n bytes, or "" when they do not come within kWait.
    std::string Read(size_t n);
    // True when the other end closed (reads end) within kWait.
    bool WaitClosed();
    void Close();
    int Fd() const { return m_fd; }

  private:
    int m_fd = -1;
};

// A temporary runtime folder (as XDG_RUNTIME_DIR) and the library initialised for one test.
class IpcFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // A channel name of this test alone.
    std::string Name(const char* tag = "t") const;

    std::string m_folder;
    std::string m_oldRuntime;
    bool m_hadRuntime = false;
};

// Forks a child that becomes uid/gid 65534 (keeping only the right to pass file permissions,
// so it can reach the test's private folder) and returns body's result as its exit status.
// The child may only make system calls. Returns the child's pid, or -1.
pid_t RunAsOtherUser(const std::function<int()>& body);
// The child's exit status, or -1 when it did not end within kWait (it is killed then).
int WaitChild(pid_t pid);
// Exit status of a child that could not drop its identity.
constexpr int kCannotDrop = 90;

}  // namespace IpcTest
