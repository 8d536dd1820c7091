// The util tests need a QGuiApplication for fonts; Qt draws offscreen unless told otherwise.
#include <gtest/gtest.h>

#include <QApplication>

#include "testing/RuntimeFolder.h"

int main(int argc, char** argv) {
    Testing::RuntimeFolder runtime;  // before the application object
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
