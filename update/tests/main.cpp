// The update tests run inside an application object: the proxy's pipe events and timers and
// the update window need its event loop.
#include <gtest/gtest.h>

#include <QApplication>

#include "lobby/tests/ExitGuard.h"
#include "testing/RuntimeFolder.h"

int main(int argc, char** argv) {
    Testing::RuntimeFolder runtime;  // before the application object
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    LobbyTest::GuardProcessExits();
    return RUN_ALL_TESTS();
}
