// CConnectSvr: the connector thread. It opens the lobby's links one task at a time, so that a
// slow or refused TCP connect never blocks the user interface, and posts each result
// (WM_LOBBY_CONNECTDONE with a ConnectResult) to the main window, which makes the client and
// tells the user. It touches no window and no client.
//
// Threads: AddConnect from any thread; Run on the connector thread. Stop is cooperative: the
// thread ends after the connect under way, which the link pool's Stop cuts short.
#pragma once

#include <QObject>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "base/Thread.h"
#include "lobby/NetTypes.h"

class ILinkPool;

class CConnectSvr : public Base::CThread {
  public:
    // pool opens the links; target receives the results (both must outlive the thread).
    CConnectSvr(ILinkPool* pool, QObject* target);
    // Stops the thread and waits for it, however long the connect under way takes.
    ~CConnectSvr() override;

    // Queues a task; never waits for a connect. Any thread.
    void AddConnect(int kind, const std::string& address, int port, int roomId);
    // Asks the thread to end after its current connect, without waiting. Any thread.
    void RequestStop();
    // RequestStop, then waits until Run has returned. Not from the connector thread.
    void StopAndWait();

  protected:
    int Run() override;

  private:
    ILinkPool* const m_pool;
    QObject* const m_target;
    std::mutex m_queueLock;
    std::condition_variable m_wake;
    std::vector<ConnectTask> m_work;
    std::vector<ConnectTask> m_incoming;
    bool m_stopRequested = false;  // under m_queueLock
    bool m_inRun = false;          // under m_queueLock
    std::condition_variable m_ended;
};
