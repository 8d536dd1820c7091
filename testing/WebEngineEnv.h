// What a test program whose windows hold web views needs before its application object exists:
// Qt WebEngine wants shared OpenGL contexts, draws in software without a GPU and runs without
// its sandbox as root. Under AddressSanitizer it has a new/delete size mismatch and leaks of
// its own (in libQt6WebEngineCore and libfontconfig), which the sanitizer is told to pass over
// through its default-option hooks. Include it from the test program's main file only.
#pragma once

#include <QCoreApplication>
#include <QtGlobal>

extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt6WebEngineCore\nleak:libfontconfig\n";
}

namespace LobbyTest {

inline void PrepareWebEngine() {
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

}  // namespace LobbyTest
