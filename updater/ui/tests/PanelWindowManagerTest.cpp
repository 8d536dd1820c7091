// The updater's panel as a real window manager (openbox) and a desktop meet it, with real X
// input: its title and task-bar entry as X holds them, minimising with a tray on the desktop and
// without one, the tray icon's single click, and the window manager's move by the title band.
// Skipped where no window manager runs (run as the test updater_ui_wm).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QTest>
#include <chrono>
#include <memory>
#include <string>

#include "testing/WindowSystem.h"
#include "testing/XWindows.h"
#include "updater/ui/UpdateController.h"
#include "updater/ui/UpdaterApp.h"
#include "updater/ui/UpdaterMainDlg.h"
#include "updater/ui/UpgradePanel.h"
#include "updater/ui/tests/UpdaterFixture.h"
#include "updater/ui/tests/XDesktop.h"

namespace {

using namespace std::chrono_literals;
using UpdaterTest::DesktopTray;
using UpdaterTest::NearColour;
using UpdaterTest::ReadXWindow;
using UpdaterTest::StandinLobby;
using UpdaterTest::UpdaterHome;
using UpdaterTest::XInput;
using UpdaterTest::XWindowState;

constexpr int kIconic = 3;  // WM_STATE
constexpr int kNormal = 1;

class PanelUnderWindowManager : public ::testing::Test {
  protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb") ||
            !Testing::WindowManagerRuns()) {
            GTEST_SKIP() << "no window manager on this display";
        }
        ASSERT_TRUE(m_home.IsValid());
        ASSERT_TRUE(m_input.IsValid()) << "no XTest on this display";
    }
    void TearDown() override {
        if (m_dialog && m_dialog->Panel() != nullptr && m_dialog->Panel()->isVisible()) {
            Testing::SaveScreenIfFailed(m_dialog->Panel());
        }
        m_dialog.reset();
        if (m_app) m_app->ExitInstance();
        m_app.reset();
        m_lobby.reset();
        // The icon has gone with the updater; then the desktop's tray.
        m_tray.reset();
    }

    // Handles the test's events, the tray answering its clients, until pred holds.
    template <class Pred>
    bool Wait(Pred pred, std::chrono::milliseconds bound = 20s) {
        return QTest::qWaitFor(
            [&] {
                if (m_tray) m_tray->Pump();
                return pred();
            },
            static_cast<int>(bound.count()));
    }

    // The updater as the lobby starts it (on a desktop with a tray or without), its panel
    // brought up by the lobby and managed by the window manager.
    void StartUpdater(bool desktopTray) {
        if (desktopTray) {
            m_tray = std::make_unique<DesktopTray>();
            ASSERT_TRUE(m_tray->IsValid()) << "the tray selection is taken";
        }
        m_lobby = std::make_unique<StandinLobby>(m_home);
        ASSERT_TRUE(m_lobby->Started());
        ASSERT_TRUE(m_lobby->Ready());
        m_app = std::make_unique<UpdaterApp>(m_home / "Refreshkit");
        ASSERT_TRUE(m_app->InitInstance({}));
        m_dialog = std::make_unique<UpdaterMainDlg>(*m_app);
        ASSERT_TRUE(m_dialog->OnInitDialog());
        ASSERT_FALSE(m_lobby->Next("connected").empty());
        ASSERT_TRUE(Wait([&] {
            return m_dialog->Controller()->GetState() == UpdateController::State::kLinked;
        }));
        m_lobby->Send({"pos", "0", "-1", "-1", "-1", "-1", "67"});  // to the front, shown
        ASSERT_TRUE(Wait([&] { return Panel().isVisible(); }));
        ASSERT_TRUE(Testing::WaitManaged(&Panel()));
        ASSERT_TRUE(Wait([&] { return Read().viewable; }));
    }

    UpgradePanel& Panel() { return *m_dialog->Panel(); }
    // Shown under its own title, with a task-bar entry only where no tray icon stands for it.
    void ExpectShownAsTheDesktopWants(bool tray) {
        EXPECT_EQ(Panel().InTray(), tray);
        const XWindowState shown = Read();
        EXPECT_EQ(shown.title, "自动更新");
        EXPECT_EQ(shown.skipsTaskBar, tray);
        EXPECT_EQ(shown.wmState, kNormal);
    }
    XWindowState Read() { return ReadXWindow(Testing::XWindowOf(&Panel())); }
    // A point of the panel, on the screen where X has it.
    QPoint OnScreen(QPoint inPanel) { return Read().position + inPanel; }
    // The panel's title band is what the screen shows at its place.
    bool ShownOnScreen() {
        const QImage shot = Testing::ScreenImage(&Panel());
        return !shot.isNull() && NearColour(shot.pixel(300, 14), QColor(246, 200, 120));
    }

    UpdaterHome m_home;
    XInput m_input;
    std::unique_ptr<DesktopTray> m_tray;
    std::unique_ptr<StandinLobby> m_lobby;
    std::unique_ptr<UpdaterApp> m_app;
    std::unique_ptr<UpdaterMainDlg> m_dialog;
};

