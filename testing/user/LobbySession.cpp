/*
 * Runs the lobby as a user would meet it: on a screen of its own, against a local platform, with a
 * temporary folder for its files. Start fills the folder, then starts the screen, the platform and
 * the lobby in that order; Stop takes them down and removes the folder. In between, a test finds
 * windows by size and pictures by their pixels, clicks and types, and reads what the platform has
 * written to its journal. The waits go through WaitUntil, which polls a condition up to a limit.
 * Whatever reads the session's files has to be called before Stop, which forgets the folder.
 */
#include "testing/user/LobbySession.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "updater/Core/IniFile.h"

namespace UserTest {

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, so the polling callers can ask for a log or
// a record before its program has created it.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The environment variable goes before the folder fixed at build time.
std::string BuildDir() {
    const char* dir = std::getenv("LOBBY_BINARY_DIR");
    return dir != nullptr ? dir : USER_BINARY_DIR;
}

}  // namespace

// An empty field name leaves the value out of the comparison: server and id are then enough. The
// arguments are captured by value because the matcher is used after this call has returned.
JournalMatch Message(std::string server, int id, std::string field, std::string value) {
    return [=](const Peer::JournalEntry& e) {
        return e.server == server && e.id == id && (field.empty() || e.Field(field) == value);
    };
}

JournalMatch Fetched(std::string path) {
    return [=](const Peer::JournalEntry& e) {
        return e.server == "config" && e.name == "GET" && e.Field("path") == path;
    };
}

JournalMatch Closed(std::string server) {
    return [=](const Peer::JournalEntry& e) { return e.server == server && e.name == "CLOSED"; };
}

CLobbySession::CLobbySession() : m_world(Peer::DefaultWorld()) {}

CLobbySession::~CLobbySession() { Stop(); }

// A failed step leaves its reason in m_error and returns at once. What was started by then stays
// up until Stop, which the destructor calls too.
bool CLobbySession::Start(const std::vector<std::string>& outdated) {
    // mkdtemp writes the final name over the six X, so it needs a string it may change.
    std::string pattern = (fs::temp_directory_path() / "userroad-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        m_error = "no temporary folder";
        return false;
    }
    m_work = pattern;
    // The slash at the end belongs to the value: relative paths are appended to it directly.
    m_home = m_work + "/home/";
    if (!FillHome()) return false;
    // The screen has to be up before the lobby's environment is put together, since DISPLAY is its
    // name.
    if (!m_screen.Start()) {
        m_error = m_screen.Error();
        return false;
    }

    std::vector<std::string> args = {"--home",        m_home,
                                     "--journal",     m_work + "/journal.txt",
                                     "--modules",     m_work + "/modules",
                                     "--module-pace", "100"};
    for (const std::string& key : outdated) {
        args.push_back("--outdated");
        args.push_back(key);
    }
    if (!m_platform.Start(USER_PLATFORM_PROGRAM, args, {}, m_work + "/platform.log")) {
        m_error = "LocalPlatform cannot be started";
        return false;
    }
    // A started process is not yet one that answers, so the lobby waits until the platform's log
    // holds the word READY between spaces.
    const bool ready = WaitUntil(
        [&] { return ReadText(m_work + "/platform.log").find(" READY ") != std::string::npos; },
        60s);
    if (!ready) {
        m_error = "the platform did not start: " + ReadText(m_work + "/platform.log");
        return false;
    }

    std::vector<std::string> env = {
        "DISPLAY=" + m_screen.Name(),
        "QT_QPA_PLATFORM=xcb",
        "LOBBY_HOME=" + m_home,
        "XDG_RUNTIME_DIR=" + m_work + "/runtime",
        "LOBBY_PROTECT_DIR=" + m_work + "/protect",
        "TESTGAME_RECORD=" + m_work + "/testgame.txt",
        "SDL_AUDIODRIVER=dummy",
        // The web panels' engine: software drawing without a GPU; its sandbox refuses root.
        "QT_QUICK_BACKEND=software",
        "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu",
        // Its own size mismatch and leaks are not the lobby's.
        "ASAN_OPTIONS=new_delete_type_mismatch=0:detect_leaks=1",
        "LSAN_OPTIONS=print_suppressions=0:suppressions=" + m_work + "/lsan.supp",
    };
    if (geteuid() == 0) env.push_back("QTWEBENGINE_DISABLE_SANDBOX=1");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the lobby starts and reads it.
    std::ofstream(m_work + "/lsan.supp") << "leak:libQt6WebEngineCore\nleak:libfontconfig\n";
    if (!m_lobby.Start(USER_LOBBY_PROGRAM, {}, env, m_work + "/lobby.log")) {
        m_error = "Lobby cannot be started";
        return false;
    }
    return true;
}

