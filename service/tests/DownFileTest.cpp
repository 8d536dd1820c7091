#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "platform/WindowMessage.h"
#include "service/DownFile.h"
#include "service/tests/ServiceFixture.h"
#include "testing/HttpHost.h"
#include "testing/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Testing::CHttpHost;

// What the owner saw of one report, taken while it was being handled.
struct Report {
    WPARAM result = 0;
    DownFileTask task;
    std::string stored;   // the final file's content at the report
    size_t requests = 0;  // requests the host had received by then
    int ticks = 0;        // ticks of the user-interface timer by then
};

class Owner : public QObject, public Platform::IMsgReceiver {
  public:
    std::function<void(Report&)> onReport;
    std::vector<Report> reports;

    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM lParam) override {
        if (id != WM_LOBBY_DOWNFILEDONE) return 0;
        Report report;
        report.result = wParam;
        report.task = *reinterpret_cast<const DownFileTask*>(lParam);
        if (onReport) onReport(report);
        reports.push_back(report);
        return 1;
    }
};

bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = 10s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class DownFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        fs::create_directories(dir / "served");
        fs::create_directories(dir / "pics");
        host = std::make_unique<CHttpHost>(dir / "served");
        ASSERT_TRUE(host->Start());
        folder = (dir / "pics") + "/";
        owner.onReport = [this](Report& r) {
            const std::string path = r.task.folder + r.task.fileName;
            if (fs::is_regular_file(path)) r.stored = testdir::ReadFile(path);
            r.requests = host->RequestCount();
        };
    }
    void StartThread(bool withOwner = true) {
        if (withOwner) down.SetOwner(&owner);
        DownloadOptions options;
        options.lowSpeedSeconds = 1;
        down.SetDownloadOptions(options);
        ASSERT_TRUE(down.Start());
    }
    void TearDown() override {
        // The lobby's shutdown order: the send gate first, then the thread.
        Platform::CloseSendGate();
        down.Stop(5000);
        Platform::OpenSendGate();
    }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir / "pics"))
            names.push_back(e.path().filename().string());
        return names;
    }

    testdir::TempDir dir;
    std::unique_ptr<CHttpHost> host;
    std::string folder;
    Owner owner;
    CDownFile down;
};

TEST_F(DownFileTest, StoresOnlyACompleteAnswerAndLeavesNoTemporaryFile) {
    struct Case {
        const char* name;
        CHttpHost::Behaviour behaviour;
        WPARAM result;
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
        owner.reports.clear();
        down.AddTask(host->Url("/7.png"), folder, "7.png", 7);
        ASSERT_TRUE(PumpUntil([&] { return owner.reports.size() == 1; }));
        const Report& r = owner.reports[0];
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.task.kind, 0);
        EXPECT_EQ(r.task.url, host->Url("/7.png"));
        EXPECT_EQ(r.task.folder, folder);
        EXPECT_EQ(r.task.fileName, "7.png");
        EXPECT_EQ(r.task.parameter, 7);
        EXPECT_EQ(r.stored, c.stored);
        EXPECT_EQ(Entries(), std::vector<std::string>{"7.png"});
    }
}

TEST_F(DownFileTest, AFolderInPlaceOfTheFileIsAFailure) {
    ASSERT_TRUE(host->PutFile("/7.png", "bytes"));
    fs::create_directories(folder + "7.png");
    StartThread();
    down.AddTask(host->Url("/7.png"), folder, "7.png", 7);
    ASSERT_TRUE(PumpUntil([&] { return owner.reports.size() == 1; }));
    EXPECT_EQ(owner.reports[0].result, 0u);
    EXPECT_TRUE(fs::is_directory(folder + "7.png"));
    EXPECT_EQ(Entries(), std::vector<std::string>{"7.png"});
}

