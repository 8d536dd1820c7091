// CIOCP: the sockets of one connection pool (the optional listener with its armed accepts, and
// the outgoing connections) and the asio::io_context that moves their bytes. The pool's
// dispatcher thread runs that loop; its completions only queue packets and never call user code.
//
// Init, BeginClose and ReleaseAll are called by the pool's owner; Connect by any thread; Remove
// on the dispatcher thread; CloseAll by whichever thread runs the I/O loop last (the dispatcher
// as it ends, or the owner once no dispatcher runs).
#pragma once

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <atomic>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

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

    // Readies the I/O loop for a dispatcher to run and stores the limits (clamped).
    void Init(int acceptCount, Base::CDispatcher* dispatcher, int maxConnect);
    asio::io_context& Io() { return m_io; }
    // Opens the listener and arms the accepts; port 0: nothing to listen on, success.
    bool Listen(const std::string& address, int port);
    // Blocks the caller only; never holds the lock while connecting. Any thread.
    // abort, when given, ends the connect as refused once it is set.
    Base::CConnect* Connect(const char* ip, int port, uint64_t tag,
                            const std::atomic<bool>* abort = nullptr);
    // After the dispatcher handled a connection's close. Dispatcher thread.
    void Remove(Base::CConnect* connection);
    // Refuses new connects, ends those under way and takes the limits to 0.
    void BeginClose();
    // Closes every socket without notice and runs the I/O loop until every completion has
    // finished; no packet is made afterwards. Only on the thread that runs the loop, or when
    // none does.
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

    asio::io_context m_io{1};  // one thread runs it
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> m_work;
};
