// The installation as a user meets it: `cmake --install` of this build into a prefix of the
// test's own, the launcher started with a data folder of the test's own, and (on a virtual X
// display, the InstalledLobbyOnScreen suite) the installed lobby started through the launcher
// against the local platform.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr char kName[] = INSTALL_PACKAGE_NAME;
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Every file below dir (links as files), by its path relative to dir, with its bytes.
std::map<std::string, std::string> Tree(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
         ++it) {
        if (it->is_regular_file() || it->is_symlink()) {
            files[fs::relative(it->path(), dir).string()] = ReadFile(it->path());
        }
    }
    return files;
}

struct Result {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs a program to its end (at most two minutes) with env added to the test's environment;
// a value of nullopt removes the variable.
Result RunProgram(const std::string& program, const std::vector<std::string>& args,
                  const std::map<std::string, std::optional<std::string>>& env = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : env) {
        if (value) {
            environment.insert(QString::fromStdString(name), QString::fromStdString(*value));
        } else {
            environment.remove(QString::fromStdString(name));
        }
    }
    process.setProcessEnvironment(environment);
    QStringList arguments;
    for (const std::string& arg : args) arguments << QString::fromStdString(arg);
    process.start(QString::fromStdString(program), arguments);
    Result result;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput().toStdString();
    result.err = process.readAllStandardError().toStdString();
    return result;
}

// The key=value lines of a desktop file's [Desktop Entry] group.
std::map<std::string, std::string> DesktopEntry(const fs::path& path) {
    std::map<std::string, std::string> keys;
    std::istringstream in(ReadFile(path));
    bool inGroup = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] == '[') {
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.find('=');
        if (inGroup && equals != std::string::npos) {
            keys[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return keys;
}

// This build installed into a prefix of the test's own.
class Installed : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(m_dir.path().empty());
        const Result install = RunProgram(
            INSTALL_CMAKE, {"--install", INSTALL_BUILD_DIR, "--prefix", Prefix().string()});
        ASSERT_EQ(install.code, 0) << install.out << install.err;
    }
    fs::path Prefix() const { return fs::path(m_dir.path()) / "prefix"; }
    fs::path Data() const { return fs::path(m_dir.path()) / "data"; }
    fs::path Program() const { return Prefix() / INSTALL_PROGRAM_DIR; }
    fs::path Launcher() const { return Prefix() / INSTALL_BIN_DIR / kName; }
    fs::path Copy() const { return Data() / kName; }

    // The launcher with the test's data folder; it makes or refreshes the copy only.
    Result Prepare(std::map<std::string, std::optional<std::string>> env = {}) {
        env.emplace("XDG_DATA_HOME", Data().string());
        return RunProgram(Launcher().string(), {"--prepare"}, env);
    }

    testdir::TempDir m_dir;
};