// Lays out the folders under m_work. Needs m_work and m_home to be set, and runs before the
// platform and the lobby, which are both given paths in here.
bool CLobbySession::FillHome() {
    const std::string build = BuildDir();
    std::error_code ec;
    for (const char* folder : {"home", "runtime", "protect", "modules"}) {
        fs::create_directories(m_work + "/" + folder, ec);
    }
    ::chmod((m_work + "/runtime").c_str(), 0700);
    ::chmod((m_work + "/protect").c_str(), 0700);
    for (const char* folder : {"resource", "skin", "head", "mail", "prop", "bigwheel"}) {
        // A folder the build did not produce is passed over; only a copy that fails ends the
        // start.
        if (!fs::is_directory(build + "/" + folder)) continue;
        fs::copy(build + "/" + folder, m_home + folder, fs::copy_options::recursive, ec);
        if (ec) {
            m_error = "cannot copy " + build + "/" + folder + ": " + ec.message();
            return false;
        }
    }
    // The lobby starts the updater of its own program directory. The test game is not installed:
    // the platform serves it as the update of the module the directory has an older version of.
    fs::copy_file(USER_REFRESHKIT_PROGRAM, m_home + "Refreshkit", ec);
    // The second copy would overwrite the error of the first, so it is made only when the first
    // succeeded.
    if (!ec) {
        fs::copy(build + "/games/testgame", m_work + "/modules/testgame",
                 fs::copy_options::recursive, ec);
    }
    if (ec) {
        m_error = "cannot copy the updater or the test game: " + ec.message();
        return false;
    }
    return true;
}

// The lobby goes first, while the platform and the screen it uses are still there. A second call
// finds the children ended, the list of updaters empty and no folder to remove, so the destructor
// may follow an explicit Stop.
void CLobbySession::Stop() {
    m_lobby.Stop(SIGTERM);
    for (pid_t updater : m_updaters) {
        // Only a process this session saw on its screen, and only while it still runs.
        if (::kill(updater, 0) == 0) ::kill(updater, SIGKILL);
    }
    m_updaters.clear();
    m_platform.Stop(SIGTERM);
    m_screen.Stop();
    // Empty before Start and after an earlier Stop; then there is nothing to remove.
    if (!m_work.empty()) {
        std::error_code ec;
        fs::remove_all(m_work, ec);
        m_work.clear();
    }
}

std::string CLobbySession::Home(const std::string& relative) const { return m_home + relative; }

// Reads from the copy in the session's home, so the home must have been filled.
QImage CLobbySession::Skin(const std::string& relative, int count, int index) const {
    return SkinFrame(Home("resource/" + relative), count, index);
}

// The value is written as red, green and blue: "12, 34, 56" gives QColor(12, 34, 56), blanks
// around the numbers allowed. A file that does not load, or a value without exactly three parts,
// gives an invalid colour.
QColor CLobbySession::SkinColour(const std::string& relative, const std::string& section,
                                 const std::string& key) const {
    CIniFile ini(Home("resource/" + relative));
    if (!ini.Load()) return {};
    const QStringList parts = QString::fromStdString(ini.GetValue(section, key)).split(',');
    if (parts.size() != 3) return {};
    return QColor(parts[0].trimmed().toInt(), parts[1].trimmed().toInt(),
                  parts[2].trimmed().toInt());
}

// Unlike the skin methods it takes a path from the home itself, not from its resource folder.
// "8,20" gives the point (8, 20); a value without exactly two parts gives nullopt.
std::optional<QPoint> CLobbySession::IniPoint(const std::string& relative,
                                              const std::string& section,
                                              const std::string& key) const {
    CIniFile ini(Home(relative));
    if (!ini.Load()) return std::nullopt;
    const QStringList parts = QString::fromStdString(ini.GetValue(section, key)).split(',');
    if (parts.size() != 2) return std::nullopt;
    return QPoint(parts[0].trimmed().toInt(), parts[1].trimmed().toInt());
}

