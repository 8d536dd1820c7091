#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/Process.h"
#include "testing/HttpHost.h"
#include "testing/Processes.h"
#include "testing/TcpPeer.h"
#include "util/CurlLibrary.h"
#include "util/Download.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Testing::CHttpHost;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

class DownloadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("download-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir / "served");
        fs::create_directories(m_dir / "local");
        m_host = std::make_unique<CHttpHost>((m_dir / "served").string());
        ASSERT_TRUE(m_host->Start());
        m_target = m_dir / "local" / "config.ini";
        WriteFile(m_target, kOld);
    }
    void TearDown() override {
        m_host.reset();
        fs::remove_all(m_dir);
    }

    // The names in the target's folder: only the target itself, no temporary file left over.
    std::vector<std::string> LocalNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir / "local")) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    const std::string kOld = "[config]\r\nport=1\r\n";
    const std::string kNew =
        std::string("[config]\r\nport=2\r\n\0\xFF", 20) + std::string(5000, 'z');
    fs::path m_dir;
    fs::path m_target;
    std::unique_ptr<CHttpHost> m_host;
};

TEST_F(DownloadTest, StoresTheFileOver200) {
    ASSERT_TRUE(m_host->PutFile("/cfg/config.ini", kNew));
    EXPECT_TRUE(DownloadToFile(m_host->Url("/cfg/config.ini"), m_target.string()));
    EXPECT_EQ(ReadFile(m_target), kNew);
    EXPECT_EQ(LocalNames(), std::vector<std::string>{"config.ini"});
    ASSERT_EQ(m_host->RequestCount(), 1u);
    EXPECT_EQ(m_host->Requests()[0].path, "/cfg/config.ini");

    // A new file, and an empty one.
    ASSERT_TRUE(m_host->PutFile("/empty", ""));
    EXPECT_TRUE(DownloadToFile(m_host->Url("/empty"), (m_dir / "local" / "new.bin").string()));
    EXPECT_TRUE(fs::exists(m_dir / "local" / "new.bin"));
    EXPECT_EQ(fs::file_size(m_dir / "local" / "new.bin"), 0u);
}

TEST_F(DownloadTest, FailuresLeaveTheOldFile) {
    ASSERT_TRUE(m_host->PutFile("/config.ini", kNew));
    struct Case {
        const char* name;
        CHttpHost::Behaviour behaviour;
        std::string path;
    };
    const Case cases[] = {
        {"missing file", {}, "/missing.ini"},
        {"404", {.status = 404}, "/config.ini"},
        {"500", {.status = 500}, "/config.ini"},
        {"redirect not followed", {.status = 302}, "/config.ini"},
        {"reset in mid-transfer", {.resetAfter = 1000}, "/config.ini"},
        {"reset before the body", {.resetAfter = 0}, "/config.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_host->SetDefaultBehaviour(c.behaviour);
        EXPECT_FALSE(DownloadToFile(m_host->Url(c.path), m_target.string()));
        EXPECT_EQ(ReadFile(m_target), kOld);
        EXPECT_EQ(LocalNames(), std::vector<std::string>{"config.ini"});
    }
    EXPECT_EQ(m_host->RequestCount(), std::size(cases));

    const std::string url = m_host->Url("/config.ini");
    m_host->SetRefusing(true);
    EXPECT_FALSE(DownloadToFile(url, m_target.string()));
    EXPECT_EQ(ReadFile(m_target), kOld);
    EXPECT_EQ(LocalNames(), std::vector<std::string>{"config.ini"});
}

// A size cap fails a body larger than it, whether the answer announces its size or streams it
// in chunks without one; a body of exactly the cap arrives whole.
TEST_F(DownloadTest, ABodyOverTheCapFailsAndLeavesTheOldFile) {
    constexpr long long kCap = 64 * 1024;
    const std::string atCap(static_cast<size_t>(kCap), 'a');
    const std::string over = atCap + "b";
    // An HTTP answer in 16 KiB chunks, without a Content-Length.
    const auto chunked = [](const std::string& body) {
        std::string answer = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
        for (size_t at = 0; at < body.size(); at += 16384) {
            const std::string piece = body.substr(at, 16384);
            char size[16];
            std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
            answer += size + piece + "\r\n";
        }
        return answer + "0\r\n\r\n";
    };
    Testing::CTcpPeer streamer;
    std::string streamed;
    streamer.SetReply([&](int, std::string_view bytes) {
        return bytes.find("\r\n\r\n") != std::string_view::npos ? chunked(streamed) : std::string();
    });
    ASSERT_TRUE(streamer.Listen());
    const std::string streamUrl = "http://127.0.0.1:" + std::to_string(streamer.Port()) + "/x";
    const struct {
        const char* name;
        bool announced;
        const std::string* body;
        bool arrives;
    } cases[] = {
        {"announced, one byte over", true, &over, false},
        {"streamed, one byte over", false, &over, false},
        {"announced, at the cap", true, &atCap, true},
        {"streamed, at the cap", false, &atCap, true},
    };
    DownloadOptions capped;
    capped.maxBytes = kCap;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(m_target, kOld);
        std::string url = streamUrl;
        if (c.announced) {
            ASSERT_TRUE(m_host->PutFile("/big.ini", *c.body));
            url = m_host->Url("/big.ini");
        } else {
            streamed = *c.body;
        }
        EXPECT_EQ(DownloadToFile(url, m_target.string(), capped), c.arrives);
        EXPECT_EQ(ReadFile(m_target), c.arrives ? *c.body : kOld);
        EXPECT_EQ(LocalNames(), std::vector<std::string>{"config.ini"});
    }
    // Without a cap the larger body arrives.
    streamed = over;
    EXPECT_TRUE(DownloadToFile(streamUrl, m_target.string()));
    EXPECT_EQ(ReadFile(m_target), over);
}