TEST_F(Installed, OneProgramFolderTheLauncherAndTheMenuEntry) {
    for (const char* file :
         {"Lobby", "Refreshkit", "LobbyFetch", "LobbyWeb.so", "install.version",
          "resource/lobby/taskicon.ico", "resource/login/bkg.png", "skin/mainframe.xml",
          "head/0.png", "mail/0.html", "prop/60.png", "bigwheel/config.lua"}) {
        EXPECT_TRUE(fs::is_regular_file(Program() / file)) << file;
    }
    for (const char* program : {"Lobby", "Refreshkit", "LobbyFetch"}) {
        EXPECT_EQ(::access((Program() / program).c_str(), X_OK), 0) << program;
    }
    EXPECT_EQ(::access(Launcher().c_str(), X_OK), 0);
    EXPECT_EQ(ReadFile(Program() / "install.version"), std::string(INSTALL_VERSION) + "\n");
    // The test game only where a build asks for it; nothing of the build folder's own.
    EXPECT_FALSE(fs::exists(Program() / "games"));
    for (const auto& [path, bytes] : Tree(Prefix())) {
        const fs::path p(path);
        for (const auto& part : p) {
            EXPECT_NE(part, "CMakeFiles") << path;
            EXPECT_NE(part, "modules") << path;
        }
        for (const char* extension : {".a", ".o", ".ninja", ".cmake", ".stamp", ".txt"}) {
            EXPECT_NE(p.extension(), extension) << path;
        }
    }
    // Everything below the prefix is in one of its three places.
    for (const auto& entry : fs::directory_iterator(Prefix())) {
        const std::string top = entry.path().filename().string();
        EXPECT_TRUE(top == fs::path(INSTALL_BIN_DIR).begin()->string() ||
                    top == fs::path(INSTALL_PROGRAM_DIR).begin()->string() ||
                    top == fs::path(INSTALL_DATA_DIR).begin()->string())
            << top;
    }

    const fs::path desktop =
        Prefix() / INSTALL_DATA_DIR / "applications" / (std::string(kName) + ".desktop");
    const std::map<std::string, std::string> entry = DesktopEntry(desktop);
    EXPECT_EQ(entry.at("Type"), "Application");
    EXPECT_EQ(entry.at("Exec"), kName);
    EXPECT_EQ(entry.at("Icon"), kName);
    EXPECT_EQ(entry.at("StartupWMClass"), INSTALL_WINDOW_CLASS);
    const Result validate = RunProgram("desktop-file-validate", {desktop.string()});
    EXPECT_EQ(validate.code, 0) << "desktop-file-validate (desktop-file-utils, scripts/setup): "
                                << validate.out << validate.err;

    // The icon in every size of the theme, drawn as the skin's own task-bar icon.
    const QImage skinIcon =
        QImage(QString::fromStdString((Program() / "resource/lobby/taskicon.ico").string()))
            .convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(skinIcon.isNull());
    for (const int side : kIconSizes) {
        const std::string size = std::to_string(side) + "x" + std::to_string(side);
        const fs::path icon = Prefix() / INSTALL_DATA_DIR / "icons/hicolor" / size / "apps" /
                              (std::string(kName) + ".png");
        const QImage image =
            QImage(QString::fromStdString(icon.string())).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(image.isNull()) << icon;
        EXPECT_EQ(image.size(), QSize(side, side)) << icon;
        // Something is drawn in the middle, and the corners are left clear.
        EXPECT_GT(qAlpha(image.pixel(side / 2, side / 2)), 200) << icon;
        EXPECT_EQ(qAlpha(image.pixel(0, side - 1)), 0) << icon;
        if (side == skinIcon.width()) {
            EXPECT_EQ(image, skinIcon) << icon;
        }
    }
}

TEST_F(Installed, TheFirstStartCopiesTheInstallationAndLaterOnesKeepTheUsersFiles) {
    const Result first = Prepare();
    ASSERT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(first.out, Copy().string() + "\n");
    const std::map<std::string, std::string> installed = Tree(Program());
    EXPECT_EQ(Tree(Copy()), installed);
    // The copy is the user's own: the programs and the updater may write there.
    EXPECT_EQ(::access(Copy().c_str(), W_OK), 0);
    EXPECT_EQ(::access((Copy() / "Lobby").c_str(), X_OK), 0);

    // What the lobby and its updater write into their folder, the lobby's own upgrade included.
    const std::map<std::string, std::string> users = {
        {"UserSet/tester.ini", "[set]\r\nsound=0\r\n"},
        {"mail/tester/1.mail", "header"},
        {"mail/0.html", "<p>changed by hand</p>"},
        {"log/2026-3/Lobby_2026-03-14.log", "a line\n"},
        {"config/versions.dat", "[VERSIONS]\r\nlobby=1.0.4\r\n"},
        {"set.lock", "[lobby]\r\nrespath=resource\\\r\n"},
    };
    for (const auto& [path, text] : users) WriteFile(Copy() / path, text);
    const std::string upgraded = "the lobby's own upgrade";
    WriteFile(Copy() / "Lobby", upgraded);
    fs::remove(Copy() / "head/0.png");

    // Started again on the same installation, nothing is touched.
    ASSERT_EQ(Prepare().code, 0);
    EXPECT_EQ(ReadFile(Copy() / "Lobby"), upgraded);
    EXPECT_FALSE(fs::exists(Copy() / "head/0.png"));

    // An older installation (a package taken back) refreshes nothing either.
    WriteFile(Program() / "install.version", "0.9.9\n");
    ASSERT_EQ(Prepare().code, 0);
    EXPECT_EQ(ReadFile(Copy() / "Lobby"), upgraded);

    // A newer one refreshes what it holds, and never what is the user's.
    const std::string next = "1.10.0\n";  // newer by version, older by letters
    WriteFile(Program() / "install.version", next);
    WriteFile(Program() / "resource/lobby/added.png", "a picture of the new version");
    fs::remove(Copy() / "mail/0.html");
    WriteFile(Copy() / "mail/0.html", users.at("mail/0.html"));
    ASSERT_EQ(Prepare().code, 0);
    EXPECT_EQ(ReadFile(Copy() / "Lobby"), installed.at("Lobby"));
    EXPECT_EQ(ReadFile(Copy() / "head/0.png"), installed.at("head/0.png"));
    EXPECT_EQ(ReadFile(Copy() / "resource/lobby/added.png"), "a picture of the new version");
    EXPECT_EQ(ReadFile(Copy() / "install.version"), next);
    for (const auto& [path, text] : users) EXPECT_EQ(ReadFile(Copy() / path), text) << path;

    // A user folder the copy has lost gains what the installation holds there.
    fs::remove_all(Copy() / "mail");
    WriteFile(Program() / "install.version", "1.10.1\n");
    ASSERT_EQ(Prepare().code, 0);
    EXPECT_EQ(ReadFile(Copy() / "mail/0.html"), installed.at("mail/0.html"));
}

