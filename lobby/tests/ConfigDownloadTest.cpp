#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lobby/ConfigDownload.h"
#include "lobby/tests/EchoScript.h"
#include "testing/HttpHost.h"
#include "testing/TempDir.h"

namespace {

using LobbyTest::EchoScript;
namespace fs = std::filesystem;

constexpr int kNoSocket = EchoScript::kNoSocket;

// One configuration host: a CHttpHost over a folder of its own, serving the six files, each
// marked with the host's name so that a test can tell where a file came from.
struct ConfigHost {
    ConfigHost(const fs::path& root, const std::string& name, const std::string& hostName)
        : http(root.string()), name(name) {
        fs::create_directories(root);
        started = http.Start();
        base = "http://" + hostName + ":" + std::to_string(http.Port()) + "/";
    }
    void Serve(const std::string& downlink, const std::string& standby) {
        http.PutFile("/config.ini", ConfigIni(downlink, standby));
        for (const CConfigDownload::File& file : CConfigDownload::kFiles) {
            http.PutFile(std::string("/") + file.source, Content(file.target));
        }
    }
    std::string ConfigIni(const std::string& downlink, const std::string& standby) const {
        return "[config]\r\ndownlink=" + downlink + "\r\nstandby=" + standby +
               "\r\nchatspace=9\r\nrefreshspace=99\r\nloglevel=1\r\n[main]\r\nwindowtext=" + name +
               "\r\n";
    }
    std::string Content(const std::string& target) const { return name + " " + target; }
    std::vector<std::string> Paths() const {
        std::vector<std::string> paths;
        for (const auto& request : http.Requests()) paths.push_back(request.target);
        return paths;
    }

    Testing::CHttpHost http;
    std::string name;
    std::string base;
    bool started = false;
};

// The requests a host sees when every file is fetched from it, in their order; the module
// catalogue is asked for with its doubled slash, exactly as the hosts expect it.
std::vector<std::string> AllFiles(bool withConfig) {
    std::vector<std::string> paths = {"/svr.ini", "/gamelist.lua", "/Update//versioncombine.zip",
                                      "/shop.lua", "/task.lua"};
    if (withConfig) paths.insert(paths.begin(), "/config.ini");
    return paths;
}

// A program directory of its own with a local config.ini naming the downlink, and the two
// configuration hosts, each serving all six files.
class Lines {
  public:
    Lines() {
        home = dir / "home/";
        fs::create_directories(home);
        downlink = std::make_unique<ConfigHost>(dir / "down", "down", "127.0.0.1");
        standby = std::make_unique<ConfigHost>(dir / "stand", "stand", "localhost");
        started = downlink->started && standby->started;
        downlink->Serve(downlink->base, standby->base);
        standby->Serve(downlink->base, standby->base);
        WriteHome("config.ini", LocalConfig(downlink->base));
    }
    static std::string LocalConfig(const std::string& base) {
        return "[config]\r\ndownlink=" + base +
               "\r\nchatspace=7\r\nrefreshspace=20\r\nopenbigwheel=1\r\n; kept as it was\r\n";
    }
    void WriteHome(const std::string& name, const std::string& bytes) const {
        fs::create_directories(fs::path(home + name).parent_path());
        testdir::WriteFile(home + name, bytes);
    }
    std::string ReadHome(const std::string& name) const { return testdir::ReadFile(home + name); }

    CConfigDownload Download(EchoScript& script, DownloadOptions download = {}) const {
        ConfigDownloadOptions options;
        options.download = download;
        options.pingSocket = script.Factory();
        options.pingClock = script.Clock();
        return CConfigDownload(home, std::move(options));
    }