TEST_F(DownloadTest, StalledServerEndsWithinTheLowSpeedTime) {
    ASSERT_TRUE(m_host->PutFile("/config.ini", kNew));
    m_host->SetBehaviour("/config.ini", {.stallAfter = 100});
    // curl averages the speed over a few seconds: a high floor notices the stall at once.
    DownloadOptions options;
    options.lowSpeedBytes = 1000;
    options.lowSpeedSeconds = 1;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(DownloadToFile(m_host->Url("/config.ini"), m_target.string(), options));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_EQ(ReadFile(m_target), kOld);
    EXPECT_EQ(LocalNames(), std::vector<std::string>{"config.ini"});
}

// A server that sends a few bytes now and then is as good as a stalled one: the default floor
// gives it up (here after a second below it, not the default's seconds).
TEST_F(DownloadTest, ATrickleBelowTheDefaultFloorIsGivenUp) {
    const std::string body(2000, 'x');
    ASSERT_TRUE(m_host->PutFile("/config.ini", body));
    m_host->SetBehaviour("/config.ini", {.trickleBytes = 20, .trickleEvery = 100ms});
    DownloadOptions options;
    options.lowSpeedSeconds = 1;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(DownloadToFile(m_host->Url("/config.ini"), m_target.string(), options));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 8s);
    EXPECT_EQ(ReadFile(m_target), kOld);
    EXPECT_EQ(LocalNames(), std::vector<std::string>{"config.ini"});
}

TEST_F(DownloadTest, OnlyHttpHttpsAndFtp) {
    WriteFile(m_dir / "secret", "secret");
    const std::string port = std::to_string(m_host->Port());
    const std::string urls[] = {
        "file://" + (m_dir / "secret").string(),
        "dict://127.0.0.1:" + port + "/x",
        "gopher://127.0.0.1:" + port + "/x",
        "telnet://127.0.0.1:" + port,
        "",
    };
    for (const std::string& url : urls) {
        EXPECT_FALSE(DownloadToFile(url, m_target.string())) << url;
        EXPECT_EQ(ReadFile(m_target), kOld) << url;
    }
    EXPECT_EQ(m_host->RequestCount(), 0u);
    EXPECT_EQ(LocalNames(), std::vector<std::string>{"config.ini"});
}

TEST_F(DownloadTest, TargetThatCannotBeWritten) {
    ASSERT_TRUE(m_host->PutFile("/config.ini", kNew));
    EXPECT_FALSE(
        DownloadToFile(m_host->Url("/config.ini"), (m_dir / "nofolder" / "config.ini").string()));
    EXPECT_FALSE(DownloadToFile(m_host->Url("/config.ini"), (m_dir / "local").string() + "/"));
    // A folder in the target's place is not replaced.
    fs::create_directories(m_dir / "local" / "sub");
    EXPECT_FALSE(DownloadToFile(m_host->Url("/config.ini"), (m_dir / "local" / "sub").string()));
    EXPECT_TRUE(fs::is_directory(m_dir / "local" / "sub"));
    EXPECT_EQ(ReadFile(m_target), kOld);
}

// The download helpers running now: this process's children that run the helper's file.
std::vector<int> RunningHelpers() {
    std::vector<int> helpers;
    const std::string helper = DownloadHelperFile();
    for (const Testing::ProcessEntry& p : Testing::RunningProcesses()) {
        if (p.parent == getpid() && p.state != 'Z' && Platform::ProgramFileOf(p.pid) == helper) {
            helpers.push_back(p.pid);
        }
    }
    return helpers;
}

