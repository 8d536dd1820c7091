// The skin tests draw and drive widgets, so they run inside an application object.
#include <gtest/gtest.h>

#include <QApplication>

#include "testing/RuntimeFolder.h"

int main(int argc, char** argv) {
    Testing::RuntimeFolder runtime;  // before the application object
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
