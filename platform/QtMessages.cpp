/*
 * Turns each message Qt emits into one Base::Diagnose call, with the Qt type mapped to a log
 * level. RouteQtMessages installs the handler and keeps the one it replaced, to which fatal
 * messages are also passed. ExpectQtWarning fills a mutex-guarded set that the handler consults
 * for warnings, so a text has effect only on warnings that arrive after it was added.
 */
#include "platform/QtMessages.h"

#include <QString>
#include <QtGlobal>
#include <mutex>
#include <set>

#include "base/Diagnostics.h"
#include "base/LogThread.h"

namespace Platform {

namespace {

struct Expected {
    std::mutex mutex;
    std::set<std::string, std::less<>> texts;
};

Expected& TheExpected() {
    // Never destroyed: Qt's threads may still say something while the statics go.
    static Expected* expected = new Expected;
    return *expected;
}

bool IsExpected(const std::string& text) {
    Expected& expected = TheExpected();
    std::lock_guard lock(expected.mutex);
    return expected.texts.count(text) != 0;
}

QtMessageHandler g_qtHandler = nullptr;

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Runs of white space, line breaks included, become one space and the ends are trimmed; an
    // expected text matches only in that form.
    const std::string text = message.simplified().toStdString();
    int level = LOG_ERROR;
    switch (type) {
        case QtDebugMsg:
            level = LOG_DEBUG;
            break;
        case QtInfoMsg:
            level = LOG_INFO;
            break;
        case QtWarningMsg:
            level = IsExpected(text) ? LOG_INFO : LOG_WARN;
            break;
        case QtCriticalMsg:
        case QtFatalMsg:
            level = LOG_ERROR;
            break;
    }
    const std::string category = context.category != nullptr ? context.category : "default";
    Base::Diagnose(level, category == "default" ? text : category + ": " + text);
    // Qt's own handler writes the reason of its abort where a developer looks for it.
    if (type == QtFatalMsg && g_qtHandler != nullptr) g_qtHandler(type, context, message);
}

}  // namespace

void RouteQtMessages() {
    QtMessageHandler previous = qInstallMessageHandler(OnQtMessage);
    // A second call gets OnQtMessage itself back; keeping it would make a fatal message call this
    // handler without end.
    if (previous != OnQtMessage) g_qtHandler = previous;
}

void ExpectQtWarning(std::string text) {
    Expected& expected = TheExpected();
    std::lock_guard lock(expected.mutex);
    expected.texts.insert(std::move(text));
}

}  // namespace Platform