std::vector<TopWindow> CLobbySession::LobbyWindows() {
    std::vector<TopWindow> shown;
    for (const TopWindow& w : m_screen.Windows()) {
        if (w.viewable && w.pid == m_lobby.Pid()) shown.push_back(w);
    }
    return shown;
}

// Takes for an updater's window what is visible, has a known process and belongs neither to the
// lobby nor to the platform. It also notes the process ids, each once, and Stop relies on them: an
// updater whose window was never asked for here is not ended there.
std::vector<TopWindow> CLobbySession::UpdaterWindows() {
    std::vector<TopWindow> shown;
    for (const TopWindow& w : m_screen.Windows()) {
        if (!w.viewable || w.pid == 0 || w.pid == m_lobby.Pid() || w.pid == m_platform.Pid()) {
            continue;
        }
        if (std::find(m_updaters.begin(), m_updaters.end(), w.pid) == m_updaters.end()) {
            m_updaters.push_back(w.pid);
        }
        shown.push_back(w);
    }
    return shown;
}

WindowMatch CLobbySession::SizedLike(const QImage& background) {
    return SizedLike(background.size());
}

// One pixel of difference is allowed each way: for 300x200 a window of 299x201 matches, one of
// 302x200 does not. An empty size, as a picture that did not load has, matches no window.
WindowMatch CLobbySession::SizedLike(const QSize& size) {
    return [size](const TopWindow& w) {
        return !size.isEmpty() && std::abs(w.rect.width() - size.width()) <= 1 &&
               std::abs(w.rect.height() - size.height()) <= 1;
    };
}

WindowMatch CLobbySession::SizedLike(const std::string& skinPicture) const {
    return SizedLike(Skin(skinPicture));
}

// Goes through the windows from the end of the list, so of several that match the last one is
// returned.
std::optional<TopWindow> CLobbySession::WaitWindow(const WindowMatch& match,
                                                   std::chrono::milliseconds limit) {
    std::optional<TopWindow> found;
    WaitUntil(
        [&] {
            const auto windows = LobbyWindows();
            for (auto w = windows.rbegin(); w != windows.rend(); ++w) {
                if (match(*w)) {
                    found = *w;
                    return true;
                }
            }
            return false;
        },
        limit);
    return found;
}

// True as soon as no visible window of the lobby matches, which includes a lobby that shows no
// window at all.
bool CLobbySession::WaitWindowGone(const WindowMatch& match, std::chrono::milliseconds limit) {
    return WaitUntil(
        [&] {
            const auto windows = LobbyWindows();
            return std::none_of(windows.begin(), windows.end(), match);
        },
        limit);
}

// Takes a new picture of the screen in each round, and returns the first place found. The place is
// in screen coordinates, so callers can click its centre as it is.
std::optional<QRect> CLobbySession::WaitPicture(const QImage& picture, const QRect& area,
                                                std::chrono::milliseconds limit) {
    std::optional<QRect> found;
    WaitUntil(
        [&] {
            const auto places = FindPicture(m_screen.Grab(), picture, area, 6, 1);
            if (!places.empty()) found = places.front();
            return found.has_value();
        },
        limit);
    return found;
}

bool CLobbySession::ClickPicture(const QImage& picture, const QRect& area,
                                 std::chrono::milliseconds limit) {
    const auto place = WaitPicture(picture, area, limit);
    if (!place) return false;
    m_screen.Click(place->center());
    return true;
}

// True once area has kept the same pixels for settle. A change starts the time anew: with a settle
// of 500 ms and a last change seen after 300 ms, it returns after about 800 ms. A limit shorter
// than settle therefore ends in false.
bool CLobbySession::WaitStill(const QRect& area, std::chrono::milliseconds settle,
                              std::chrono::milliseconds limit) {
    QImage last = m_screen.Grab();
    auto since = std::chrono::steady_clock::now();
    return WaitUntil(
        [&] {
            const QImage now = m_screen.Grab();
            if (ChangedPixels(last, now, area) != 0) {
                last = now;
                since = std::chrono::steady_clock::now();
                return false;
            }
            return std::chrono::steady_clock::now() - since >= settle;
        },
        limit);
}