TEST_F(DownFileTest, TasksRunInOrderEachReportedBeforeTheNext) {
    ASSERT_TRUE(host->PutFile("/a.png", "first"));
    ASSERT_TRUE(host->PutFile("/b.png", "second"));
    // Both queued before the thread's first pass.
    down.AddTask(host->Url("/a.png"), folder, "x.png", 1);
    down.AddTask(host->Url("/b.png"), folder, "x.png", 2);
    StartThread();
    ASSERT_TRUE(PumpUntil([&] { return owner.reports.size() == 2; }));
    EXPECT_EQ(owner.reports[0].task.parameter, 1);
    EXPECT_EQ(owner.reports[0].stored, "first");
    EXPECT_EQ(owner.reports[0].requests, 1u);
    EXPECT_EQ(owner.reports[1].task.parameter, 2);
    EXPECT_EQ(owner.reports[1].requests, 2u);
    EXPECT_EQ(testdir::ReadFile(folder + "x.png"), "second");
}

TEST_F(DownFileTest, WithoutOwnerThePictureIsStillStored) {
    ASSERT_TRUE(host->PutFile("/3.png", "bytes"));
    StartThread(false);
    down.AddTask(host->Url("/3.png"), folder, "3.png", 3);
    ASSERT_TRUE(PumpUntil([&] { return testdir::ReadFile(folder + "3.png") == "bytes"; }));
    EXPECT_TRUE(owner.reports.empty());
}

TEST_F(DownFileTest, StopEndsAStalledTransfer) {
    ASSERT_TRUE(host->PutFile("/7.png", "picture bytes"));
    host->SetBehaviour("/7.png", {.stallAfter = 2});
    down.SetOwner(&owner);
    ASSERT_TRUE(down.Start());  // default time-outs: the stall alone lasts 15 s
    down.AddTask(host->Url("/7.png"), folder, "7.png", 7);
    ASSERT_TRUE(host->WaitForRequests(1, 5s));
    Platform::CloseSendGate();
    down.Stop(2000);
    Platform::OpenSendGate();
    // Start refuses while the body of the stopped thread still runs.
    EXPECT_TRUE(down.Start());
    EXPECT_FALSE(fs::exists(folder + "7.png"));
}

TEST_F(DownFileTest, TheUserInterfaceRunsOnDuringADownload) {
    ASSERT_TRUE(host->PutFile("/7.png", "bytes"));
    host->SetBehaviour("/7.png", {.delay = 300ms});
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    owner.onReport = [&](Report& r) { r.ticks = ticks; };
    StartThread();
    down.AddTask(host->Url("/7.png"), folder, "7.png", 7);
    EXPECT_EQ(ticks, 0);
    ASSERT_TRUE(PumpUntil([&] { return owner.reports.size() == 1; }));
    EXPECT_EQ(owner.reports[0].result, 1u);
    EXPECT_GT(owner.reports[0].ticks, 5);
}

}  // namespace

namespace {

class LobbyDownFileTest : public ServiceTest::ServiceDlgTest {};

// The main window's thread stores a queued picture and is stopped by OnDestroy.
TEST_F(LobbyDownFileTest, QueuedPictureIsStoredUntilDestroy) {
    testdir::TempDir served;
    CHttpHost host(served.path());
    ASSERT_TRUE(host.Start());
    ASSERT_TRUE(host.PutFile("/7.png", "banner"));
    host.SetBehaviour("/8.png", {.stallAfter = 1});
    ASSERT_TRUE(host.PutFile("/8.png", "banner"));
    Start();
    const std::string folder = home.File("match") + "/";
    fs::create_directories(folder);
    dlg.AddDownTask(DownFileTask(0, host.Url("/7.png"), folder, "7.png", 7));
    ASSERT_TRUE(PumpUntil([&] { return testdir::ReadFile(folder + "7.png") == "banner"; }));
    dlg.AddDownTask(DownFileTask(0, host.Url("/8.png"), folder, "8.png", 8));
    // The first report needs the user-interface thread before the second fetch starts.
    ASSERT_TRUE(PumpUntil([&] { return host.RequestCount() >= 2; }));
    // A stalled transfer does not hold up the shutdown.
    dlg.OnDestroy();
    started = false;
    EXPECT_FALSE(fs::exists(folder + "8.png"));
}

}  // namespace
