/*
 * Loads Qt's Chinese base translation once per application object, which then owns the translator.
 * The translator's object name doubles as the mark that it is already installed.
 */
#include "util/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

#include "base/LogThread.h"

bool LoadQtChineseTranslation() {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) return false;
    // The application owns it, so a test's next application gets its own.
    if (application->findChild<QTranslator*>(QStringLiteral("qtbase_zh_CN")) != nullptr) {
        return true;
    }
    auto translator = std::make_unique<QTranslator>();
    // The name that findChild looks for on a later call; without it each call would install
    // another translator.
    translator->setObjectName(QStringLiteral("qtbase_zh_CN"));
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), folder) ||
        !QCoreApplication::installTranslator(translator.get())) {
        LogFormat(LOG_WARN, "LoadQtChineseTranslation: no qtbase_zh_CN in %s",
                  folder.toUtf8().constData());
        return false;
    }
    // Ownership passes only after load and install succeeded; on the failure path the unique_ptr
    // deletes the translator.
    translator.release()->setParent(application);
    return true;
}
