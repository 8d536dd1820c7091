/*
 * Runs whole update tasks against HTTP servers on loopback and checks what was requested, which
 * events came back and what lies on disk afterwards. A case adds hosts, writes the module onto
 * them, starts a task, waits for its terminal event and then compares. Hosts must be added before
 * the module is served, because serving writes to the hosts present at that moment. Request logs
 * and events pile up in the hosts and the receiver, so tests that loop over cases clear or replace
 * them, or compare from a remembered count. The URL checks at the top need no task or server.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "testing/HttpHost.h"
#include "testing/SilentPort.h"
#include "updater/Core/CurlFtpDownLoader.h"
#include "updater/Core/tests/TaskFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tasktest::ArchivePath;
using tasktest::ListedFile;
using tasktest::LowerMd5;
using tasktest::PackageSpec;
using tasktest::TaskTest;
using tasktest::WaitUntil;
using tasktest::WriteModule;
using Testing::CHttpHost;

// A task test with download servers: HTTP hosts on loopback, each serving a folder of its own.
class DownloadTest : public TaskTest {
  protected:
    // The address goes only into the announced URL, so a host named "localhost" is ordered as a
    // named server though it too runs on loopback. The folder takes its number from the hosts held
    // now, so numbering starts again at server0 once m_hosts is cleared. The returned reference
    // survives further AddHost calls, because the vector holds pointers, but not NewManager or
    // TearDown.
    CHttpHost& AddHost(const std::string& address = "127.0.0.1", int group = 0) {
        const std::string root = Path("server" + std::to_string(m_hosts.size()));
        fs::create_directories(root);
        m_hosts.push_back(std::make_unique<CHttpHost>(root));
        CHttpHost& host = *m_hosts.back();
        // An EXPECT, since a gtest ASSERT returns without a value and cannot be used in a function
        // that returns one.
        EXPECT_TRUE(host.Start());
        m_manager->AddServer("", "http://" + address + ":" + std::to_string(host.Port()), group, 0);
        return host;
    }
    // The module on every host; returns the list document.
    std::string Serve(const std::string& key, std::vector<ListedFile>& files,
                      const std::vector<PackageSpec>& packages = {}) {
        // The files come back with the archive sizes and checksums WriteModule filled in, so tests
        // must read zipSize and zipMd5 after this call. The xml is that of the last host; with no
        // host added it stays empty and the files stay unchanged.
        std::string xml;
        for (auto& host : m_hosts) {
            std::vector<ListedFile> copy = files;
            xml = WriteModule(host->Root() + "/Update/" + key, key, copy, packages, true);
            files = copy;
        }
        return xml;
    }
    // In order of arrival and over the host's whole life. A test that reuses a host for several
    // cases has to skip the requests counted before the case.
    static std::vector<std::string> Paths(const CHttpHost& host) {
        std::vector<std::string> paths;
        for (const auto& r : host.Requests()) paths.push_back(r.path);
        return paths;
    }
    // Copies, in order of arrival, so an index into the result counts events of this code alone
    // and stays valid when the receiver is cleared.
    std::vector<UpdateEvent> EventsOf(int code) const {
        std::vector<UpdateEvent> out;
        for (const UpdateEvent& e : m_receiver->events) {
            if (e.code == code) out.push_back(e);
        }
        return out;
    }
    // The hosts go last, so that they outlive whatever the base class still has to end.
    void TearDown() override {
        TaskTest::TearDown();
        m_hosts.clear();
    }
    // A manager of its own, without the servers of a case before.
    void NewManager() {
        // The old manager is destroyed by this assignment, before its receiver and before the
        // hosts it downloads from. Callers have to add servers and set time-outs again, and any
        // reference from AddHost is dead afterwards.
        m_manager = std::make_unique<UpdateTaskManager>();
        m_receiver = std::make_unique<tasktest::EventReceiver>(m_manager.get());
        m_manager->SetTargetWindow(m_receiver.get());
        m_hosts.clear();
    }

    // Owns the servers; the position of a host is also the number in its folder name.
    std::vector<std::unique_ptr<CHttpHost>> m_hosts;
};

// Time-outs a test can wait for: a second to connect, and a second below 1000 bytes a second.
constexpr DownloadTimeouts kQuick{1, 1000, 1};

// Bytes that do not compress, so that an archive is as large as its file.
std::string Noise(size_t size) {
    // The fixed seed gives the same bytes on each call. Repeated letters would shrink to a small
    // archive that could arrive whole before a time-out had a chance to act.
    std::mt19937 draw(7);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(draw());
    return bytes;
}

TEST(DownloadUrlTest, ServerAddressesAndPathsJoin) {
    struct Case {
        const char* server;
        const char* remote;
        DownloadUrl::Result result;
        const char* url;
        const char* host;
    } const cases[] = {
        {"http://h.example", "Update/G/a.zip", DownloadUrl::kOk, "http://h.example/Update/G/a.zip",
         "h.example"},
        {"http://h.example/base", "Update/a.zip", DownloadUrl::kOk,
         "http://h.example/base/Update/a.zip", "h.example"},
        {"ftp://1.2.3.4:2121/m/", "Update/a b#?.zip", DownloadUrl::kOk,
         "ftp://1.2.3.4:2121/m/Update/a%20b%23%3F.zip", "1.2.3.4"},
        // Names go out as the servers keep them: GBK, percent-encoded.
        {"http://h", "Update/图.zip", DownloadUrl::kOk, "http://h/Update/%CD%BC.zip", "h"},
        {"not a url", "Update/a.zip", DownloadUrl::kNotJoined, "", ""},
        {"", "Update/a.zip", DownloadUrl::kNotJoined, "", ""},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so the empty url and host expected of a refused join cannot be left
        // over from the case before.
        DownloadUrl out;
        EXPECT_EQ(CurlFtpDownLoader::JoinUrl(c.server, c.remote, out), c.result) << c.server;
        EXPECT_EQ(out.url, c.url) << c.server;
        EXPECT_EQ(out.host, c.host) << c.server;
    }
    // The scheme decides, in either letter case, and an address without one is refused. Schemes
    // that libcurl may know but that are no download servers, such as file and dict, are refused
    // too.
    const std::pair<const char*, bool> servers[] = {
        {"http://h/", true},     {"https://h", true},
        {"ftp://h/x/", true},    {"HTTP://h/", true},
        {"file:///etc/", false}, {"gopher://h/", false},
        {"h.example/x", false},  {"", false},
        {"dict://h:11/", false},
    };
    for (const auto& [server, ok] : servers) {
        EXPECT_EQ(CurlFtpDownLoader::IsDownloadServer(server), ok) << server;
    }
}

// Three files at three folder depths, one with a name outside ASCII. Folders are written as in the
// list, with backslashes and a trailing one. The long runs of one letter compress well, so the
// archive sizes seen in events differ clearly from the file sizes.
std::vector<ListedFile> GameFiles() {
    return {{"", "game.so", std::string(3000, 'g')},
            {"res\\", "图.png", std::string(20000, 'p') + "end"},
            {"res\\snd\\", "a.ogg", "ogg bytes"}};
}

// The plain run from start to finish, followed by a second run that must find nothing to do.
TEST_F(DownloadTest, AModuleIsDownloadedCheckedAndInstalled) {
    CHttpHost& host = AddHost();
    std::vector<ListedFile> files = GameFiles();
    const std::string xml = Serve("G", files);
    InstallFiles("games/g/", {{"", "game.so", "old module"}});

    StartTask("G", 3, "games\\g\\", "Update\\G\\");
    ASSERT_TRUE(m_receiver->WaitForTerminal());
    EXPECT_TRUE(m_receiver->OneTerminalLast());
    EXPECT_EQ(m_receiver->events.back().code, TASKEVT_DONE) << m_receiver->events.back().text;

    // The list comes first, then the archives in list order. The host sees names in the ANSI code
    // page, so the expected path is converted from the UTF-8 of this source.
    const std::vector<std::string> requested = {"/Update/G/G.xml.zip", "/Update/G/game.so.zip",
                                                "/Update/G/res/" + Utf8ToAnsi("图.png") + ".zip",
                                                "/Update/G/res/snd/a.ogg.zip"};
    EXPECT_EQ(Paths(host), requested);
    for (const ListedFile& f : files) {
        std::string path = "games/g/" + f.folder + f.name;
        // The list's backslashes become slashes to find the installed file on disk: "res\snd\" and
        // "a.ogg" give games/g/res/snd/a.ogg.
        std::replace(path.begin(), path.end(), '\\', '/');
        EXPECT_EQ(testdir::ReadFile(Path(path)), f.content) << path;
    }
    // A finished install removes its temporary folder and records the MD5 of the list document
    // itself, not of the G.xml.zip it came in.
    EXPECT_FALSE(fs::exists(Path("Update/G")));
    EXPECT_EQ(testdir::ReadFile(Path("games/g/version.check")), LowerMd5(xml));

    // Progress: downloads start once, then one finished event per archive with running totals.
    const int64_t total = files[0].zipSize + files[1].zipSize + files[2].zipSize;
    // Event 0 announces the first archive with nothing done, and event i after it closes files[i -
    // 1]. That is why there are 4 events for 3 archives, and why downloads[2] carries the size of
    // files[1].
    const auto downloads = EventsOf(TASKEVT_DOWNLOAD_PROGRESS);
    ASSERT_EQ(downloads.size(), 4u);
    EXPECT_EQ(downloads[0].done, 0);
    EXPECT_EQ(downloads[0].text, "game.so");
    EXPECT_EQ(downloads[3].done, total);
    EXPECT_EQ(downloads[3].total, total);
    EXPECT_EQ(downloads[2].currentTotal, files[1].zipSize);
    const auto progress = EventsOf(TASKEVT_FILE_PROGRESS);
    ASSERT_FALSE(progress.empty());
    // The last piece reported brings the last archive to its full size.
    EXPECT_EQ(progress.back().current, files[2].zipSize);
    const auto installs = EventsOf(TASKEVT_INSTALL_PROGRESS);
    ASSERT_EQ(installs.size(), 3u);
    EXPECT_EQ(installs[1].text, "图.png");
    // The running total already includes the file the event names, so the second event counts the
    // first two archives. Install progress is measured in archive bytes, like the download.
    EXPECT_EQ(installs[1].done, files[0].zipSize + files[1].zipSize);
    EXPECT_EQ(installs[2].done, total);

    // Installed: the next check fetches the list alone.
    m_receiver->events.clear();
    m_receiver->messages.clear();
    StartTask("G", 3, "games\\g\\", "Update\\G\\");
    ASSERT_TRUE(m_receiver->WaitForTerminal());
    EXPECT_EQ(m_receiver->events.back().code, TASKEVT_UP_TO_DATE);
    // The host counts over both runs: 4 requests from the first and the list from the second make
    // 5.
    EXPECT_EQ(host.RequestCount(), requested.size() + 1);
}

// Archives are checked by content before anything is fetched, and the totals cover only what is
// really downloaded. None of these runs installs, so no case finds the module up to date.
TEST_F(DownloadTest, ArchivesAlreadyPresentAreNeitherFetchedNorCounted) {
    CHttpHost& host = AddHost();
    std::vector<ListedFile> files = GameFiles();
    Serve("G", files);
    struct Case {
        const char* what;
        std::vector<size_t> present;  // archives copied into the temporary folder first
        bool damageFirst;             // the first present one with one byte changed
        std::vector<std::string> fetched;
    } const cases[] = {
        {"one present",
         {0},
         false,
         {"/Update/G/res/" + Utf8ToAnsi("图.png") + ".zip", "/Update/G/res/snd/a.ogg.zip"}},
        {"all present", {0, 1, 2}, false, {}},
        {"present but damaged", {0, 1, 2}, true, {"/Update/G/game.so.zip"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_receiver->events.clear();
        m_receiver->messages.clear();
        // A download-only run leaves its archives behind, and they would count as present in the
        // next case.
        fs::remove_all(Path("Update/G"));
        for (size_t i : c.present) {
            // One archive has two names: UTF-8 in the task's folder and ANSI in the host's folder,
            // hence the conversion for reading but not for writing.
            const std::string relative = "Update/G/" + ArchivePath(files[i]);
            std::string bytes = testdir::ReadFile(host.Root() + "/" + Utf8ToAnsi(relative));
            // Flipping one bit keeps the size, so only a check of the content can tell this
            // archive from a good one.
            if (c.damageFirst && i == c.present[0]) bytes[bytes.size() / 2] ^= 1;
            ASSERT_TRUE(Write(relative, bytes));
        }
        // The log grows over the cases, so this is the index of the case's first request, the
        // list. The cases start at 0, 3 and 4: the first asks for the list and two archives, the
        // second for the list alone. What follows the list is compared with c.fetched.
        const size_t before = host.RequestCount();
        // Download only, as for the lobby package.
        StartTask("G", kTaskDownload, "games\\g\\", "Update\\G\\");
        ASSERT_TRUE(m_receiver->WaitForTerminal());
        EXPECT_EQ(m_receiver->events.back().code, TASKEVT_DONE);
        const std::vector<std::string> paths = Paths(host);
        std::vector<std::string> fetched(paths.begin() + static_cast<long>(before) + 1,
                                         paths.end());
        EXPECT_EQ(paths[before], "/Update/G/G.xml.zip");
        EXPECT_EQ(fetched, c.fetched);
        const auto downloads = EventsOf(TASKEVT_DOWNLOAD_PROGRESS);
        ASSERT_FALSE(downloads.empty());
        int64_t total = 0;
        for (const ListedFile& f : files) {
            const std::string name = "/Update/G/" + ArchivePath(f);
            // The expected requests hold ANSI names, so the comparison has to be made in that
            // form.
            const std::string gbk = Utf8ToAnsi(name);
            if (std::find(c.fetched.begin(), c.fetched.end(), gbk) != c.fetched.end()) {
                total += f.zipSize;
            }
        }
        EXPECT_EQ(downloads.back().total, total);
        if (c.fetched.empty()) {
            // Nothing to fetch: one event with every number 0.
            ASSERT_EQ(downloads.size(), 1u);
            EXPECT_EQ(downloads[0].text, "");
            EXPECT_EQ(downloads[0].current, 0);
            EXPECT_EQ(downloads[0].done, 0);
        }
        // The archives wait in the temporary folder for the install.
        for (const ListedFile& f : files) {
            EXPECT_EQ(LowerMd5(testdir::ReadFile(Path("Update/G/" + ArchivePath(f)))), f.zipMd5);
        }
    }
}

// Files 0 and 1 travel in pack.zip and z.dat in an archive of its own. The list says "sub\" while
// the package entry says "sub/y.dat", and the file must still be found.
TEST_F(DownloadTest, FilesOfOnePackageComeFromOneDownload) {
    CHttpHost& host = AddHost();
    std::vector<ListedFile> files = {
        {"", "x.dat", "x content"}, {"sub\\", "y.dat", "y content"}, {"", "z.dat", "z content"}};
    // Written with '/' in its entry names, as zip tools do.
    Serve("G", files, {{"pack", {0, 1}, '/'}});
    StartTask("G", 3, "games\\g\\", "Update\\G\\");
    ASSERT_TRUE(m_receiver->WaitForTerminal());
    EXPECT_EQ(m_receiver->events.back().code, TASKEVT_DONE) << m_receiver->events.back().text;
    // Package archives come after the files' own archives.
    EXPECT_EQ(Paths(host), (std::vector<std::string>{"/Update/G/G.xml.zip", "/Update/G/z.dat.zip",
                                                     "/Update/G/pack.zip"}));
    EXPECT_EQ(testdir::ReadFile(Path("games/g/x.dat")), "x content");
    EXPECT_EQ(testdir::ReadFile(Path("games/g/sub/y.dat")), "y content");
    EXPECT_EQ(testdir::ReadFile(Path("games/g/z.dat")), "z content");
    // Install events count files, not archives: 3 of them from 2 downloads.
    EXPECT_EQ(EventsOf(TASKEVT_INSTALL_PROGRESS).size(), 3u);
    EXPECT_FALSE(fs::exists(Path("Update/G")));
}

// Once a server fails, the file it failed on and the files after it go to the next server. What
// was already fetched is kept, so the list is not requested again.
TEST_F(DownloadTest, AFailedServerIsLeftForTheNext) {
    // In this order whatever the draw: a named server, one of the task's group, one of another.
    CHttpHost& named = AddHost("localhost", 5);
    CHttpHost& grouped = AddHost("127.0.0.1", 0);
    CHttpHost& other = AddHost("127.0.0.1", 1);
    std::vector<ListedFile> files = {{"", "a.dat", "a content"}, {"", "b.dat", "b content"}};
    Serve("G", files);
    const std::string list = "/Update/G/G.xml.zip", a = "/Update/G/a.dat.zip",
                      b = "/Update/G/b.dat.zip";
    // A changed byte in the first host's a.dat.zip.
    const std::string damagedA = [&] {
        // Read before the loop, while this file is still intact; the cases write over it.
        std::string bytes = testdir::ReadFile(named.Root() + a);
        bytes[bytes.size() / 2] ^= 1;
        return bytes;
    }();

    struct Case {
        const char* what;
        bool refuseFirstTwo;
        int firstStatusForA;  // 0: served
        bool damageA;
        // In the order named, grouped, other. With a 404 for a, named sees the list and a, grouped
        // then gets a again and b, and other is not needed. A refusing host logs nothing, so with
        // two of them the third sees all three requests.
        std::vector<std::vector<std::string>> requests;  // per host
    } const cases[] = {
        {"two refuse connections", true, 0, false, {{}, {}, {list, a, b}}},
        {"an error answer", false, 404, false, {{list, a}, {a, b}, {}}},
        {"a damaged archive", false, 0, true, {{list, a}, {a, b}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_receiver->events.clear();
        m_receiver->messages.clear();
        // With the module still installed, the next run would end after the list and ask for no
        // archive.
        fs::remove_all(Path("games"));
        std::vector<CHttpHost*> hosts = {&named, &grouped, &other};
        // The hosts serve all cases, so each case compares only the requests logged after these
        // counts.
        const size_t before[] = {named.RequestCount(), grouped.RequestCount(),
                                 other.RequestCount()};
        named.SetRefusing(c.refuseFirstTwo);
        grouped.SetRefusing(c.refuseFirstTwo);
        // Drops the error answer of an earlier case before this one sets its own.
        named.ClearBehaviours();
        if (c.firstStatusForA != 0) named.SetBehaviour(a, {.status = c.firstStatusForA});
        // The good copy comes from the third host, whose file is never altered; the one on the
        // first host may be damaged by now.
        ASSERT_TRUE(named.PutFile(a, c.damageA ? damagedA : testdir::ReadFile(other.Root() + a)));

        StartTask("G", 3, "games\\g\\", "Update\\G\\");
        ASSERT_TRUE(m_receiver->WaitForTerminal());
        EXPECT_EQ(m_receiver->events.back().code, TASKEVT_DONE) << m_receiver->events.back().text;
        EXPECT_EQ(testdir::ReadFile(Path("games/g/a.dat")), "a content");
        EXPECT_EQ(testdir::ReadFile(Path("games/g/b.dat")), "b content");
        for (size_t h = 0; h < hosts.size(); ++h) {
            const std::vector<std::string> all = Paths(*hosts[h]);
            const std::vector<std::string> seen(all.begin() + static_cast<long>(before[h]),
                                                all.end());
            EXPECT_EQ(seen, c.requests[h]) << "host " << h;
        }
    }
}

// The name in parentheses is that of the file being fetched. It is empty when no usable server
// exists, so a refused scheme gives the same text as no server at all.
TEST_F(DownloadTest, WithNoServerLeftTheTaskFailsAndNothingIsInstalled) {
    struct Case {
        const char* what;
        std::string server;  // "" for none; "bad" for a host whose a.dat.zip is damaged
        const char* text;
    };
    const std::string fileServer = "file://" + Path("fileserver") + "/";
    const Case cases[] = {
        {"no server announced", "", "更新服务器连接出错! \n()"},
        {"a local folder as the server", fileServer, "更新服务器连接出错! \n()"},
        {"an unknown scheme", "gopher://127.0.0.1:1/", "更新服务器连接出错! \n()"},
        {"the only server serves a damaged archive", "bad",
         "更新服务器连接出错! \n(Update/G/a.dat.zip)"},
    };
    std::vector<ListedFile> files = {{"", "a.dat", "a content"}};
    WriteModule(Path("fileserver/Update/G"), "G", files);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_receiver->events.clear();
        m_receiver->messages.clear();
        NewManager();
        InstallFiles("games/g/", {{"", "a.dat", "old"}});
        if (c.server == "bad") {
            CHttpHost& host = AddHost();
            // A copy, so that what WriteModule fills in for this host does not reach the files
            // shared by the cases.
            std::vector<ListedFile> served = files;
            WriteModule(host.Root() + "/Update/G", "G", served);
            std::string bytes = testdir::ReadFile(host.Root() + "/Update/G/a.dat.zip");
            bytes[bytes.size() / 2] ^= 1;
            ASSERT_TRUE(host.PutFile("/Update/G/a.dat.zip", bytes));
        } else if (!c.server.empty()) {
            m_manager->AddServer("", c.server, 0, 0);
        }
        StartTask("G", 3, "games\\g\\", "Update\\G\\");
        ASSERT_TRUE(m_receiver->WaitForTerminal());
        EXPECT_TRUE(m_receiver->OneTerminalLast());
        EXPECT_EQ(m_receiver->events.back().code, TASKEVT_ERROR);
        EXPECT_EQ(m_receiver->events.back().text, c.text);
        EXPECT_EQ(testdir::ReadFile(Path("games/g/a.dat")), "old");
        // An archive that failed its check must not stay in the temporary folder, where a later
        // run would look for it.
        EXPECT_FALSE(fs::exists(Path("Update/G/a.dat.zip")));
    }
}

// Stop has to end a transfer that is blocked on a silent server, not just one that keeps receiving
// data.
TEST_F(DownloadTest, CancellingAStalledTransferEndsTheTask) {
    CHttpHost& host = AddHost();
    std::vector<ListedFile> files = {{"", "big.dat", std::string(200000, 'b')}};
    Serve("G", files);
    // Ten bytes are less than any zip archive of a file, so the transfer cannot finish, however
    // well the content compresses.
    host.SetBehaviour("/Update/G/big.dat.zip", {.stallAfter = 10});
    InstallFiles("games/g/", {{"", "big.dat", "old"}});
    const int id = StartTask("G", 3, "games\\g\\", "Update\\G\\");
    // The first bytes arrived, then nothing more.
    ASSERT_TRUE(WaitUntil([&] { return !EventsOf(TASKEVT_FILE_PROGRESS).empty(); }));
    // The worker count is checked right after this call, with no wait between, so Stop itself has
    // to see the worker out.
    m_manager->GetTask(id)->Stop();
    // The worker ended by itself within the stop's limit.
    EXPECT_EQ(UpdateTask::RunningWorkers(), 0);
    ASSERT_TRUE(m_receiver->WaitForTerminal());
    EXPECT_TRUE(m_receiver->OneTerminalLast());
    EXPECT_EQ(m_receiver->events.back().code, TASKEVT_CANCELLED);
    EXPECT_EQ(m_receiver->events.back().text, "任务被终止!");
    // The installed file is untouched and the partial archive is gone.
    EXPECT_EQ(testdir::ReadFile(Path("games/g/big.dat")), "old");
    EXPECT_FALSE(fs::exists(Path("Update/G/big.dat.zip")));
}

// A server that does not connect, or stalls, or trickles, fails its transfer by the time-outs, and
// the next server serves the file; later files go to the next server directly.
TEST_F(DownloadTest, AServerThatDoesNotConnectStallsOrTricklesIsLeftForTheNext) {
    const std::string list = "/Update/G/G.xml.zip", a = "/Update/G/a.dat.zip",
                      b = "/Update/G/b.dat.zip";
    // Each case makes the first server fail in another phase: connecting, the list's body, an
    // archive's body, or the answer itself. The trickle sends 10 bytes every 100 ms, 100 a second
    // against a limit of 1000, so data keeps coming but too slowly. The 60 s delay is far beyond
    // the 8 s allowed below.
    const struct Case {
        const char* what;
        bool silent;  // the first server accepts no connection
        std::string path;
        CHttpHost::Behaviour first;
        std::vector<std::string> firstRequests, secondRequests;
    } cases[] = {
        {"no connection", true, "", {}, {}, {list, a, b}},
        {"the list stalls after its headers", false, list, {.stallAfter = 0}, {list}, {list, a, b}},
        {"an archive stalls part way", false, a, {.stallAfter = 100}, {list, a}, {a, b}},
        {"an archive is never answered", false, a, {.delay = 60s}, {list, a}, {a, b}},
        {"an archive trickles",
         false,
         a,
         {.trickleBytes = 10, .trickleEvery = 100ms},
         {list, a},
         {a, b}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewManager();
        // Set on the new manager and before the task starts; the kQuick limits keep each case to a
        // few seconds.
        m_manager->SetDownloadTimeouts(kQuick);
        fs::remove_all(Path("games"));
        // Files left by the case before could spare this one a request and upset the expected
        // lists.
        fs::remove_all(Path("Update"));
        // The first server is of the task's group, the second not: in this order.
        Testing::CSilentPort silent;
        CHttpHost* first = nullptr;
        if (c.silent) {
            ASSERT_NE(silent.Port(), 0);
            m_manager->AddServer("", silent.Url(""), 0, 0);
        } else {
            first = &AddHost("127.0.0.1", 0);
        }
        CHttpHost& second = AddHost("127.0.0.1", 1);
        // The archive of a.dat must be larger than the 100 bytes after which one case stalls,
        // hence noise. At 100 bytes a second it would take about 30 seconds, so only the time-out
        // can end that transfer early.
        std::vector<ListedFile> files = {{"", "a.dat", Noise(3000)}, {"", "b.dat", "b content"}};
        Serve("G", files);
        // The behaviour holds for one path, so the first server answers its other requests
        // normally.
        if (first != nullptr) first->SetBehaviour(c.path, c.first);

        const auto start = std::chrono::steady_clock::now();
        StartTask("G", 3, "games\\g\\", "Update\\G\\");
        ASSERT_TRUE(m_receiver->WaitForTerminal());
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_TRUE(m_receiver->OneTerminalLast());
        EXPECT_EQ(m_receiver->events.back().code, TASKEVT_DONE) << m_receiver->events.back().text;
        EXPECT_EQ(testdir::ReadFile(Path("games/g/a.dat")), files[0].content);
        EXPECT_EQ(testdir::ReadFile(Path("games/g/b.dat")), "b content");
        // A silent port has no request log to compare.
        if (first != nullptr) { EXPECT_EQ(Paths(*first), c.firstRequests); }
        EXPECT_EQ(Paths(second), c.secondRequests);
        // Given up by the time-outs: after their second, well before the updater's own.
        EXPECT_GE(took, 900ms);
        EXPECT_LT(took, 8s);
    }
}

// Both servers fail on the same path, each in its own way, so the task has to run out of servers
// and not merely change once.
TEST_F(DownloadTest, WhenEveryServerStallsTheTaskFailsAndNothingIsInstalled) {
    const struct Case {
        const char* what;
        std::string path;
        CHttpHost::Behaviour first, second;
        const char* text;
    } cases[] = {
        {"the list",
         "/Update/G/G.xml.zip",
         {.stallAfter = 0},
         {.trickleBytes = 1, .trickleEvery = 200ms},
         "更新服务器连接出错! \n(Update/G/G.xml.zip)"},
        {"an archive",
         "/Update/G/a.dat.zip",
         {.trickleBytes = 10, .trickleEvery = 100ms},
         {.stallAfter = 50},
         "更新服务器连接出错! \n(Update/G/a.dat.zip)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewManager();
        m_manager->SetDownloadTimeouts(kQuick);
        // Keeps archives of the case before from being taken as already present.
        fs::remove_all(Path("Update"));
        InstallFiles("games/g/", {{"", "a.dat", "old"}});
        CHttpHost& first = AddHost("127.0.0.1", 0);
        CHttpHost& second = AddHost("127.0.0.1", 1);
        std::vector<ListedFile> files = {{"", "a.dat", Noise(3000)}};
        Serve("G", files);
        first.SetBehaviour(c.path, c.first);
        second.SetBehaviour(c.path, c.second);

        StartTask("G", 3, "games\\g\\", "Update\\G\\");
        ASSERT_TRUE(m_receiver->WaitForTerminal());
        EXPECT_TRUE(m_receiver->OneTerminalLast());
        EXPECT_EQ(m_receiver->events.back().code, TASKEVT_ERROR);
        EXPECT_EQ(m_receiver->events.back().text, c.text);
        // Shows that the second server was tried for the same file before the task gave up.
        EXPECT_EQ(Paths(second).back(), c.path);
        EXPECT_EQ(testdir::ReadFile(Path("games/g/a.dat")), "old");
        EXPECT_FALSE(fs::exists(Path("Update/G/a.dat.zip")));
    }
}

// The counterpart of the trickling cases: a transfer lasting longer than the low-speed time must
// survive as long as its speed stays above the limit.
TEST_F(DownloadTest, ASlowButSteadyTransferIsNotCut) {
    // libcurl takes a new speed once a second: a limit over two seconds always sees one.
    DownloadTimeouts timeouts = kQuick;
    // The other limits stay as in kQuick: 1000 bytes a second and one second to connect.
    timeouts.lowSpeedSeconds = 2;
    m_manager->SetDownloadTimeouts(timeouts);
    CHttpHost& first = AddHost("127.0.0.1", 0);
    CHttpHost& second = AddHost("127.0.0.1", 1);
    // 5000 bytes a second for three seconds, above the limit and longer than its time.
    std::vector<ListedFile> files = {{"", "a.dat", Noise(15000)}};
    Serve("G", files);
    // 500 bytes every 100 ms make 5000 a second, five times the limit, so the 15000 bytes take
    // about 3 seconds against a window of 2.
    first.SetBehaviour("/Update/G/a.dat.zip", {.trickleBytes = 500, .trickleEvery = 100ms});
    InstallFiles("games/g/", {{"", "a.dat", "old"}});

    StartTask("G", 3, "games\\g\\", "Update\\G\\");
    ASSERT_TRUE(m_receiver->WaitForTerminal());
    EXPECT_EQ(m_receiver->events.back().code, TASKEVT_DONE) << m_receiver->events.back().text;
    EXPECT_EQ(testdir::ReadFile(Path("games/g/a.dat")), files[0].content);
    EXPECT_EQ(Paths(first),
              (std::vector<std::string>{"/Update/G/G.xml.zip", "/Update/G/a.dat.zip"}));
    // No request here means the file came whole from the first server, without a change on the
    // way.
    EXPECT_TRUE(Paths(second).empty());
    // The panel saw it come in piece by piece.
    EXPECT_GT(EventsOf(TASKEVT_FILE_PROGRESS).size(), 10u);
}

}  // namespace