TEST_F(Installed, TheCopyLiesInTheUsersDataFolder) {
    const fs::path home = fs::path(m_dir.path()) / "home";
    fs::create_directories(home);
    const struct {
        const char* what;
        std::optional<std::string> data;
        std::optional<std::string> home;
        std::optional<fs::path> copy;  // nullopt: the launcher refuses
    } cases[] = {
        {"XDG_DATA_HOME", (home / "xdg").string(), home.string(), home / "xdg" / kName},
        {"unset", std::nullopt, home.string(), home / ".local/share" / kName},
        {"empty", "", home.string(), home / ".local/share" / kName},
        {"relative", "relative/data", home.string(), home / ".local/share" / kName},
        {"neither", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const Result result = RunProgram(Launcher().string(), {"--prepare"},
                                         {{"XDG_DATA_HOME", c.data}, {"HOME", c.home}});
        if (!c.copy) {
            EXPECT_NE(result.code, 0) << c.what;
            continue;
        }
        EXPECT_EQ(result.code, 0) << c.what << result.err;
        EXPECT_EQ(result.out, c.copy->string() + "\n") << c.what;
        EXPECT_TRUE(fs::is_regular_file(*c.copy / "Lobby")) << c.what;
    }
    EXPECT_FALSE(fs::exists(fs::current_path() / "relative")) << "made where the launcher ran";
    const Result wrong = RunProgram(Launcher().string(), {"--start"}, {{"HOME", home.string()}});
    EXPECT_EQ(wrong.code, 2);
}

TEST_F(Installed, LaunchersStartedTogetherMakeOneWholeCopy) {
    std::vector<std::unique_ptr<QProcess>> launchers;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", QString::fromStdString(Data().string()));
    for (int i = 0; i < 4; ++i) {
        launchers.push_back(std::make_unique<QProcess>());
        launchers.back()->setProcessEnvironment(env);
        launchers.back()->start(QString::fromStdString(Launcher().string()), {"--prepare"});
    }
    for (auto& launcher : launchers) {
        ASSERT_TRUE(launcher->waitForFinished(120000));
        EXPECT_EQ(launcher->exitCode(), 0) << launcher->readAllStandardError().toStdString();
    }
    EXPECT_EQ(Tree(Copy()), Tree(Program()));
    // Nothing is left beside the copy.
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(Data())) {
        entries.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(entries, std::vector<std::string>{kName});
}

// ---------------------------------------------------------------- on a display of its own

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

struct XWindow {
    pid_t pid = 0;
    std::string instance;
    std::string windowClass;
    bool viewable = false;
};

// The top-level windows of the display (without a window manager: the root's children).
std::vector<XWindow> TopLevelWindows(xcb_connection_t* c) {
    std::vector<XWindow> windows;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    Reply<xcb_intern_atom_reply_t> pidAtom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 11, "_NET_WM_PID"), nullptr), &std::free);
    Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, screen->root), nullptr), &std::free);
    if (!tree || !pidAtom) return windows;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        XWindow w;
        Reply<xcb_get_property_reply_t> pid(
            xcb_get_property_reply(
                c, xcb_get_property(c, 0, children[i], pidAtom->atom, XCB_ATOM_CARDINAL, 0, 1),
                nullptr),
            &std::free);
        if (pid && xcb_get_property_value_length(pid.get()) == 4) {
            w.pid = static_cast<pid_t>(*static_cast<uint32_t*>(xcb_get_property_value(pid.get())));
        }
        Reply<xcb_get_property_reply_t> cls(
            xcb_get_property_reply(
                c, xcb_get_property(c, 0, children[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256),
                nullptr),
            &std::free);
        if (cls) {
            const char* value = static_cast<const char*>(xcb_get_property_value(cls.get()));
            const std::string both(value, xcb_get_property_value_length(cls.get()));
            w.instance = both.substr(0, both.find('\0'));
            if (both.find('\0') != std::string::npos) {
                const std::string rest = both.substr(both.find('\0') + 1);
                w.windowClass = rest.substr(0, rest.find('\0'));
            }
        }
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr),
            &std::free);
        w.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        windows.push_back(w);
    }
    return windows;
}

