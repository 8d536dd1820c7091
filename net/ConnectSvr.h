// CConnectSvr: the connector thread. It opens the lobby's links one task at a time, looking up
// a task's host name first, so that neither a slow name server nor a slow or refused TCP connect
// blocks the user interface, and posts each result (WM_LOBBY_CONNECTDONE with a ConnectResult,
// whose task holds the dotted address) to the main window, which makes the client and tells the
// user. A name that does not resolve is a failed connect. The lobby and sign-up links have their
// retries (5) from their creation, so that a loss before the main window has taken the link is
// made good as any later one; a refused connect of theirs is still reported at once. It touches
// no window and no client, and sleeps while it has no task.
//
// Threads: AddConnect from any thread; Run on the connector thread, which also calls the
// resolver. Stop is cooperative: the thread ends after the look-up or connect under way; the
// link pool's Stop cuts a connect short, a look-up ends with the resolver's own time-out.
#pragma once

#include <QObject>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "base/Thread.h"
#include "net/NetTypes.h"
#include "platform/HostName.h"

class ILinkPool;

class CConnectSvr : public Base::CThread {
  public:
    // pool opens the links; target receives the results (both must outlive the thread).
    // resolve looks up host names on the connector thread (Platform::ResolveIpv4Text if empty).
    CConnectSvr(ILinkPool* pool, QObject* target, Platform::HostResolver resolve = {});
    // Stops the thread and waits for it, however long the look-up or connect under way takes.
    ~CConnectSvr() override;

    // Queues a task; host is a dotted address or a name to look up. Never waits for a look-up
    // or a connect. Any thread.
    void AddConnect(int kind, const std::string& host, int port, int roomId);
    // Asks the thread to end after its current connect, without waiting. Any thread.
    void RequestStop();
    // RequestStop, then waits until Run has returned. Not from the connector thread.
    void StopAndWait();

  protected:
    // Sleeps until a task or the stop comes; never wakes by itself.
    int Run() override;
    void WakeToStop() override;

  private:
    bool StopRequested();
    // The task's host as a dotted address: "" when the name does not resolve.
    std::string Address(const std::string& host) const;

    ILinkPool* const m_pool;
    QObject* const m_target;
    const Platform::HostResolver m_resolve;
    std::mutex m_queueLock;
    std::condition_variable m_wake;
    std::vector<ConnectTask> m_work;
    std::vector<ConnectTask> m_incoming;
    bool m_stopRequested = false;  // under m_queueLock
    bool m_inRun = false;          // under m_queueLock
    std::condition_variable m_ended;
};
