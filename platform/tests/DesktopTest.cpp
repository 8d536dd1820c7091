#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/Desktop.h"

namespace {

// An environment variable set or unset for the object's life, then put back.
class EnvGuard {
  public:
    EnvGuard(const char* name, std::optional<std::string> value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        Set(value);
    }
    ~EnvGuard() { Set(m_old); }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

  private:
    void Set(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(m_name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(m_name.c_str());
        }
    }
    std::string m_name;
    std::optional<std::string> m_old;
};

// A display whose socket does not exist: no server answers there.
std::string SilentDisplay() {
    for (int n = 4242;; ++n) {
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n))) {
            return ":" + std::to_string(n);
        }
    }
}

std::optional<std::string> PlatformVariable() {
    const char* value = std::getenv("QT_QPA_PLATFORM");
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

// Without an X server nothing is asked for, and a platform the user chose is never changed.
TEST(Desktop, NoXServerLeavesThePlatformToQt) {
    const struct {
        std::optional<std::string> display;
        std::optional<std::string> platform;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {SilentDisplay(), std::nullopt},
        {SilentDisplay(), ""},
        {SilentDisplay(), "wayland"},
    };
    for (const auto& c : cases) {
        EnvGuard display("DISPLAY", c.display);
        EnvGuard platform("QT_QPA_PLATFORM", c.platform);
        EXPECT_FALSE(Platform::XServerReachable());
        EXPECT_FALSE(Platform::AskForXcb());
        EXPECT_EQ(PlatformVariable(), c.platform);
    }
}

// Run on a virtual X display of its own (cmake/run-xvfb), as under Wayland with XWayland.
TEST(DesktopOnScreen, AnXServerThatAnswersIsAskedForWhenNoPlatformIsChosen) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
    const struct {
        std::optional<std::string> platform;
        std::optional<std::string> after;
    } cases[] = {
        {std::nullopt, "xcb"},
        {"", "xcb"},
        {"wayland", "wayland"},
        {"offscreen", "offscreen"},
    };
    ASSERT_TRUE(Platform::XServerReachable());
    for (const auto& c : cases) {
        EnvGuard platform("QT_QPA_PLATFORM", c.platform);
        EXPECT_EQ(Platform::AskForXcb(), c.after != c.platform);
        EXPECT_EQ(PlatformVariable(), c.after);
    }
}

}  // namespace
