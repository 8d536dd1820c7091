// The lobby tests drive real windows offscreen inside an application object. Started with
// --lobby-child, the binary is instead a lobby of its own whose system message boxes are
// written to standard output ("BOX:<text>"), for the tests that start lobbies as processes.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstring>

#include "lobby/LobbyApp.h"
#include "lobby/tests/ExitGuard.h"
#include "testing/RuntimeFolder.h"
#include "testing/WebEngineEnv.h"

int main(int argc, char** argv) {
    Testing::RuntimeFolder runtime;  // before the application object
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The main window's login window holds a web view.
    LobbyTest::PrepareWebEngine();
    if (argc > 1 && std::strcmp(argv[1], "--lobby-child") == 0) {
        CLobbyApp::SetSystemBox([](const std::string& text, bool error) {
            std::printf("BOX:%s:%d\n", text.c_str(), error ? 1 : 0);
            std::fflush(stdout);
        });
        return LobbyMain(argc, argv);
    }
    ::testing::InitGoogleTest(&argc, argv);
    LobbyTest::GuardProcessExits();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
