/*
 * Checks where messages from Qt's logging calls go once RouteQtMessages has run: to the
 * diagnostics sink with a level, and for real warnings and errors also to stderr. The fixture
 * records what the sink receives, and Lines() returns a copy of it.
 */
#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QtGlobal>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/Diagnostics.h"
#include "base/LogThread.h"
#include "platform/QtMessages.h"

namespace {

Q_LOGGING_CATEGORY(kEngineCategory, "qt.testengine")

// Qt's messages routed to a recording sink for the test's length.
class QtMessages : public testing::Test {
  protected:
    void SetUp() override {
        Base::RouteDiagnostics([this](int level, std::string_view text) {
            // Qt may report from any thread, so the lines are guarded.
            std::lock_guard lock(m_mutex);
            m_lines.emplace_back(level, std::string(text));
        });
        Platform::RouteQtMessages();
    }
    void TearDown() override {
        // The sink captures this fixture, so both routes are undone before it is destroyed.
        qInstallMessageHandler(nullptr);
        Base::RouteDiagnosticsToTerminal();
    }
    std::vector<std::pair<int, std::string>> Lines() {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

  private:
    std::mutex m_mutex;
    std::vector<std::pair<int, std::string>> m_lines;
};

TEST_F(QtMessages, ChatterIsLoggedAndOnlyWhatIsWrongReachesTheTerminalOnce) {
    // An announced warning is logged as information and kept off the terminal.
    Platform::ExpectQtWarning("the set-up's own warning");
    testing::internal::CaptureStderr();
    qInfo("Sandboxing disabled by user.");
    qCInfo(kEngineCategory, "\n\nGL Type: disabled\nSurface Type: DefaultRenderableType\n");
    qWarning("the set-up's own warning");
    qWarning("a real fault");
    qWarning("a real fault");
    qCritical("worse");
    const std::string terminal = testing::internal::GetCapturedStderr();
    // The repeated fault shows once here but stays twice in the log.
    EXPECT_EQ(terminal, "Warning: a real fault\nError: worse\n");
    const std::vector<std::pair<int, std::string>> expected = {
        {LOG_INFO, "Sandboxing disabled by user."},
        {LOG_INFO, "qt.testengine: GL Type: disabled Surface Type: DefaultRenderableType"},
        {LOG_INFO, "the set-up's own warning"},
        {LOG_WARN, "a real fault"},
        {LOG_WARN, "a real fault"},
        {LOG_ERROR, "worse"},
    };
    EXPECT_EQ(Lines(), expected);
}

}  // namespace
