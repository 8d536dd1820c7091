#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "testing/StepGatePeer.h"
#include "updater/Core/tests/TaskFixture.h"

namespace {

namespace fs = std::filesystem;
using tasktest::EventReceiver;
using tasktest::ListedFile;
using tasktest::ListXml;
using tasktest::LowerMd5;
using tasktest::TaskTest;
using tasktest::WaitUntil;

TEST(UpdateTaskIds, TheFirstTaskOfAProcessIs2034) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A process of its own, where no task was made before.
    EXPECT_EXIT(
        {
            UpdateTaskManager manager;
            const int first = manager.AddTask("a", "a", 0, "a.xml.zip", "", "", "t\\", 3);
            const int second = manager.AddTask("b", "b", 0, "b.xml.zip", "", "", "t\\", 3);
            std::exit(first == 2034 && second == 2035 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(TaskTest, IdsAreNeverGivenAgainAndIdleTasksStopAtOnce) {
    const int a =
        m_manager->AddTask("a", "A", 0, "Update/a/a.xml.zip", "Update/a/", "a\\", "Update\\a\\", 3);
    const int b =
        m_manager->AddTask("b", "B", 0, "Update/b/b.xml.zip", "Update/b/", "b\\", "Update\\b\\", 3);
    EXPECT_EQ(b, a + 1);
    UpdateTask* task = m_manager->GetTask(a);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->Key(), "a");
    EXPECT_EQ(task->DisplayName(), "A");
    EXPECT_EQ(task->Kind(), 3);
    EXPECT_EQ(task->ListRow(), -1);

    // Stop of a task never started does nothing; its queue is empty.
    task->Stop();
    UpdateEvent out;
    out.text = "untouched";
    EXPECT_FALSE(task->PopEvent(out));
    EXPECT_EQ(out.text, "untouched");
    EXPECT_FALSE(task->IsCancelled());

    m_manager->RemoveTask(b);
    m_manager->RemoveTask(b);      // gone already
    m_manager->RemoveTask(99999);  // never there
    EXPECT_EQ(m_manager->GetTask(b), nullptr);
    EXPECT_EQ(m_manager->AddTask("c", "C", 0, "c.xml.zip", "", "", "t\\", 3), b + 1);
    EXPECT_EQ(m_manager->GetTaskMap().size(), 2u);
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_receiver->messages.empty());
}

TEST_F(TaskTest, AnInstalledModuleIsUpToDateAfterComparingEveryFile) {
    const std::vector<ListedFile> files = {
        {"", "game.so", "module bytes"},
        {"res\\", "大图.png", std::string(5000, 'p')},
        {"res\\snd\\", "a.ogg", "ogg"},
    };
    InstallFiles("games/game/", files);
    const std::string xml = ListXml(files, {}, "3.1.4");
    WriteListZip("Update/Game/", "Game", xml);

    // Kind 2 reads the list a download left in the temporary folder.
    const int id = StartTask("Game", kTaskInstall, "games\\game\\", "Update\\Game\\");
    ASSERT_TRUE(m_receiver->WaitForTerminal());
    EXPECT_TRUE(m_receiver->OneTerminalLast());

    const std::vector<int> expected = {TASKEVT_FILE_COMPARED, TASKEVT_FILE_COMPARED,
                                       TASKEVT_FILE_COMPARED, TASKEVT_UP_TO_DATE};
    EXPECT_EQ(m_receiver->Codes(), expected);
    const auto& events = m_receiver->events;
    const int64_t zip[] = {100 + 12, 100 + 5000, 100 + 3};
    const int64_t total = zip[0] + zip[1] + zip[2];
    int64_t done = 0;
    for (size_t i = 0; i < 3; ++i) {
        done += zip[i];
        EXPECT_EQ(events[i].taskId, id);
        EXPECT_EQ(events[i].taskName, "Game 名");
        EXPECT_EQ(events[i].text, files[i].name);
        EXPECT_EQ(events[i].done, done);
        EXPECT_EQ(events[i].total, total);
    }
    EXPECT_EQ(events[3].text, "");

    UpdateTask* task = m_manager->GetTask(id);
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(task->GetFilesToUpdate().empty());
    EXPECT_EQ(task->GetListVersion(), "3.1.4");
    EXPECT_EQ(task->GetListDigest(), LowerMd5(xml));
    EXPECT_EQ(testdir::ReadFile(Path("games/game/version.check")), LowerMd5(xml));
    // Written through a temporary file that is gone.
    for (const auto& e : fs::directory_iterator(Path("games/game"))) {
        EXPECT_EQ(e.path().filename().string().find("version.check."), std::string::npos);
    }
    m_manager->RemoveTask(id);
    EXPECT_EQ(m_manager->GetTask(id), nullptr);
}

// An install run that finds everything installed removes what lies in its temporary folder
// before its terminal event: the event's receiver may go on to remove the folder itself, and
// two removals at once leave it behind.
TEST_F(TaskTest, AnUpToDateInstallRemovesItsTemporaryFolderBeforeItsTerminalEvent) {
    const std::vector<ListedFile> files = {{"", "game.so", "module bytes"}};
    InstallFiles("games/game/", files);
    WriteListZip("Update/Game/", "Game", ListXml(files));
    ASSERT_TRUE(Write("Update/Game/game.so.zip", "an archive a killed run left"));

    // Held at the folder's removal: the marker posted then is handled after every event the
    // task had posted before it.
    // What the gate's thread uses is declared before the gate, which ends that thread first.
    const std::string folder = Testing::StepGatePeer::Normal(Path("Update/Game"));
    std::atomic<int> terminalBeforeRemoval{-1};
    Testing::StepGatePeer gate;
    ASSERT_TRUE(gate.IsOpen());
    gate.OpenHere();
    gate.Hear([&](const std::string& what, const std::string& path) {
        if (what != "remove" || path != folder) return true;
        auto seen = std::make_shared<std::promise<bool>>();
        std::future<bool> answer = seen->get_future();
        QMetaObject::invokeMethod(
            m_receiver.get(),
            [this, seen] {
                const auto& events = m_receiver->events;
                seen->set_value(!events.empty() && IsTerminalTaskEvent(events.back().code));
            },
            Qt::QueuedConnection);
        if (answer.wait_for(std::chrono::seconds(20)) == std::future_status::ready) {
            terminalBeforeRemoval = answer.get() ? 1 : 0;
        }
        return true;
    });

    StartTask("Game", kTaskInstall, "games\\game\\", "Update\\Game\\");
    ASSERT_TRUE(m_receiver->WaitForTerminal());
    EXPECT_EQ(m_receiver->events.back().code, TASKEVT_UP_TO_DATE);
    // The marker, handled however the two came.
    ASSERT_TRUE(WaitUntil([&] { return terminalBeforeRemoval != -1; }));
    EXPECT_EQ(terminalBeforeRemoval, 0);
    EXPECT_FALSE(fs::exists(Path("Update/Game")));
}

TEST_F(TaskTest, FoldersThatLeaveTheProgramFolderAreRefused) {
    struct Case {
        const char* local;
        const char* temp;
        const char* named;
    } const cases[] = {
        {"..\\other\\", "Update\\G\\", "..\\other\\"},
        {"/etc/", "Update\\G\\", "/etc/"},
        {"games\\..\\..\\x\\", "Update\\G\\", "games\\..\\..\\x\\"},
        {"C:\\games\\", "Update\\G\\", "C:\\games\\"},
        {"games\\g\\", "", ""},  // the temporary folder is removed after an install
        {"games\\g\\", ".\\", ".\\"},
        {"games\\g\\", "Update\\..\\", "Update\\..\\"},
        {"games\\g\\", "\\\\server\\share\\", "\\\\server\\share\\"},
    };
    for (const Case& c : cases) {
        m_receiver->events.clear();
        m_receiver->messages.clear();
        WriteListZip("Update/G/", "G", ListXml({{"", "f", "x"}}));
        StartTask("G", 3, c.local, c.temp);
        ASSERT_TRUE(m_receiver->WaitForTerminal()) << c.local << " " << c.temp;
        ASSERT_EQ(m_receiver->events.size(), 1u) << c.local << " " << c.temp;
        EXPECT_EQ(m_receiver->events[0].code, TASKEVT_ERROR);
        EXPECT_EQ(m_receiver->events[0].text, std::string("更新目录无效 (") + c.named + ")");
    }
    // Nothing was written anywhere: only the lists that the test put there.
    for (const auto& e : fs::recursive_directory_iterator(m_dir.path())) {
        if (e.is_regular_file()) {
            EXPECT_EQ(e.path().filename(), "G.xml.zip") << e.path();
        }
    }
}

// The worker blocks reading a list that is a pipe until the test writes into it.
TEST_F(TaskTest, AWorkerThatOutlivesStopEndsCleanlyLater) {
    for (const bool dropManager : {false, true}) {
        SCOPED_TRACE(dropManager ? "manager destroyed" : "task removed");
        m_receiver->events.clear();
        m_receiver->messages.clear();
        const std::string fifo = Path("Update/Slow/Slow.xml");
        fs::create_directories(Path("Update/Slow"));
        fs::remove(fifo);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const int id = StartTask("Slow", 0, "games\\slow\\", "Update\\Slow\\", "Slow.xml");
        UpdateTask* task = m_manager->GetTask(id);
        ASSERT_NE(task, nullptr);
        task->SetStopTimeout(std::chrono::milliseconds(50));
        ASSERT_EQ(UpdateTask::RunningWorkers(), 1);
        if (dropManager) {
            m_manager.reset();
        } else {
            m_manager->RemoveTask(id);
            EXPECT_EQ(m_manager->GetTask(id), nullptr);
        }
        // Stop gave up waiting; the worker still runs.
        EXPECT_EQ(UpdateTask::RunningWorkers(), 1);

        const int fd = ::open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        const std::string xml = ListXml({{"", "f", "x"}});
        ASSERT_EQ(::write(fd, xml.data(), xml.size()), static_cast<ssize_t>(xml.size()));
        ::close(fd);
        ASSERT_TRUE(WaitUntil([] { return UpdateTask::RunningWorkers() == 0; }));
        QCoreApplication::processEvents();
        if (dropManager) {
            // The target went with the manager: nothing was posted.
            EXPECT_TRUE(m_receiver->messages.empty());
            m_manager = std::make_unique<UpdateTaskManager>();
            m_manager->SetTargetWindow(m_receiver.get());
        } else {
            // Its cancellation was announced for an id that is no longer there.
            ASSERT_EQ(m_receiver->messages.size(), 1u);
            EXPECT_EQ(m_receiver->messages[0].taskId, id);
            EXPECT_EQ(m_receiver->messages[0].code, TASKEVT_CANCELLED);
            EXPECT_TRUE(m_receiver->events.empty());
        }
    }
}

// The events that come while the queue waits for its receiver cost one message: the queue is
// announced again only once its receiver has found it empty.
TEST_F(TaskTest, AQueueIsAnnouncedOnceUntilItsReceiverHasEmptiedIt) {
    const int id = m_manager->AddTask("q", "Q", 0, "q.xml.zip", "", "", "t\\", 3);
    UpdateTask* task = m_manager->GetTask(id);
    for (int i = 0; i < 3; ++i) task->PostEvent(TASKEVT_FILE_COMPARED, "f" + std::to_string(i));
    ASSERT_TRUE(WaitUntil([&] { return m_receiver->events.size() == 3; }));
    ASSERT_EQ(m_receiver->messages.size(), 1u);
    EXPECT_EQ(m_receiver->messages[0].taskId, id);
    EXPECT_EQ(m_receiver->messages[0].code, TASKEVT_FILE_COMPARED);
    EXPECT_EQ(m_receiver->events[2].text, "f2");

    // Emptied: the next event is announced again.
    task->PostEvent(TASKEVT_DONE);
    ASSERT_TRUE(m_receiver->WaitForTerminal());
    ASSERT_EQ(m_receiver->messages.size(), 2u);
    EXPECT_EQ(m_receiver->messages[1].code, TASKEVT_DONE);
    EXPECT_EQ(m_receiver->events.size(), 4u);
}

TEST_F(TaskTest, EveryQueuedEventIsAnnouncedAndPoppedInOrder) {
    const int id = m_manager->AddTask("q", "Q", 0, "q.xml.zip", "", "", "t\\", 3);
    UpdateTask* task = m_manager->GetTask(id);
    constexpr int kCount = 100000;
    // Stands for the worker thread.
    std::thread worker([task] {
        for (int i = 0; i < kCount; ++i) task->PostEvent(TASKEVT_FILE_PROGRESS, "f", i, i, kCount);
        task->PostEvent(TASKEVT_DONE);
    });
    ASSERT_TRUE(m_receiver->WaitForTerminal(std::chrono::seconds(120)));
    worker.join();
    QCoreApplication::processEvents();
    ASSERT_EQ(m_receiver->events.size(), static_cast<size_t>(kCount) + 1);
    EXPECT_TRUE(m_receiver->OneTerminalLast());
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(m_receiver->events[i].code, TASKEVT_FILE_PROGRESS);
        ASSERT_EQ(m_receiver->events[i].current, i);
        ASSERT_EQ(m_receiver->events[i].speed, i);
    }
    UpdateEvent none;
    EXPECT_FALSE(task->PopEvent(none));
}

TEST_F(TaskTest, ATaskRunsOnlyOnce) {
    WriteListZip("Update/Once/", "Once", ListXml({{"", "f", "x"}}));
    InstallFiles("once/", {{"", "f", "x"}});
    const int id = StartTask("Once", 0, "once\\", "Update\\Once\\");
    ASSERT_TRUE(m_receiver->WaitForTerminal());
    UpdateTask* task = m_manager->GetTask(id);
    task->Stop();
    EXPECT_EQ(task->Start(), 0);
    // Not held by a shared_ptr: it cannot run at all.
    UpdateTask loose(m_manager.get(), 1);
    loose.Init("l", "l", 0, "l.xml.zip", "", "", "t\\", 0);
    EXPECT_EQ(loose.Start(), 0);
    EXPECT_EQ(m_receiver->Codes(), (std::vector<int>{TASKEVT_FILE_COMPARED, TASKEVT_UP_TO_DATE}));
}

}  // namespace
