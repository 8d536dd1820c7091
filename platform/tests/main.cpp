// The platform tests need an application object for queued calls and widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <string_view>

#include "testing/RuntimeFolder.h"

// A child process of the protection tests does one step and leaves (ProtectTest.cpp).
int ProtectChildMain(int argc, char** argv);

int main(int argc, char** argv) {
    Testing::RuntimeFolder runtime;  // before the application object
    if (argc > 1 && std::string_view(argv[1]) == "--protect-child") {
        return ProtectChildMain(argc - 2, argv + 2);
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