bool CLobbySession::ClickAndType(const TopWindow& window, QPoint at, const std::string& text,
                                 std::chrono::milliseconds limit) {
    m_screen.Click(at);
    // Keys go to the window that has the focus, so typing waits until that is the clicked one. On
    // false nothing has been typed.
    if (!WaitUntil([&] { return m_screen.FocusWindow() == window.id; }, limit)) return false;
    m_screen.Type(text);
    return true;
}

// Asks through UpdaterWindows, so the updater it finds is also noted for Stop.
std::optional<TopWindow> CLobbySession::WaitUpdaterWindow(std::chrono::milliseconds limit) {
    std::optional<TopWindow> found;
    WaitUntil(
        [&] {
            const auto shown = UpdaterWindows();
            if (!shown.empty()) found = shown.back();
            return found.has_value();
        },
        limit);
    return found;
}

// Describes the visible windows that contain the point, for the text of a failed check. The list
// is gone through from its end, and each window gives its id, class, position and size, such as
// "0x1a Lobby 10,20 300x200".
std::string CLobbySession::WindowsAt(QPoint at) {
    // Kept for SaveLogs, which asks the running lobby for its widget at this point.
    m_asked = at;
    const std::vector<TopWindow> windows = m_screen.Windows();
    std::string text;
    for (auto w = windows.rbegin(); w != windows.rend(); ++w) {
        if (!w->viewable || !w->rect.contains(at)) continue;
        if (!text.empty()) text += "; ";
        text += QString::asprintf("0x%lx %s %d,%d %dx%d", w->id, w->className.c_str(), w->rect.x(),
                                  w->rect.y(), w->rect.width(), w->rect.height())
                    .toStdString();
    }
    return text.empty() ? "none" : text;
}

// The whole window has to lie on the screen; one that reaches over an edge by a single pixel gives
// false.
bool CLobbySession::OnScreen(const TopWindow& window) {
    return QRect(QPoint(0, 0), m_screen.Size()).contains(window.rect);
}

// The limit is for the message box alone. Once it shows, its button gets 5 seconds more, and is
// looked for only inside the box, in the first of the picture's four frames.
std::optional<QRect> CLobbySession::BoxButton(const std::string& picture,
                                              std::chrono::milliseconds limit) {
    const auto box = WaitWindow(SizedLike("msgbox/msgbox.png"), limit);
    if (!box) return std::nullopt;
    return WaitPicture(Skin(picture, 4, 0), box->rect, 5s);
}

std::optional<TopWindow> CLobbySession::WaitLoginWindow(std::chrono::milliseconds limit) {
    const auto login = WaitWindow(SizedLike("login/bkg.png"), limit);
    // The order matters: the window is tested before its rectangle is used, and stillness is
    // judged only after the advert's page has been fetched, since its arrival can still change the
    // picture. The journal is searched from its start, so a fetch for an earlier login window
    // counts too.
    if (!login || WaitJournal(Fetched("/advert.html"), 0, limit) < 0 || !WaitStill(login->rect)) {
        return std::nullopt;
    }
    return login;
}

// The edits are found by their background colour from the skin's settings, inside the login
// window. The first box found takes the account, the second the password, and the login button is
// clicked last.
bool CLobbySession::TypeLogin(const TopWindow& login, const std::string& account,
                              const std::string& password) {
    const auto edits =
        FindBoxes(m_screen.Grab(), SkinColour("login/config.ini", "config", "editbkgcolor"),
                  login.rect, {100, 12}, {320, 40});
    // With fewer than two boxes nothing is clicked or typed.
    if (edits.size() < 2) return false;
    // What an edit held before is selected and typed over.
    for (size_t i = 0; i < 2; ++i) {
        m_screen.Click(edits[i].center());
        if (!WaitUntil([&] { return m_screen.FocusWindow() == login.id; }, 10s)) return false;
        m_screen.Key("ctrl+a");
        m_screen.Type(i == 0 ? account : password);
    }
    return ClickPicture(Skin("login/btn_login.png", 4, 0), login.rect, 5s);
}

