/*
 * Runs one Asio context on one thread and lets other threads queue work there or wait for a call
 * to finish on it. One mutex covers both the running flag and the posting, so work handed in here
 * is either queued ahead of the final detach step or turned away. Stop then lets the context run
 * dry and wakes callers waiting for the thread's end.
 */
#include "ipc/IoService.h"

#include <asio/post.hpp>
#include <future>

#include "base/LogThread.h"

namespace IPC {

IoService::IoService(std::string name) : m_name(std::move(name)) {}

IoService::~IoService() {
    if (m_thread.joinable()) Stop();
}

// A failed thread start leaves m_started false, so Start can be tried again; after a success it
// refuses for good, even once stopped.
bool IoService::Start() {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_started) return false;
    m_work.emplace(asio::make_work_guard(m_context));
    try {
        m_thread = std::thread([this] {
            m_threadId = std::this_thread::get_id();
            for (;;) {
                try {
                    // A handler's exception leaves run() without stopping the context, so the loop
                    // can enter it again without restart().
                    m_context.run();
                    break;
                } catch (const std::exception& e) {
                    LogFormat(LOG_ERROR, "IPC::IoService %s: %s", m_name.c_str(), e.what());
                }
            }
        });
    } catch (const std::system_error& e) {
        LogFormat(LOG_ERROR, "IPC::IoService::Start %s: %s", m_name.c_str(), e.what());
        m_work.reset();
        return false;
    }
    m_running = true;
    m_started = true;
    return true;
}

void IoService::Stop() {
    std::vector<std::weak_ptr<IIoClient>> clients;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (!m_running) return;
        m_running = false;
        clients.swap(m_clients);
        // Closing the sockets completes their pending operations, so the context runs dry.
        asio::post(m_context, [clients] {
            for (const auto& weak : clients) {
                if (auto client = weak.lock()) client->Detach();
            }
        });
        m_work.reset();
    }
    // Joined without the mutex, since handlers still draining may call Post, which takes it.
    m_thread.join();
    std::lock_guard<std::mutex> guard(m_mutex);
    m_stopped = true;
    m_ended.notify_all();
}

bool IoService::Post(std::function<void()> fn) {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_running) return false;
    asio::post(m_context, std::move(fn));
    return true;
}

void IoService::RunSync(const std::function<void()>& fn) {
    if (IsIoThread()) {
        fn();
        return;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_running) {
        std::promise<void> done;
        std::future<void> ran = done.get_future();
        asio::post(m_context, [&fn, &done] {
            fn();
            done.set_value();
        });
        // fn may itself call Post, so the mutex must be free before the wait.
        lock.unlock();
        ran.wait();
        return;
    }
    // Stopping: the thread drains what was queued before; wait until it is gone.
    m_ended.wait(lock, [this] { return m_stopped || !m_started; });
    lock.unlock();
    fn();
}

void IoService::Register(std::weak_ptr<IIoClient> client) {
    std::lock_guard<std::mutex> guard(m_mutex);
    std::erase_if(m_clients, [](const auto& weak) { return weak.expired(); });
    m_clients.push_back(std::move(client));
}

}  // namespace IPC
