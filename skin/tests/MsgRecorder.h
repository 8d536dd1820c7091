// A receiver that records the window messages sent to it.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/WindowMessage.h"

namespace SkinTest {

// A widget that records every window message delivered to it.
class MsgRecorder : public QWidget, public Platform::IMsgReceiver {
  public:
    struct Msg {
        UINT id;
        WPARAM wParam;
        LPARAM lParam;
        int64_t value;  // what wParam points to, read by the reader given
    };
    explicit MsgRecorder(QWidget* parent = nullptr) : QWidget(parent) {}
    // Reads the pointed-to data of wParam during the call (it is valid only then).
    std::function<int64_t(WPARAM)> readPointee;
    std::vector<Msg> msgs;
    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM lParam) override {
        msgs.push_back({id, wParam, lParam, readPointee ? readPointee(wParam) : 0});
        return 0;
    }
};

}  // namespace SkinTest
