// UserTest::CLobbySession: the lobby as a person meets it. A program directory of its own filled
// from the build (the generated skin, the head, item and wheel pictures, the updater), a virtual
// X display, the local platform as a process (serving the test game's update, which the program
// directory holds at an older version) and the real Lobby program on that display. It finds what
// the screen shows by the skin's own pictures and colours (Pictures.h) and the windows by the
// places the X server gives them, gives input as X events, and reads the platform's journal.
//
//   UserTest::CLobbySession lobby;
//   ASSERT_TRUE(lobby.Start()) << lobby.Error();
//   auto login = lobby.WaitWindow(lobby.SizedLike("login/bkg.png"));
//   lobby.Screen().Click(...);
//   EXPECT_GE(lobby.WaitJournal(UserTest::Message("lobby", 11001)), 0);
//
// Every wait has a limit and polls; none sleeps longer than a poll. One thread uses it.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testing/peer/Journal.h"
#include "testing/peer/World.h"
#include "testing/user/Child.h"
#include "testing/user/Pictures.h"
#include "testing/user/XScreen.h"

namespace UserTest {

using namespace std::chrono_literals;

using JournalMatch = std::function<bool(const Peer::JournalEntry&)>;
// A message of a server by its id, optionally with one field's value.
JournalMatch Message(std::string server, int id, std::string field = {}, std::string value = {});
// The configuration host's answer to a GET of path.
JournalMatch Fetched(std::string path);
// A connection of a server that closed.
JournalMatch Closed(std::string server);

using WindowMatch = std::function<bool(const TopWindow&)>;

class CLobbySession {
  public:
    CLobbySession();
    ~CLobbySession();
    CLobbySession(const CLobbySession&) = delete;
    CLobbySession& operator=(const CLobbySession&) = delete;

    // Fills the program directory, starts the display, the platform and the lobby; false (with
    // Error()) when one of them does not come up. outdated: the modules the program directory
    // holds at an older version ("testgame"; "Lobby" for the lobby's upgrade prompt).
    bool Start(const std::vector<std::string>& outdated = {"testgame"});
    // Ends what still runs: the lobby (SIGTERM, then SIGKILL), the updater, the platform, the
    // display.
    void Stop();
    const std::string& Error() const { return m_error; }

    CXScreen& Screen() { return m_screen; }
    CChild& Lobby() { return m_lobby; }
    const Peer::World& World() const { return m_world; }
    // <program dir>/relative.
    std::string Home(const std::string& relative) const;
    const std::string& Work() const { return m_work; }

