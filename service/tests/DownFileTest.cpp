// The picture download thread reporting to a window by a synchronous send, and the main
// window's own thread; the thread's plain cases are in DownFileThreadTest.cpp.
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
    int ticks = 0;  // ticks of the user-interface timer by then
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
    }
    void StartThread() {
        // As the main window does: a synchronous send to the owner.
        down.SetReport([this](int result, const DownFileTask& task) {
            Platform::SendMsg(&owner, WM_LOBBY_DOWNFILEDONE, static_cast<WPARAM>(result),
                              reinterpret_cast<LPARAM>(&task));
        });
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
    testdir::TempDir dir;
    std::unique_ptr<CHttpHost> host;
    std::string folder;
    Owner owner;
    CDownFile down;
};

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
