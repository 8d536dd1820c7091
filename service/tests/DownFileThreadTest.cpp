// The picture download thread against a real HTTP host, with reports taken on the thread
// itself: what is stored for each kind of answer, the order of tasks, and the stop. Plain C++:
// these cases also run in the thread-sanitizer build.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "service/DownFile.h"
#include "testing/HttpHost.h"
#include "testing/TcpPeer.h"
#include "testing/TempDir.h"
#include "testing/ThreadSwitches.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Testing::CHttpHost;

// What one report saw, taken during the report.
struct Report {
    int result = 0;
    DownFileTask task;
    std::string stored;   // the final file's content at the report
    size_t requests = 0;  // requests the host had received by then
};

// The reports, written by the download thread and read by the test.
class Reports {
  public:
    void Add(Report report) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_reports.push_back(std::move(report));
        m_changed.notify_all();
    }
    // Waits a bounded time for at least n reports; a copy of them.
    std::vector<Report> WaitFor(size_t n, std::chrono::milliseconds limit = 10s) {
        std::unique_lock<std::mutex> hold(m_lock);
        m_changed.wait_for(hold, limit, [&] { return m_reports.size() >= n; });
        return m_reports;
    }
    void Clear() {
        std::lock_guard<std::mutex> hold(m_lock);
        m_reports.clear();
    }

  private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Report> m_reports;
};

class DownFileThreadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        fs::create_directories(dir / "served");
        fs::create_directories(dir / "pics");
        host = std::make_unique<CHttpHost>(dir / "served");
        ASSERT_TRUE(host->Start());
        folder = (dir / "pics") + "/";
    }
    // Options of a short low-speed time unless given.
    void StartThread(bool withReport = true, std::optional<DownloadOptions> given = {}) {
        if (withReport) {
            down.SetReport([this](int result, const DownFileTask& task) {
                Report r{result, task, {}, host->RequestCount()};
                const std::string path = task.folder + task.fileName;
                if (fs::is_regular_file(path)) r.stored = testdir::ReadFile(path);
                reports.Add(std::move(r));
            });
        }
        DownloadOptions options;
        options.lowSpeedSeconds = 1;
        down.SetDownloadOptions(given ? *given : options);
        ASSERT_TRUE(down.Start());
    }
    void TearDown() override { down.Stop(5000); }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir / "pics"))
            names.push_back(e.path().filename().string());
        return names;
    }

    testdir::TempDir dir;
    std::unique_ptr<CHttpHost> host;
    std::string folder;
    Reports reports;
    CDownFile down;
};

TEST_F(DownFileThreadTest, StoresOnlyACompleteAnswerAndLeavesNoTemporaryFile) {
    struct Case {
        const char* name;
        CHttpHost::Behaviour behaviour;
        int result;
        const char* stored;
    };
    const Case cases[] = {
        {"served", {}, 1, "new picture bytes"},
        {"not found", {.status = 404}, 0, "old"},
        {"reset", {.resetAfter = 4}, 0, "old"},
        {"stalled", {.stallAfter = 4}, 0, "old"},
    };
    ASSERT_TRUE(host->PutFile("/7.png", "new picture bytes"));
    StartThread();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testdir::WriteFile(folder + "7.png", "old"));
        host->SetBehaviour("/7.png", c.behaviour);
        reports.Clear();
        down.AddTask(host->Url("/7.png"), folder, "7.png", 7);
        const std::vector<Report> got = reports.WaitFor(1);
        ASSERT_EQ(got.size(), 1u);
        const Report& r = got[0];
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.task.kind, 0);
        EXPECT_EQ(r.task.url, host->Url("/7.png"));
        EXPECT_EQ(r.task.folder, folder);
        EXPECT_EQ(r.task.fileName, "7.png");
        EXPECT_EQ(r.task.parameter, 7);
        EXPECT_EQ(r.stored, c.stored);
        EXPECT_EQ(Entries(), std::vector<std::string>{"7.png"});
    }
    // Its diagnostics name it ("thread downfile is running").
    EXPECT_EQ(down.Name(), "downfile");
}

TEST_F(DownFileThreadTest, APictureLargerThanTheCapIsAFailure) {
    const std::string over(static_cast<size_t>(CDownFile::kMaxFileBytes) + 1, 'p');
    const std::string atCap(static_cast<size_t>(CDownFile::kMaxFileBytes), 'q');
    const struct {
        const char* name;
        const std::string* body;
        CHttpHost::Behaviour behaviour;
        int result;
    } cases[] = {
        {"one byte over", &over, {}, 0},
        {"at the cap", &atCap, {}, 1},
        // A host that streams without end: the thread stops reading at the cap.
        {"streamed without end", &atCap, {.endless = true}, 0},
    };
    // With the lobby's own options, which set no cap, and their time-outs: a few megabytes go
    // through a loaded machine in their time.
    StartThread(true, DownloadOptions());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testdir::WriteFile(folder + "7.png", "old"));
        ASSERT_TRUE(host->PutFile("/big.png", *c.body));
        host->SetBehaviour("/big.png", c.behaviour);
        reports.Clear();
        down.AddTask(host->Url("/big.png"), folder, "7.png", 7);
        const std::vector<Report> got = reports.WaitFor(1, 60s);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].result, c.result);
        EXPECT_EQ(got[0].stored.size(), c.result == 1 ? c.body->size() : 3u);
        EXPECT_EQ(Entries(), std::vector<std::string>{"7.png"});
    }
}

