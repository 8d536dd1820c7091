// The account windows' tests drive real windows offscreen inside an application object; the
// login window holds a web view.
#include <gtest/gtest.h>

#include <QApplication>

#include "lobby/tests/ExitGuard.h"
#include "testing/RuntimeFolder.h"
#include "testing/WebEngineEnv.h"

int main(int argc, char** argv) {
    Testing::RuntimeFolder runtime;  // before the application object
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    LobbyTest::PrepareWebEngine();
    ::testing::InitGoogleTest(&argc, argv);
    LobbyTest::GuardProcessExits();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
