// CWindowTimers: a window's timers by the ids its handlers know them by (SetTimer/KillTimer),
// each a QTimer that calls the window's OnTimer(id). Setting an id that runs restarts it with the
// new period. User-interface thread only.
#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <memory>

class QTimer;

class CWindowTimers {
  public:
    using Handler = std::function<void(int id)>;

    // context: the object whose thread runs the timers and whose end stops them.
    CWindowTimers(QObject* context, Handler handler);
    ~CWindowTimers();

    void SetTimer(int id, int periodMs);
    void KillTimer(int id);
    void KillAll();
    bool IsSet(int id) const;
    // The period of a running timer; -1 when it does not run.
    int Interval(int id) const;

  private:
    QObject* m_context;
    Handler m_handler;
    std::map<int, std::unique_ptr<QTimer>> m_timers;
};