    testdir::TempDir dir;
    std::string home;
    std::unique_ptr<ConfigHost> downlink;
    std::unique_ptr<ConfigHost> standby;
    bool started = false;
};

TEST(ConfigDownload, TheFasterLineServesEveryFileAfterConfigIni) {
    const struct {
        const char* what;
        int downlinkMs, standbyMs;
        bool standbyWins;
    } cases[] = {
        {"a tie goes to the downlink", 30, 30, false},
        {"a faster standby", 30, 29, true},
        {"a slower standby", 29, 30, false},
        {"a standby that cannot be pinged", 30, kNoSocket, false},
        {"a downlink that cannot be pinged", kNoSocket, 30, true},
        {"neither can be pinged", kNoSocket, kNoSocket, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Lines lines;
        ASSERT_TRUE(lines.started);
        EchoScript script({c.downlinkMs, c.standbyMs});
        CConfigDownload download = lines.Download(script);
        ASSERT_TRUE(download.Run());

        const ConfigHost& chosen = c.standbyWins ? *lines.standby : *lines.downlink;
        EXPECT_EQ(download.ChosenBase(), chosen.base);
        const auto expected = [](int ms) { return ms == kNoSocket ? CPing::kTimedOutMs : ms; };
        EXPECT_EQ(download.DownlinkMs(), expected(c.downlinkMs));
        EXPECT_EQ(download.StandbyMs(), expected(c.standbyMs));
        // config.ini always from the local downlink; the rest from the chosen host alone.
        EXPECT_EQ(lines.downlink->Paths(),
                  c.standbyWins ? std::vector<std::string>{"/config.ini"} : AllFiles(true));
        EXPECT_EQ(lines.standby->Paths(),
                  c.standbyWins ? AllFiles(false) : std::vector<std::string>{});
        for (const CConfigDownload::File& file : CConfigDownload::kFiles) {
            EXPECT_EQ(lines.ReadHome(file.target), chosen.Content(file.target)) << file.target;
        }
        EXPECT_EQ(lines.ReadHome("config.ini"),
                  lines.downlink->ConfigIni(lines.downlink->base, lines.standby->base));
        EXPECT_FALSE(fs::exists(lines.home + "config_temp.ini"));
        // Both hosts pinged by address alone, without their ports.
        EXPECT_EQ(script.Pings(), 2);
        for (uint32_t address : script.Probed()) EXPECT_EQ(address, inet_addr("127.0.0.1"));
    }
}

TEST(ConfigDownload, AFailedConfigIniKeepsTheOldOneAndFetchesNothingMore) {
    using Behaviour = Testing::CHttpHost::Behaviour;
    const struct {
        const char* what;
        Behaviour behaviour;
        bool refuse;
        const char* served = nullptr;  // what the host holds as config.ini instead
    } cases[] = {
        {"not found", Behaviour{.status = 404}, false},
        {"a server error", Behaviour{.status = 500}, false},
        {"a reset in the middle", Behaviour{.resetAfter = 10}, false},
        // Headers, then silence: curl averages its speed over the last seconds, so bytes sent
        // before a stall would keep it "moving" for several seconds more.
        {"a stalled transfer", Behaviour{.stallAfter = 0}, false},
        {"a refused connection", Behaviour{}, true},
        {"a body shorter than announced", Behaviour{.announce = 4096}, false},
        // Taken, either would leave every later start without a host to ask.
        {"an empty file", Behaviour{}, false, ""},
        {"a file naming no downlink", Behaviour{}, false, "[config]\r\nstandby=http://x/\r\n"},
        {"a page that is no INI file", Behaviour{}, false, "<html>busy</html>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Lines lines;
        ASSERT_TRUE(lines.started);
        const std::string before = lines.ReadHome("config.ini");
        lines.WriteHome("config_temp.ini", "left by an earlier run");
        lines.WriteHome("svr.ini", "old svr.ini");
        if (c.served != nullptr) lines.downlink->http.PutFile("/config.ini", c.served);
        lines.downlink->http.SetBehaviour("/config.ini", c.behaviour);
        if (c.refuse) lines.downlink->http.SetRefusing(true);
        EchoScript script({30, 29});
        DownloadOptions quick;
        quick.lowSpeedSeconds = 1;
        CConfigDownload download = lines.Download(script, quick);
        EXPECT_FALSE(download.Run());
        EXPECT_EQ(lines.ReadHome("config.ini"), before);
        EXPECT_FALSE(fs::exists(lines.home + "config_temp.ini"));
        EXPECT_EQ(lines.ReadHome("svr.ini"), "old svr.ini");
        EXPECT_EQ(lines.downlink->Paths(),
                  c.refuse ? std::vector<std::string>{} : std::vector<std::string>{"/config.ini"});
        EXPECT_TRUE(lines.standby->Paths().empty());
        EXPECT_EQ(script.Pings(), 0);
        // The base stays the local downlink: what the updater is given.
        EXPECT_EQ(download.ChosenBase(), lines.downlink->base);
    }
}

TEST(ConfigDownload, TheFirstFailedFileEndsTheDownloadsAndKeepsItsOldCopy) {
    const size_t count = std::size(CConfigDownload::kFiles);
    for (size_t failing = 0; failing < count; ++failing) {
        const CConfigDownload::File& bad = CConfigDownload::kFiles[failing];
        SCOPED_TRACE(bad.source);
        Lines lines;
        ASSERT_TRUE(lines.started);
        for (const CConfigDownload::File& file : CConfigDownload::kFiles) {
            lines.WriteHome(file.target, std::string("old ") + file.target);
        }
        lines.downlink->http.SetBehaviour(std::string("/") + bad.source, {.status = 404});
        EchoScript script({30, 30});
        EXPECT_FALSE(lines.Download(script).Run());
        std::vector<std::string> asked = {"/config.ini"};
        for (size_t i = 0; i < count; ++i) {
            const CConfigDownload::File& file = CConfigDownload::kFiles[i];
            if (i <= failing) asked.push_back(std::string("/") + file.source);
            EXPECT_EQ(lines.ReadHome(file.target), i < failing
                                                       ? lines.downlink->Content(file.target)
                                                       : std::string("old ") + file.target)
                << file.target;
        }
        EXPECT_EQ(lines.downlink->Paths(), asked);
    }
}

// A configuration file larger than the cap (a host serving 200 MiB as gamelist.lua) fails as a
// failed download: the downloads stop there and the old copy stays; a file of exactly the cap
// arrives whole.
TEST(ConfigDownload, AFileOverTheSizeCapFailsAndKeepsItsOldCopy) {
    const std::string over(static_cast<size_t>(CConfigDownload::kMaxFileBytes) + 1, 'x');
    const std::string atCap(static_cast<size_t>(CConfigDownload::kMaxFileBytes), 'y');
    std::vector<std::string> names = {"config.ini"};
    for (const CConfigDownload::File& file : CConfigDownload::kFiles) names.push_back(file.source);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        Lines lines;
        ASSERT_TRUE(lines.started);
        const std::string target = name == "config.ini"                   ? "config.ini"
                                   : name == "Update//versioncombine.zip" ? "versioncombine.zip"
                                                                          : name;
        const std::string before = name == "config.ini" ? lines.ReadHome(target) : "old " + target;
        lines.WriteHome(target, before);
        lines.downlink->http.PutFile("/" + name, over);
        EchoScript script({30, 30});
        EXPECT_FALSE(lines.Download(script).Run());
        EXPECT_EQ(lines.ReadHome(target), before);
        EXPECT_FALSE(fs::exists(lines.home + "config_temp.ini"));
    }
    Lines lines;
    ASSERT_TRUE(lines.started);
    lines.downlink->http.PutFile("/gamelist.lua", atCap);
    EchoScript script({30, 30});
    EXPECT_TRUE(lines.Download(script).Run());
    EXPECT_EQ(lines.ReadHome("gamelist.lua"), atCap);
}

TEST(ConfigDownload, LocalValuesAreReadBeforeTheDownload) {
    Lines lines;
    ASSERT_TRUE(lines.started);
    EchoScript script({30, 30});
    CConfigDownload download = lines.Download(script);
    ASSERT_TRUE(download.Run());
    // The downloaded config.ini says 9 and 99: the values of this run are the local file's.
    EXPECT_EQ(download.ChatInterval(), 7);
    EXPECT_EQ(download.RefreshCooldownMs(), 20000);
    EXPECT_EQ(download.OpenBigWheel(), 1);

    lines.WriteHome("config.ini", "[config]\r\nrefreshspace=3000000\r\n");
    EchoScript none({});
    CConfigDownload noDownlink = lines.Download(none);
    EXPECT_FALSE(noDownlink.Run());
    EXPECT_EQ(noDownlink.RefreshCooldownMs(), INT_MAX);  // clamped, never wrapped
    EXPECT_EQ(noDownlink.ChatInterval(), 0);
    // Without a downlink nothing is asked of anyone.
    EXPECT_EQ(lines.downlink->Paths(), AllFiles(true));
    EXPECT_EQ(none.Pings(), 0);
}

TEST(ConfigDownload, PingsTheHostWithoutItsPort) {
    const struct {
        const char* url;
        const char* host;
    } cases[] = {
        {"http://cfg.example.com:8080/lobby/", "cfg.example.com"},
        {"http://cfg.example.com/", "cfg.example.com"},
        {"http://127.0.0.1:80", "127.0.0.1"},
        {"  http://10.0.0.1:1/x y", "10.0.0.1"},
        {"https://cfg.example.com/", ""},  // the address reader knows http alone
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CConfigDownload::PingHostOf(c.url), c.host) << c.url;
}

}  // namespace