    // ---- the screen
    // A frame of a picture of the default skin (resource/<relative>).
    QImage Skin(const std::string& relative, int count = 1, int index = 0) const;
    // A colour of a skin config.ini (resource/<relative>), "r,g,b".
    QColor SkinColour(const std::string& relative, const std::string& section,
                      const std::string& key) const;
    // A point of a config.ini of the program folder (<program dir>/relative), "x,y".
    std::optional<QPoint> IniPoint(const std::string& relative, const std::string& section,
                                   const std::string& key) const;
    // The viewable windows of the lobby (by their process) or of the updater, lowest first.
    std::vector<TopWindow> LobbyWindows();
    std::vector<TopWindow> UpdaterWindows();
    // The topmost viewable window of the updater, waiting at most limit for one.
    std::optional<TopWindow> WaitUpdaterWindow(std::chrono::milliseconds limit = 30s);
    // A window as large as the skin picture it is drawn from (the window may be one pixel
    // larger each way).
    static WindowMatch SizedLike(const QImage& background);
    static WindowMatch SizedLike(const QSize& size);
    WindowMatch SizedLike(const std::string& skinPicture) const;
    // The topmost viewable window of the lobby that matches, waiting at most limit.
    std::optional<TopWindow> WaitWindow(const WindowMatch& match,
                                        std::chrono::milliseconds limit = 30s);
    // Waits at most limit until no viewable window of the lobby matches.
    bool WaitWindowGone(const WindowMatch& match, std::chrono::milliseconds limit = 30s);
    // Where the picture shows in area, waiting at most limit for it.
    std::optional<QRect> WaitPicture(const QImage& picture, const QRect& area,
                                     std::chrono::milliseconds limit = 30s);
    // Waits for the picture in area and clicks its middle; false when it does not show.
    bool ClickPicture(const QImage& picture, const QRect& area,
                      std::chrono::milliseconds limit = 30s);
    // Waits until area has looked the same for settle, at most limit.
    bool WaitStill(const QRect& area, std::chrono::milliseconds settle = 600ms,
                   std::chrono::milliseconds limit = 20s);
    // Clicks at into window and types text once the window has the keyboard (a window shown
    // without being activated takes it only from the click); false when it does not get it.
    bool ClickAndType(const TopWindow& window, QPoint at, const std::string& text,
                      std::chrono::milliseconds limit = 10s);
    // Whole on the screen, as a window must be for a person to use it.
    bool OnScreen(const TopWindow& window);
    // The shown windows that contain at, topmost first ("0x1a00007 Lobby 232,212 790x590; ..."):
    // where a click there goes, for a failure message.
    std::string WindowsAt(QPoint at);
    // The topmost message box on the screen and the place of its button drawn from picture
    // ("msgbox/btn_ok.png", "msgbox/btn_quitlobby.png"): the box is a window as large as the
    // skin's box picture, and only a button that shows can be pressed.
    std::optional<QRect> BoxButton(const std::string& picture,
                                   std::chrono::milliseconds limit = 15s);
    // The login window, once its advert page (which takes the keyboard when it has loaded) is
    // in and the window is still.
    std::optional<TopWindow> WaitLoginWindow(std::chrono::milliseconds limit = 90s);
    // Types the account and password into the login window's two edits (the boxes of the edit
    // colour the login skin names) and presses its login button; false when one of them does
    // not show or the window does not take the keyboard.
    bool TypeLogin(const TopWindow& login, const std::string& account, const std::string& password);
    // The test game's one button, at the top of the area the game window gives the module (as
    // the module records it: "<room> SetRect left top right bottom", window coordinates): the
    // first band, down the area's middle, that stands out from what lies just inside its top.
    // Waits at most limit for it to be drawn.
    std::optional<QPoint> GameButton(const TopWindow& window, int roomId,
                                     std::chrono::milliseconds limit = 15s);
    // The test game window's close button, where the game's skin puts it (until the new window
    // has drawn itself, its area may still show the table password prompt, whose close button
    // is the same picture). Waits at most limit for it to be drawn.
    std::optional<QRect> GameCloseButton(const TopWindow& window,
                                         std::chrono::milliseconds limit = 10s);
    // Saves what the screen shows.
    bool SaveScreen(const std::string& file);
    // Copies the platform's journal and the programs' output and logs (the updater's too) to
    // <prefix>.<name>. With gdb at hand it writes to <prefix>.lobby-stacks.txt where the lobby's
    // threads are, and what Qt makes of the pointer and of the point WindowsAt last told of.
    void SaveLogs(const std::string& prefix) const;

    // ---- the platform's journal
    std::vector<Peer::JournalEntry> Journal() const;
    // The position of the first entry at from or later that matches, waiting at most limit;
    // -1 when none comes.
    long WaitJournal(const JournalMatch& match, size_t from = 0,
                     std::chrono::milliseconds limit = 30s) const;
    size_t JournalSize() const { return Journal().size(); }

    // Polls done every 50 ms until it holds or limit passes.
    static bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

  private:
    bool FillHome();

    Peer::World m_world;
    std::string m_work;             // the session's own temporary folder, removed by Stop
    std::string m_home;             // the program directory, with a trailing '/'
    std::optional<QPoint> m_asked;  // the point WindowsAt last told of
    std::string m_error;
    CXScreen m_screen;
    CChild m_platform;
    CChild m_lobby;
    std::vector<pid_t> m_updaters;  // seen on screen, ended by Stop when they still run
};

}  // namespace UserTest