// The place comes from the game's own settings, as an offset from the window's top left corner.
// The picture must then really show there.
std::optional<QRect> CLobbySession::GameCloseButton(const TopWindow& window,
                                                    std::chrono::milliseconds limit) {
    const QImage close = SkinFrame(Home("games/testgame/dlg/btn_cls.png"), 4);
    const auto at = IniPoint("games/testgame/dlg/config.ini", "config", "btnclspt");
    if (!at) return std::nullopt;
    const QRect place(window.rect.topLeft() + *at, close.size());
    // One pixel of play on each side: a 20x20 button is looked for in an area of 22x22.
    return WaitPicture(close, place.adjusted(-1, -1, 1, 1), limit);
}

// Finds a button the game draws without a window of its own. The game's record tells the area the
// room was given, and the pixels down the middle of that area tell where the button is.
std::optional<QPoint> CLobbySession::GameButton(const TopWindow& window, int roomId,
                                                std::chrono::milliseconds limit) {
    std::optional<QPoint> found;
    WaitUntil(
        [&] {
            // Read again in each round, as the game adds lines while it runs. Lines of another
            // room, another call or too few numbers are passed over, and a later SetRect replaces
            // an earlier one.
            std::istringstream calls(ReadText(m_work + "/testgame.txt"));
            std::optional<QRect> area;
            for (std::string line; std::getline(calls, line);) {
                std::istringstream fields(line);
                int room = 0, left = 0, top = 0, right = 0, bottom = 0;
                std::string call;
                if (fields >> room >> call >> left >> top >> right >> bottom && room == roomId &&
                    call == "SetRect") {
                    // Right and bottom in the record lie one past the last pixel, while a QRect
                    // built from two points includes both. Left 10 and right 50 become the columns
                    // 10 to 49, a width of 40.
                    area = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1))
                               .translated(window.rect.topLeft());
                }
            }
            if (!area) return false;
            const QImage shown = m_screen.Grab();
            const int x = area->center().x();
            // Just inside the edge, which the game window may outline.
            const QRgb ground = shown.pixel(x, area->top() + 2);
            // True when at least one of the three colour parts differs from the ground by more
            // than the given amount.
            auto apart = [&](int y, int by) {
                const QRgb p = shown.pixel(x, y);
                return std::abs(qRed(p) - qRed(ground)) > by ||
                       std::abs(qGreen(p) - qGreen(ground)) > by ||
                       std::abs(qBlue(p) - qBlue(ground)) > by;
            };
            // Downwards to the first pixel that is clearly not ground, by more than 40.
            int top = area->top() + 2;
            while (top < area->bottom() && !apart(top, 40)) ++top;
            // The end is judged more strictly than the start: only a pixel within 12 of the ground
            // ends the button, so its paler rows still count as part of it.
            int bottom = top + 3;
            while (bottom < area->bottom() && apart(bottom, 12)) ++bottom;
            // No button, or one whose lower end was not found: the game may still be drawing, so
            // the next round looks again.
            if (top >= area->bottom() || bottom >= area->bottom()) return false;
            // Halfway between the two ends: a button from row 120 to row 140 is clicked at row
            // 130.
            found = QPoint(x, (top + bottom) / 2);
            return true;
        },
        limit);
    return found;
}

bool CLobbySession::SaveScreen(const std::string& file) {
    std::error_code ec;
    fs::create_directories(fs::path(file).parent_path(), ec);
    return m_screen.Grab().save(QString::fromStdString(file));
}

