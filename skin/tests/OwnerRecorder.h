// A window that stands in for the owner of the toolkit's pop-ups: it records every message it
// receives and can act during the call, as the main window's handlers do.
#pragma once

#include <QCoreApplication>
#include <QThread>
#include <QWidget>
#include <functional>
#include <vector>

#include "platform/WindowMessage.h"

namespace SkinTest {

struct Received {
    UINT id = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    bool onUiThread = false;
};

class OwnerRecorder : public QWidget, public Platform::IMsgReceiver {
  public:
    std::vector<Received> got;
    // Runs inside OnMessage, while lParam's data is valid; its result is the message's.
    std::function<LRESULT(UINT, WPARAM, LPARAM)> onMessage;

    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM lParam) override {
        got.push_back({id, wParam, lParam, QThread::currentThread() == qApp->thread()});
        return onMessage ? onMessage(id, wParam, lParam) : 0;
    }
};

}  // namespace SkinTest
