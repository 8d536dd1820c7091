// What the task tests share: a program folder of their own (REFRESHKIT_HOME), a Qt application
// for the posted task messages, a receiver that takes the announced events as the panel does,
// and builders of update lists and their archives.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QObject>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/WindowMessage.h"
#include "testing/TempDir.h"
#include "testing/UpdateModule.h"
#include "testing/ZipWriter.h"
#include "updater/Core/UpdateTask.h"
#include "updater/Core/UpdateTaskManager.h"
#include "updater/Core/UpdaterMessages.h"
#include "util/CodePage.h"

namespace tasktest {

using Testing::ArchivePath;
using Testing::ListedFile;
using Testing::ListXml;
using Testing::LowerMd5;
using Testing::PackageSpec;
using Testing::WriteModule;

// The bytes of a zip of the entries; the test fails when it cannot be written.
inline std::string ZipBytes(const std::string& path,
                            const std::vector<std::pair<std::string, std::string>>& entries) {
    const std::string bytes = Testing::ZipBytes(path, entries);
    EXPECT_FALSE(bytes.empty()) << path;
    return bytes;
}

// Handles posted messages until pred holds; false when the time-out passes first.
template <class Pred>
bool WaitUntil(Pred pred, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Stands for the panel: every WM_UPDATE_TASK_EVENT takes its task's events until none is left.
class EventReceiver : public QObject, public Platform::IMsgReceiver {
  public:
    struct Message {
        int taskId;
        int code;
    };
    explicit EventReceiver(UpdateTaskManager* manager) : m_manager(manager) {}

    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM lParam) override {
        if (id != WM_UPDATE_TASK_EVENT) return 0;
        messages.push_back({static_cast<int>(wParam), static_cast<int>(lParam)});
        UpdateTask* task =
            m_manager != nullptr ? m_manager->GetTask(static_cast<int>(wParam)) : nullptr;
        for (UpdateEvent event; task != nullptr && task->PopEvent(event);) events.push_back(event);
        return 1;
    }

    bool WaitForTerminal(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        return WaitUntil(
            [this] { return !events.empty() && IsTerminalTaskEvent(events.back().code); }, timeout);
    }
    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const UpdateEvent& e : events) codes.push_back(e.code);
        return codes;
    }
    // Exactly one terminal event, the last, and no more announcements than events.
    bool OneTerminalLast() const {
        int terminals = 0;
        for (const UpdateEvent& e : events) terminals += IsTerminalTaskEvent(e.code) ? 1 : 0;
        return terminals == 1 && IsTerminalTaskEvent(events.back().code) && !messages.empty() &&
               messages.size() <= events.size();
    }

    std::vector<Message> messages;
    std::vector<UpdateEvent> events;

  private:
    UpdateTaskManager* m_manager;
};

// A program folder of its own and a manager whose events go to a receiver.
class TaskTest : public ::testing::Test {
  public:
    static void SetUpTestSuite() {
        if (QCoreApplication::instance() == nullptr) {
            static int argc = 1;
            static char name[] = "updater_core_tests";
            static char* argv[] = {name, nullptr};
            s_app = new QCoreApplication(argc, argv);
        }
    }
    static void TearDownTestSuite() {
        delete s_app;
        s_app = nullptr;
    }

  protected:
    void SetUp() override {
        ASSERT_FALSE(m_dir.path().empty());
        ::setenv("REFRESHKIT_HOME", m_dir.path().c_str(), 1);
        m_manager = std::make_unique<UpdateTaskManager>();
        m_receiver = std::make_unique<EventReceiver>(m_manager.get());
        m_manager->SetTargetWindow(m_receiver.get());
    }
    void TearDown() override {
        m_manager.reset();
        // Workers left running by a test end before the folder goes.
        EXPECT_TRUE(WaitUntil([] { return UpdateTask::RunningWorkers() == 0; }));
        m_receiver.reset();
        ::unsetenv("REFRESHKIT_HOME");
    }

    std::string Path(const std::string& relative) const { return m_dir / relative; }
    bool Write(const std::string& relative, const std::string& bytes) const {
        std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
        return testdir::WriteFile(Path(relative), bytes);
    }
    // Installs the files below folder as they are listed.
    void InstallFiles(const std::string& folder, const std::vector<ListedFile>& files) const {
        for (const ListedFile& f : files) {
            std::string relative = folder + f.folder + f.name;
            for (char& c : relative) {
                if (c == '\\') c = '/';
            }
            ASSERT_TRUE(Write(relative, f.content));
        }
    }
    // The list zipped as "<folder><key>.xml.zip".
    void WriteListZip(const std::string& folder, const std::string& key, const std::string& xml) {
        std::filesystem::create_directories(Path(folder));
        testzip::Writer zip(Path(folder + key + ".xml.zip"));
        zip.Add(key + ".xml", xml);
        ASSERT_TRUE(zip.Close());
    }
    // Adds and starts a task of the key; its list path is "Update/<key>/<key>.xml.zip".
    int StartTask(const std::string& key, int kind, const std::string& local,
                  const std::string& temp, const std::string& listName = {}) {
        const std::string net = "Update/" + key + "/";
        const int id = m_manager->AddTask(key, key + " 名", 0,
                                          net + (listName.empty() ? key + ".xml.zip" : listName),
                                          net, local, temp, kind);
        UpdateTask* task = m_manager->GetTask(id);
        EXPECT_NE(task, nullptr);
        if (task != nullptr) {
            EXPECT_EQ(task->Start(), 1);
        }
        return id;
    }

    testdir::TempDir m_dir;
    std::unique_ptr<UpdateTaskManager> m_manager;
    std::unique_ptr<EventReceiver> m_receiver;

  private:
    static inline QCoreApplication* s_app = nullptr;
};

}  // namespace tasktest