const QPoint kMinimizeButton(400, 8);

// The tray icon stands for the updater: the panel has no task-bar entry, minimising hides it to
// the tray, and one click on the icon brings it back.
TEST_F(PanelUnderWindowManager, WithATrayThePanelHidesToItAndOneClickOnTheIconBringsItBack) {
    ASSERT_NO_FATAL_FAILURE(StartUpdater(true));
    ExpectShownAsTheDesktopWants(true);
    ASSERT_TRUE(Wait([&] { return !m_tray->FirstIcon().isEmpty(); })) << "no icon docked";

    m_input.Click(OnScreen(kMinimizeButton));
    ASSERT_TRUE(Wait([&] { return !Read().viewable && !Panel().isVisible(); }));

    m_input.Click(m_tray->FirstIcon().center());
    EXPECT_TRUE(Wait([&] { return Read().viewable && ShownOnScreen(); }))
        << "one click on the tray icon did not bring the panel back";
    EXPECT_TRUE(Read().skipsTaskBar);
}

// Without a tray the panel keeps its entry in the task bar, minimises as a window does, and the
// task bar brings it back.
TEST_F(PanelUnderWindowManager, WithoutATrayThePanelMinimisesAsAWindowAndTheTaskBarBringsItBack) {
    ASSERT_NO_FATAL_FAILURE(StartUpdater(false));
    ExpectShownAsTheDesktopWants(false);

    m_input.Click(OnScreen(kMinimizeButton));
    ASSERT_TRUE(Wait([&] { return Read().wmState == kIconic; }))
        << "not minimised: WM_STATE " << Read().wmState;
    EXPECT_FALSE(Read().viewable);
    EXPECT_FALSE(Read().skipsTaskBar);

    UpdaterTest::ActivateAsTaskBar(Testing::XWindowOf(&Panel()));
    EXPECT_TRUE(Wait([&] { return Read().wmState == kNormal && Read().viewable; }));
    EXPECT_TRUE(Wait([&] { return ShownOnScreen(); }));
}

// The install window stands on top while the lobby installs, with no task-bar entry of its own.
TEST_F(PanelUnderWindowManager, TheInstallWindowHasNoTaskBarEntry) {
    ASSERT_NO_FATAL_FAILURE(StartUpdater(false));
    Panel().ShowInstallWindow();
    QWidget* install = Panel().GetInstallWnd();
    ASSERT_NE(install, nullptr);
    ASSERT_TRUE(Testing::WaitManaged(install));
    ASSERT_TRUE(Wait([&] { return ReadXWindow(Testing::XWindowOf(install)).viewable; }));
    EXPECT_TRUE(ReadXWindow(Testing::XWindowOf(install)).skipsTaskBar);
    EXPECT_FALSE(Read().viewable);
}

// Counts the left-button presses that reach the widgets of the watched window.
class PressCount : public QObject {
  public:
    explicit PressCount(QWidget* window) : m_window(window) { qApp->installEventFilter(this); }
    ~PressCount() override { qApp->removeEventFilter(this); }
    int Count() const { return m_count; }
    bool eventFilter(QObject* target, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(target);
        if (event->type() == QEvent::MouseButtonPress && widget != nullptr &&
            widget->window() == m_window &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            ++m_count;
        }
        return false;
    }

  private:
    QWidget* m_window;
    int m_count = 0;
};

// The window manager moves the panel by its title band as it moves any window: the move follows
// the pointer, Escape cancels it and puts the panel back, and a release leaves it where it went.
TEST_F(PanelUnderWindowManager, TheWindowManagerMovesThePanelByItsTitleBand) {
    ASSERT_NO_FATAL_FAILURE(StartUpdater(false));
    const QPoint start = Read().position;
    const QPoint grip = start + QPoint(100, 10);
    const QPoint moved(60, 30);
    PressCount presses(&Panel());

    // Presses on the band and drags until the panel follows: the move starts once the panel
    // has had the press, and follows the motion after that.
    auto dragTo = [&](QPoint offset) {
        const int before = presses.Count();
        m_input.Press(grip);
        if (!Wait([&] { return presses.Count() > before; })) return false;
        int step = 0;
        return Wait([&] {
            m_input.MoveTo(grip + offset + QPoint(++step % 2, 0));
            m_input.MoveTo(grip + offset);
            return Read().position == start + offset;
        });
    };

    ASSERT_TRUE(dragTo(moved)) << "at " << Read().position.x() << "," << Read().position.y();
    m_input.Key("Escape");
    EXPECT_TRUE(Wait([&] { return Read().position == start; }))
        << "the move was not the window manager's: Escape left it at " << Read().position.x() << ","
        << Read().position.y();
    m_input.Release(grip + moved);

    ASSERT_TRUE(dragTo(moved));
    m_input.Release(grip + moved);
    EXPECT_TRUE(Wait([&] { return Panel().pos() == start + moved && ShownOnScreen(); }));
}

}  // namespace