TEST_F(DownFileThreadTest, AFolderInPlaceOfTheFileIsAFailure) {
    ASSERT_TRUE(host->PutFile("/7.png", "bytes"));
    fs::create_directories(folder + "7.png");
    StartThread();
    down.AddTask(host->Url("/7.png"), folder, "7.png", 7);
    const std::vector<Report> got = reports.WaitFor(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].result, 0);
    EXPECT_TRUE(fs::is_directory(folder + "7.png"));
    EXPECT_EQ(Entries(), std::vector<std::string>{"7.png"});
}

TEST_F(DownFileThreadTest, TasksRunInOrderEachReportedBeforeTheNext) {
    ASSERT_TRUE(host->PutFile("/a.png", "first"));
    ASSERT_TRUE(host->PutFile("/b.png", "second"));
    // Both queued before the thread's first pass; the folder in the skin's '\' form.
    const std::string dataFolder = dir.path() + "\\pics\\";
    down.AddTask(host->Url("/a.png"), dataFolder, "x.png", 1);
    down.AddTask(host->Url("/b.png"), dataFolder, "x.png", 2);
    StartThread();
    const std::vector<Report> got = reports.WaitFor(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].task.parameter, 1);
    EXPECT_EQ(got[0].result, 1);
    EXPECT_EQ(got[0].requests, 1u);
    EXPECT_EQ(got[1].task.parameter, 2);
    EXPECT_EQ(got[1].requests, 2u);
    EXPECT_EQ(testdir::ReadFile(folder + "x.png"), "second");
}

TEST_F(DownFileThreadTest, WithoutAReportThePictureIsStillStored) {
    ASSERT_TRUE(host->PutFile("/3.png", "bytes"));
    ASSERT_TRUE(host->PutFile("/4.png", "more"));
    StartThread(false);
    down.AddTask(host->Url("/3.png"), folder, "3.png", 3);
    down.AddTask(host->Url("/4.png"), folder, "4.png", 4);
    // Tasks run in order: the second file's request means the first is stored.
    ASSERT_TRUE(host->WaitForRequests(2, 10s));
    down.Stop(5000);
    EXPECT_EQ(testdir::ReadFile(folder + "3.png"), "bytes");
}

// A thread without a task sleeps until one comes or its stop: while another thread's transfer
// stalls until its low-speed time is over, the idle one is not switched in; a task given to it
// then is fetched at once, and a stop ends it, after a pass as while it sleeps.
TEST_F(DownFileThreadTest, AnIdleThreadSleepsUntilATaskComes) {
    ASSERT_TRUE(host->PutFile("/7.png", "picture bytes"));
    ASSERT_TRUE(host->PutFile("/8.png", "other bytes"));
    host->SetBehaviour("/7.png", {.stallAfter = 2});
    const std::set<long> before = Testing::ThreadIds();
    CDownFile idle;
    Reports idleReports;
    idle.SetReport([&](int result, const DownFileTask& task) {
        idleReports.Add(Report{result, task, {}, 0});
    });
    ASSERT_TRUE(idle.Start());
    const long id = Testing::NewThread(before);
    ASSERT_NE(id, 0);
    ASSERT_TRUE(Testing::WaitUntil([&] { return Testing::SleepsInAWait(id); }));
    StartThread();
    const long asleep = Testing::Switches(id);
    down.AddTask(host->Url("/7.png"), folder, "7.png", 7);
    const std::vector<Report> stalled = reports.WaitFor(1);
    ASSERT_EQ(stalled.size(), 1u);
    EXPECT_EQ(stalled[0].result, 0);
    EXPECT_LE(Testing::Switches(id) - asleep, 1);

    idle.AddTask(host->Url("/8.png"), folder, "8.png", 8);
    const std::vector<Report> fetched = idleReports.WaitFor(1);
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_EQ(fetched[0].result, 1);
    const auto stopping = std::chrono::steady_clock::now();
    idle.Stop(20000);
    // A stop that waited for the thread's own time would take the whole bound.
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 5s);
    EXPECT_TRUE(idle.Start());
    idle.Stop(20000);
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 5s);
}

TEST_F(DownFileThreadTest, StopEndsAStalledTransfer) {
    ASSERT_TRUE(host->PutFile("/7.png", "picture bytes"));
    host->SetBehaviour("/7.png", {.stallAfter = 2});
    ASSERT_TRUE(down.Start());  // default time-outs: the stall alone lasts 15 s
    down.AddTask(host->Url("/7.png"), folder, "7.png", 7);
    ASSERT_TRUE(host->WaitForRequests(1, 5s));
    down.Stop(2000);
    // Start refuses while the body of the stopped thread still runs.
    EXPECT_TRUE(down.Start());
    EXPECT_FALSE(fs::exists(folder + "7.png"));
}

}  // namespace
