// IPC::IoService: the library's one I/O thread and its Asio context, shared by every channel of
// the process. Internal to the library; the free functions of ipc/Channel.h own the instance.
#pragma once

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace IPC {

// What the service must be able to do to a channel when it stops.
class IIoClient {
  public:
    virtual ~IIoClient() = default;
    // Closes every socket of the client without telling its listener. The I/O thread.
    virtual void Detach() = 0;
};

class IoService {
  public:
    explicit IoService(std::string name);
    ~IoService();
    IoService(const IoService&) = delete;
    IoService& operator=(const IoService&) = delete;

    // Starts the I/O thread. Once only.
    bool Start();
    // Detaches every registered client, lets the queued work drain and waits for the thread to
    // end. Once only; not on the I/O thread.
    void Stop();

    asio::io_context& Context() { return m_context; }
    bool IsIoThread() const { return std::this_thread::get_id() == m_threadId.load(); }
    // Queues fn for the I/O thread; false once Stop has begun.
    bool Post(std::function<void()> fn);
    // Runs fn on the I/O thread and waits until it has run; on the I/O thread itself, or once
    // the thread has ended, fn runs at once on the caller's thread.
    void RunSync(const std::function<void()>& fn);
    void Register(std::weak_ptr<IIoClient> client);

  private:
    std::string m_name;
    asio::io_context m_context;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> m_work;
    std::thread m_thread;
    std::atomic<std::thread::id> m_threadId{};

    std::mutex m_mutex;  // guards the state below
    std::condition_variable m_ended;
    bool m_started = false;
    bool m_running = false;
    bool m_stopped = false;
    std::vector<std::weak_ptr<IIoClient>> m_clients;
};

}  // namespace IPC
