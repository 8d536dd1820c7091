// The web-view tests: Qt WebEngine wants shared OpenGL contexts set before the application, and
// without a GPU its scene graph draws in software.
#include <gtest/gtest.h>

#include <QApplication>

#include "testing/RuntimeFolder.h"

int main(int argc, char** argv) {
    Testing::RuntimeFolder runtime;  // before the application object
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
