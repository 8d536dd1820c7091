// CIOCP: the sockets of one connection pool (the optional listener with its armed accepts, and
// the outgoing connections) and the one I/O thread that runs their asio::io_context. The I/O
// thread moves bytes and queues packets for the dispatcher; it never calls user code.
#pragma once

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <atomic>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <thread>

#include "base/Lock.h"

namespace Base {
class CConnect;
class CDispatcher;
}  // namespace Base

class CIOCP {
  public:
    static constexpr int kMaxAccept = 20000;
    static constexpr int kMaxOutgoing = 10000;

    CIOCP();
    ~CIOCP();

    // Starts the I/O thread and stores the limits (clamped). Owner's thread.
    void Init(int acceptCount, Base::CDispatcher* dispatcher, int maxConnect);
    // Opens the listener and arms the accepts; port 0: nothing to listen on, success.
    bool Listen(const std::string& address, int port);
    // Blocks the caller only; never holds the lock while connecting. Any thread.
    // abort, when given, ends the connect as refused once it is set.
    Base::CConnect* Connect(const char* ip, int port, uint64_t tag,
                            const std::atomic<bool>* abort = nullptr);
    // After the dispatcher handled a connection's close. Dispatcher thread.
    void Remove(Base::CConnect* connection);
    // Closes every socket without notice and waits until the I/O thread has finished every
    // completion; no packet is made afterwards. Owner's thread.
    void CloseAll();
    // After CloseAll, once the dispatcher has stopped: releases every connection, and with
    // freeBlocks returns the free packet and connection blocks to the heap.
    void ReleaseAll(bool freeBlocks);

    // Before Init: the send and receive buffer size of every socket.
    void SetSocketBuffer(int bytes);

    int AcceptCount();
    int ArmedAccepts();
    int MaxOutgoing();
    int OutgoingCount();

  private:
    void StopIoThread();

    Base::CDispatcher* m_dispatcher = nullptr;
    int m_acceptCount = 0;
    int m_socketBuffer = 4096;
    int m_maxOutgoing = 0;
    Base::CConnect* m_listen = nullptr;
    std::deque<Base::CConnect*> m_acceptList;
    Base::CLock m_lock;
    int m_outgoingCount = 0;
    int m_connecting = 0;  // connects in progress, counted against the limit
    bool m_closing = true;
    std::atomic<bool> m_abortConnects{false};  // connects under way give up
    std::deque<Base::CConnect*> m_outgoingList;

    asio::io_context m_io;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> m_work;
    std::thread m_ioThread;
};
