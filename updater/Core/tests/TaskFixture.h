// What the task tests share: a program folder of their own (REFRESHKIT_HOME), a Qt application
// for the posted task messages, a receiver that pops each announced event as the download list
// does, and builders of update lists and their archives.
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
#include "testing/ZipWriter.h"
#include "updater/Core/Md5Hasher.h"
#include "updater/Core/UpdateTask.h"
#include "updater/Core/UpdateTaskManager.h"
#include "updater/Core/UpdaterMessages.h"
#include "util/CodePage.h"

namespace tasktest {

inline std::string LowerMd5(const std::string& bytes) { return Md5Hasher::HashBytes(bytes); }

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

// Stands for the panel: every WM_UPDATE_TASK_EVENT pops one event of its task.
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
        UpdateEvent event;
        if (task != nullptr && task->PopEvent(event)) events.push_back(event);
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
    // Exactly one terminal event, the last, and one announcement per event.
    bool OneTerminalLast() const {
        int terminals = 0;
        for (const UpdateEvent& e : events) terminals += IsTerminalTaskEvent(e.code) ? 1 : 0;
        return terminals == 1 && IsTerminalTaskEvent(events.back().code) &&
               messages.size() == events.size();
    }

    std::vector<Message> messages;
    std::vector<UpdateEvent> events;

  private:
    UpdateTaskManager* m_manager;
};

// One file of a list: where it is, what it holds, and what the list says of it.
struct ListedFile {
    std::string folder;  // "" or "a\\b\\"
    std::string name;
    std::string content;
    // The archive's size and MD5 as listed; made up from the content when not set.
    int zipSize = -1;
    std::string zipMd5 = {};
};

// A package of a module: the archive "<name>.zip" holds the listed files of these positions.
struct PackageSpec {
    std::string name;
    std::vector<size_t> files;
    char separator = '/';  // in the archive's entry names
};

// The XML of an update list over files (sizes and digests taken from their contents) and
// optional extra text inside the top directory.
inline std::string ListXml(const std::vector<ListedFile>& files, const std::string& extra = {},
                           const std::string& version = "1.0.7") {
    std::string xml = "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<List Name=\"" +
                      Utf8ToAnsi("测试") + "\" AppKey=\"Game\" Version=\"" + version +
                      "\" InstallPath=\"games\\game\\\" NetPath=\"Update/Game/\" "
                      "TempPath=\"Update\\Game\\\">\n<Directory Name=\"root\">\n";
    for (const ListedFile& f : files) {
        std::string open, close;
        size_t start = 0;
        while (start < f.folder.size()) {
            const size_t end = f.folder.find('\\', start);
            open += "<Directory Name=\"" + Utf8ToAnsi(f.folder.substr(start, end - start)) + "\">";
            close += "</Directory>";
            start = end + 1;
        }
        const int zipSize = f.zipSize >= 0 ? f.zipSize : static_cast<int>(100 + f.content.size());
        const std::string zipMd5 = !f.zipMd5.empty() ? f.zipMd5 : LowerMd5("zip of " + f.content);
        xml += open + "<File Name=\"" + Utf8ToAnsi(f.name) + "\" Size=\"" +
               std::to_string(f.content.size()) + "\" ZipSize=\"" + std::to_string(zipSize) +
               "\" MD5=\"" + LowerMd5(f.content) + "\" ZipMD5=\"" + zipMd5 + "\"/>" + close + "\n";
    }
    return xml + extra + "</Directory>\n</List>\n";
}

// The path of a listed file's archive below a module folder, in filesystem form.
inline std::string ArchivePath(const ListedFile& f) {
    std::string relative = f.folder + f.name + ".zip";
    for (char& c : relative) {
        if (c == '\\') c = '/';
    }
    return relative;
}

inline std::string ZipBytes(const std::string& path,
                            const std::vector<std::pair<std::string, std::string>>& entries) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    testzip::Writer zip(path);
    for (const auto& [name, data] : entries) zip.Add(Utf8ToAnsi(name), data);
    EXPECT_TRUE(zip.Close());
    return testdir::ReadFile(path);
}

// Writes a module below folder (the host's "Update/<key>/" or a task's temporary folder): each
// file's own archive (one entry named like the file), the packages, and "<key>.xml.zip". The
// files get their archives' sizes and digests; returns the list document. A server, as the
// platform's servers do, keeps the archives under their GBK names (gbkNames).
inline std::string WriteModule(const std::string& folder, const std::string& key,
                               std::vector<ListedFile>& files,
                               const std::vector<PackageSpec>& packages = {},
                               bool gbkNames = false) {
    for (ListedFile& f : files) {
        const std::string name = gbkNames ? Utf8ToAnsi(ArchivePath(f)) : ArchivePath(f);
        const std::string bytes = ZipBytes(folder + "/" + name, {{f.name, f.content}});
        f.zipSize = static_cast<int>(bytes.size());
        f.zipMd5 = LowerMd5(bytes);
    }
    std::string extra;
    if (!packages.empty()) {
        extra = "<ZipPackages>";
        for (const PackageSpec& p : packages) {
            std::vector<std::pair<std::string, std::string>> entries;
            std::string digests;
            for (size_t index : p.files) {
                std::string name = files[index].folder + files[index].name;
                for (char& c : name) {
                    if (c == '\\') c = p.separator;
                }
                entries.emplace_back(name, files[index].content);
                digests += "<File MD5=\"" + LowerMd5(files[index].content) + "\"/>";
            }
            const std::string bytes = ZipBytes(folder + "/" + p.name + ".zip", entries);
            extra += "<Package Name=\"" + p.name + "\" Size=\"" + std::to_string(bytes.size()) +
                     "\" MD5=\"" + LowerMd5(bytes) + "\">" + digests + "</Package>";
        }
        extra += "</ZipPackages>";
    }
    const std::string xml = ListXml(files, extra);
    ZipBytes(folder + "/" + key + ".xml.zip", {{key + ".xml", xml}});
    return xml;
}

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
