// Arbitrary messages from the lobby, as the updater's lobby link receives them over the pipe,
// given to a controller with its task manager and its panel with the install window, in an
// offscreen application. Input: messages one after another, each a 16-bit little-endian length and
// that many bytes. Server announcements are left out, so that no task reaches the network; every
// task the messages start runs to its end and is removed before the next input. Nothing may
// crash, and no task may be left behind.
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/FuzzFolder.h"
#include "ipc/UpdateMsg.h"
#include "updater/Core/UpdateTask.h"
#include "updater/Core/UpdateTaskManager.h"
#include "updater/ui/TrayIcon.h"
#include "updater/ui/UpdateController.h"
#include "updater/ui/UpdaterApp.h"
#include "updater/ui/UpgradePanel.h"

namespace {

// Commands and close requests of the controller go nowhere.
class Dialog : public QObject, public Platform::IMsgReceiver {
  public:
    LRESULT OnMessage(UINT, WPARAM, LPARAM) override { return 0; }
};

class NoTray : public ITrayIcon {
  public:
    bool Add(QObject*, UINT, const std::string&) override { return true; }
    void Remove() override {}
    void ShowBalloon(const std::string&, const std::string&, int) override {}
};

struct Link {
    Link() : app(home + "/Refreshkit"), controller(app), panel(app) {
        panel.SetTrayIcon(std::make_unique<NoTray>());
        if (!panel.CreatePanelWindow(&dialog)) std::abort();
        panel.resize(UpgradePanel::kWidth, UpgradePanel::kHeight);
        panel.InitTaskList(controller.TaskManager());
        // No lobby serves the pipe: the controller keeps its panel and has no one to answer.
        controller.Start(&dialog, &panel);
    }
    std::string home = [] {
        const std::string& folder = Fuzz::Folder("fuzz-link");
        ::setenv("REFRESHKIT_HOME", folder.c_str(), 1);
        // A pipe folder of its own (mkdtemp makes it private): no lobby of the user's is met.
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        return folder;
    }();
    Dialog dialog;
    UpdaterApp app;
    UpdateController controller;  // its tasks outlive the panel that shows them
    UpgradePanel panel;
};

Link& TheLink() {
    static Link* link = new Link;
    return *link;
}

}  // namespace

// The font library keeps a little of what it loads for each new character it has to find a
// face for; that is its cache, not a leak of the code under test.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Kept to the end of the process, as the link's windows are.
    new QApplication(*argc, *argv);
    TheLink();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Link& link = TheLink();
    size_t at = 0;
    while (at + 2 <= size) {
        const size_t length = data[at] | (static_cast<size_t>(data[at + 1]) << 8);
        at += 2;
        const size_t take = length < size - at ? length : size - at;
        const char* message = reinterpret_cast<const char*>(data + at);
        at += take;
        UpdateMsgHeader header;
        if (ReadUpdateMsgHeader(message, take, header) && header.id == UPDMSG_ADD_SERVER) continue;
        link.controller.OnPipeMessage(message, static_cast<int>(take));
    }
    // Every task ends by itself (no server, or no list): wait for it, then let the list take
    // its events and remove it.
    QElapsedTimer clock;
    clock.start();
    while (!link.controller.TaskManager().GetTaskMap().empty() ||
           UpdateTask::RunningWorkers() != 0) {
        if (clock.elapsed() > 20000) std::abort();  // a task that never ends
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QApplication::processEvents();
    return 0;
}
