// No test may end its test program: the rest of its tests would not run, and a run cut short
// with code 0 would pass. Before each test, CLobbyApp::ExitProcess is made to fail the running
// test instead of ending the process; a test that expects an exit puts its own function in place.
// Each test also starts with the send gate open as in a fresh program: the main window of the
// test before closes it when it is destroyed, which would silently drop every network thread's
// message to the next test's window (a fault that shows only in some orders of tests).
#pragma once

#include <gtest/gtest.h>

#include "lobby/LobbyApp.h"
#include "platform/WindowMessage.h"

namespace LobbyTest {

class ExitGuard : public ::testing::EmptyTestEventListener {
  public:
    void OnTestStart(const ::testing::TestInfo&) override {
        Platform::OpenSendGate();
        CLobbyApp::SetExitFunction([](int code) {
            ADD_FAILURE() << "the process would have ended here with code " << code;
        });
    }
    void OnTestEnd(const ::testing::TestInfo&) override { CLobbyApp::SetExitFunction({}); }
};

// Called by the test programs' main, after InitGoogleTest.
inline void GuardProcessExits() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ExitGuard);
}

}  // namespace LobbyTest