// Copies what a failed run leaves to look at, with prefix before each name. Errors go into ec and
// are passed over, so a log that was never written does not keep the others from being saved. Has
// to run before Stop, which removes the sources.
void CLobbySession::SaveLogs(const std::string& prefix) const {
    std::error_code ec;
    fs::create_directories(fs::path(prefix).parent_path(), ec);
    for (const char* name : {"journal.txt", "platform.log", "lobby.log", "testgame.txt"}) {
        fs::copy_file(m_work + "/" + name, prefix + "." + name,
                      fs::copy_options::overwrite_existing, ec);
    }
    fs::copy_file(m_home + "refreshkit.log", prefix + ".refreshkit.log",
                  fs::copy_options::overwrite_existing, ec);
    // The folders below log are flattened to plain file names, so of two files with the same name
    // the one copied later remains.
    for (const auto& log : fs::recursive_directory_iterator(m_home + "log", ec)) {
        if (log.is_regular_file(ec)) {
            fs::copy_file(log.path(), prefix + "." + log.path().filename().string(),
                          fs::copy_options::overwrite_existing, ec);
        }
    }
    // Where each of the lobby's threads is, when a debugger is at hand: a lobby that does not
    // answer shows what it waits for.
    const pid_t pid = m_lobby.Pid();
    // Signal 0 sends nothing and only tells whether the process exists. An id of 0 must not get
    // that far, as kill would take it for the caller's own group.
    if (pid > 0 && ::kill(pid, 0) == 0 && fs::exists("/usr/bin/gdb", ec)) {
        CChild gdb;
        // Qt's own idea of the pointer: the windows under it and pressed, the buttons held, and
        // whatever would take the events from the window under it.
        std::vector<std::string> commands = {
            "set unwindonsignal on",
            "thread apply all bt",
            "x/2gx &'_ZN22QGuiApplicationPrivate18currentMouseWindowE'",
            "x/2gx &'_ZN22QGuiApplicationPrivate23currentMousePressWindowE'",
            "x/wx &'_ZN22QGuiApplicationPrivate13mouse_buttonsE'",
            "p/x ((unsigned long(*)(void*))'_ZNK7QWindow5winIdEv')("
            "*(void**)&'_ZN22QGuiApplicationPrivate18currentMouseWindowE')",
            "p ((void*(*)(void))'_ZN15QGuiApplication11modalWindowEv')()",
            "p ((void*(*)(void))'_ZN7QWidget12mouseGrabberEv')()",
            "p ((void*(*)(void))'_ZN12QApplication17activePopupWidgetEv')()",
        };
        if (m_asked) {
            // The widget Qt finds at the point a failure last asked about, and its class.
            commands.push_back("set $at = (int*)malloc(8)");
            // A QPoint is two ints, x before y, which is why 8 bytes were allocated.
            commands.push_back("set $at[0] = " + std::to_string(m_asked->x()));
            commands.push_back("set $at[1] = " + std::to_string(m_asked->y()));
            commands.push_back(
                "set $w = ((void*(*)(void*))'_ZN12QApplication8widgetAtERK6QPoint')($at)");
            commands.push_back("p $w");
            // Its class: the meta-object from the first entry of its table of virtuals.
            commands.push_back(
                "p ((const char*(*)(void*))'_ZNK11QMetaObject9classNameEv')("
                "((void*(*)(void*))(**(void***)$w))($w))");
        }
        // The debugger runs the -ex commands in the order given and leaves after the last. The
        // order counts: the stacks are printed before functions are called inside the lobby, and
        // $at and $w are set before they are used.
        std::vector<std::string> args = {"-batch", "-p", std::to_string(pid)};
        for (const std::string& command : commands) {
            args.push_back("-ex");
            args.push_back(command);
        }
        if (gdb.Start("/usr/bin/gdb", args, {}, prefix + ".lobby-stacks.txt")) {
            // If it takes longer than this, the destructor of gdb kills it at the end of the
            // block.
            gdb.Wait(120s);
        }
    }
}

// Parses the whole file on each call, so the result is a snapshot and does not grow.
std::vector<Peer::JournalEntry> CLobbySession::Journal() const {
    return Peer::ParseJournal(ReadText(m_work + "/journal.txt"));
}

// Returns the index of the first match at or after from, or -1 when the limit has passed. A caller
// that wants the next match passes the returned index plus one: after 7 it asks from 8.
long CLobbySession::WaitJournal(const JournalMatch& match, size_t from,
                                std::chrono::milliseconds limit) const {
    long at = -1;
    WaitUntil(
        [&] {
            const auto entries = Journal();
            for (size_t i = from; i < entries.size(); ++i) {
                if (match(entries[i])) {
                    at = static_cast<long>(i);
                    return true;
                }
            }
            return false;
        },
        limit);
    return at;
}

// The condition is tested before the clock, so a limit of 0 still tests once, and the last pause
// is followed by one more test. With a limit of 120 ms and a quick condition the tests come at
// about 0, 50, 100 and 150 ms. The limit does not interrupt a condition that is itself slow.
bool CLobbySession::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(50ms);
    }
}

}  // namespace UserTest