template <class Pred>
bool WaitFor(Pred pred, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// The lobby's log files of the copy, all their lines.
std::string LogText(const fs::path& copy) {
    std::string text;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(copy / "log", ec);
         it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_regular_file()) text += ReadFile(it->path());
    }
    return text;
}

using InstalledLobbyOnScreen = Installed;

// The installed lobby, started through the launcher as the menu entry starts it, runs from the
// user's copy on X (under Wayland too), its windows carry the menu entry's class, and it says
// nothing on the terminal: the base library's and Qt's chatter is in its log.
TEST_F(InstalledLobbyOnScreen, StartsFromTheUsersCopyQuietlyUnderTheMenuEntrysClass) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "needs an X display";
    ASSERT_EQ(Prepare().code, 0);
    const fs::path work = fs::path(m_dir.path());
    for (const char* folder : {"runtime", "protect", "elsewhere"}) {
        fs::create_directories(work / folder);
        fs::permissions(work / folder, fs::perms::owner_all);
    }

    // The local platform, with the copy as the program folder it configures.
    QProcess platform;
    platform.start(INSTALL_PLATFORM_PROGRAM,
                   {"--home", QString::fromStdString(Copy().string()), "--journal",
                    QString::fromStdString((work / "journal.txt").string())});
    ASSERT_TRUE(platform.waitForStarted());
    ASSERT_TRUE(WaitFor(
        [&] {
            platform.waitForReadyRead(100);
            return platform.peek(4096).contains(" READY ");
        },
        30s));

    QProcess lobby;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", QString::fromStdString(Data().string()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString((work / "runtime").string()));
    env.insert("LOBBY_PROTECT_DIR", QString::fromStdString((work / "protect").string()));
    // Another program folder a shell may name is not the one the launcher runs.
    env.insert("LOBBY_HOME", QString::fromStdString((work / "elsewhere").string() + "/"));
    // As a desktop session starts it: Qt's platform left to the programs.
    env.remove("QT_QPA_PLATFORM");
    env.insert("SDL_AUDIODRIVER", "dummy");
    env.insert("ASAN_OPTIONS", "detect_leaks=0:new_delete_type_mismatch=0");
    if (::geteuid() == 0) env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    lobby.setProcessEnvironment(env);
    lobby.setStandardErrorFile(QString::fromStdString((work / "lobby.err").string()));
    lobby.setStandardOutputFile(QString::fromStdString((work / "lobby.out").string()));
    lobby.start(QString::fromStdString(Launcher().string()), {});
    ASSERT_TRUE(lobby.waitForStarted());
    const pid_t pid = static_cast<pid_t>(lobby.processId());

    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(x), 0);
    XWindow shown;
    const bool appeared = WaitFor(
        [&] {
            for (const XWindow& w : TopLevelWindows(x)) {
                if (w.pid == pid && w.viewable) shown = w;
            }
            return shown.pid != 0;
        },
        120s);
    // The login window's page has loaded once the web engine has told its set-up.
    const bool engine =
        appeared && WaitFor(
                        [&] {
                            return LogText(Copy()).find("No suitable graphics backend found") !=
                                   std::string::npos;
                        },
                        120s);
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    const std::string log = LogText(Copy());
    ::kill(pid, SIGTERM);
    lobby.waitForFinished(30000);
    platform.terminate();
    platform.waitForFinished(30000);
    xcb_disconnect(x);

    ASSERT_TRUE(appeared) << "no window of the lobby showed";
    EXPECT_EQ(program, Copy() / "Lobby");
    EXPECT_EQ(shown.windowClass, INSTALL_WINDOW_CLASS);
    EXPECT_EQ(shown.instance, "Lobby");
    EXPECT_EQ(DesktopEntry(Prefix() / INSTALL_DATA_DIR / "applications" /
                           (std::string(kName) + ".desktop"))
                  .at("StartupWMClass"),
              shown.windowClass);
    EXPECT_TRUE(engine) << log;
    // It ran in the copy, not in the folder named by LOBBY_HOME.
    EXPECT_TRUE(fs::exists(Copy() / "set.lock"));
    EXPECT_TRUE(fs::is_empty(work / "elsewhere"));
    // Its threads, each named, are in its log; the terminal got nothing.
    for (const char* line :
         {"[INFO ] thread connector is running", "[INFO ] thread reconnect is running"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
    EXPECT_EQ(log.find("thread  is"), std::string::npos);
    EXPECT_EQ(ReadFile(work / "lobby.err"), "");
    EXPECT_EQ(ReadFile(work / "lobby.out"), "");
}

}  // namespace