// Waits, within a bound, until no helper runs.
bool HelpersEnd() {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!RunningHelpers().empty()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// libcurl never loads in this process: a helper makes the transfer and ends after it, or, while
// a lease lives, one helper started with the lease makes every transfer and ends with it.
TEST_F(DownloadTest, AHelperMakesTheTransfersAndLibcurlNeverLoadsHere) {
    ASSERT_TRUE(m_host->PutFile("/config.ini", kNew));
    const std::string url = m_host->Url("/config.ini");
    std::vector<int> during;
    DownloadOptions options;
    options.cancel = [&] {
        if (during.empty()) during = RunningHelpers();
        return false;
    };
    ASSERT_TRUE(HelpersEnd());
    EXPECT_TRUE(DownloadToFile(url, m_target.string(), options));
    EXPECT_EQ(during.size(), 1u);
    EXPECT_TRUE(HelpersEnd());
    EXPECT_FALSE(IsCurlLoaded());
    {
        const CDownloadLease lease;
        const std::vector<int> started = RunningHelpers();
        ASSERT_EQ(started.size(), 1u);
        for (int i = 0; i < 3; ++i) {
            during.clear();
            EXPECT_TRUE(DownloadToFile(url, m_target.string(), options));
            EXPECT_EQ(during, started);
        }
        // A failed download keeps its helper too.
        during.clear();
        EXPECT_FALSE(DownloadToFile(m_host->Url("/missing"), m_target.string(), options));
        EXPECT_EQ(during, started);
        EXPECT_EQ(RunningHelpers(), started);
    }
    EXPECT_TRUE(HelpersEnd());
    EXPECT_FALSE(IsCurlLoaded());
    EXPECT_EQ(ReadFile(m_target), kNew);
    EXPECT_EQ(m_host->RequestCount(), 5u);
}

// A download given up, or whose helper ends in the middle, fails at once and leaves the old file;
// the helper is ended, and the next download under the same lease gets a new one.
TEST_F(DownloadTest, AGivenUpOrLostTransferEndsItsHelper) {
    ASSERT_TRUE(m_host->PutFile("/config.ini", kNew));
    m_host->SetBehaviour("/config.ini", {.stallAfter = 100});
    ASSERT_TRUE(m_host->PutFile("/fine.ini", kNew));
    const fs::path fine = m_dir / "local" / "fine.ini";
    const CDownloadLease lease;
    const struct {
        const char* name;
        bool kill;  // the helper killed, else the download given up
    } cases[] = {{"given up", false}, {"the helper killed", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> before = RunningHelpers();
        ASSERT_EQ(before.size(), 1u);
        const size_t asked = m_host->RequestCount();
        DownloadOptions options;
        bool acted = false;
        options.cancel = [&] {
            // Once the server has the request, and holds the transfer.
            if (acted || m_host->RequestCount() == asked) return acted && !c.kill;
            acted = true;
            if (c.kill) ::kill(before[0], SIGKILL);
            return !c.kill;
        };
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(DownloadToFile(m_host->Url("/config.ini"), m_target.string(), options));
        EXPECT_TRUE(acted);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
        EXPECT_EQ(ReadFile(m_target), kOld);
        EXPECT_EQ(LocalNames(), std::vector<std::string>{"config.ini"});
        EXPECT_TRUE(DownloadToFile(m_host->Url("/fine.ini"), fine.string()));
        EXPECT_EQ(ReadFile(fine), kNew);
        fs::remove(fine);
        const std::vector<int> after = RunningHelpers();
        ASSERT_EQ(after.size(), 1u);
        EXPECT_NE(after, before);
    }
}

// Downloads on several threads at once each get a helper of their own.
TEST_F(DownloadTest, DownloadsAtOnceTakeAHelperEach) {
    ASSERT_TRUE(m_host->PutFile("/config.ini", kNew));
    m_host->SetBehaviour("/config.ini", {.stallAfter = 10});
    const CDownloadLease lease;
    std::mutex lock;
    size_t helpers = 0;
    bool released = false;
    DownloadOptions options;
    // Each transfer is held by the host until all three have reached it, and then given up.
    options.cancel = [&] {
        std::lock_guard<std::mutex> guard(lock);
        if (!released && m_host->RequestCount() == 3) {
            helpers = RunningHelpers().size();
            released = true;
        }
        return released;
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i) {
        threads.emplace_back([&] {
            EXPECT_FALSE(DownloadToFile(m_host->Url("/config.ini"), m_target.string(), options));
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(helpers, 3u);
    EXPECT_EQ(ReadFile(m_target), kOld);
    EXPECT_EQ(LocalNames(), std::vector<std::string>{"config.ini"});
}

}  // namespace
