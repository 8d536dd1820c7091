// The lobby, through the entry its main calls, against the local platform run as its own
// process: the configuration download, the line choice, the catalogues and the title.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <set>
#include <string>
#include <vector>

#include "base/LogThread.h"
#include "lobby/LobbyApp.h"
#include "lobby/LobbyDlg.h"
#include "testing/ProgramDir.h"
#include "testing/TempDir.h"
#include "testing/peer/Journal.h"
#include "update/UpdateDlg.h"

namespace {

// What the main window holds once its start-up is done and its modal loop runs.
struct Seen {
    bool ran = false;
    std::string title;
    std::string base;
    std::vector<int32_t> rooms;
    std::vector<int32_t> matchRooms;
    bool classPicture = false;
    std::string goods;
    size_t tasks = 0;
    bool updatePrompt = true;
    bool logging = false;
};

TEST(LobbyStart, DownloadsChoosesALineAndReadsTheCataloguesOfTheLocalPlatform) {
    LobbyTest::ProgramDir home;
    ASSERT_TRUE(home.CopyDefaultSkin());
    testdir::TempDir dir;
    const std::string journal = dir / "journal.txt";
    QProcess platform;
    platform.start(LOCAL_PLATFORM_PROGRAM, {"--home", QString::fromStdString(home.Path()),
                                            "--journal", QString::fromStdString(journal)});
    ASSERT_TRUE(platform.waitForStarted(10000));
    QElapsedTimer clock;
    clock.start();
    while (!platform.canReadLine() && clock.elapsed() < 30000) platform.waitForReadyRead(100);
    const auto ready = Peer::ParseJournalLine(platform.readLine().trimmed().toStdString());
    ASSERT_TRUE(ready && ready->name == "READY");

    std::vector<std::string> boxes;
    CLobbyApp::SetSystemBox([&](const std::string& text, bool) { boxes.push_back(text); });
    Seen seen;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        CLobbyDlg* dlg = g_lobbyDlg.load();
        // The catalogues are read with the windows the login window does not need, after it.
        if (dlg == nullptr || !dlg->isVisible() || !dlg->IsStartupComplete()) return;
        seen.ran = true;
        seen.title = dlg->Text(CLobbyDlg::kTitleText).text;
        seen.base = dlg->ConfigBase();
        seen.rooms = dlg->GetRoomList(1);
        seen.matchRooms = dlg->GetRoomList(2000);
        seen.classPicture = dlg->GetGameClassInfo(1).image != nullptr;
        seen.goods = dlg->GetGoodsInfo(1).name;
        seen.tasks = dlg->TaskDefinitions().size();
        seen.updatePrompt = dlg->UpdateDlg() != nullptr && dlg->UpdateDlg()->isVisible();
        seen.logging = Base::CLogThread::Instance().Accepts(LOG_INFO);
        look.stop();
        dlg->done(0);
    });
    look.start(50);
    QTimer::singleShot(60000, [] {
        if (CLobbyDlg* dlg = g_lobbyDlg.load()) dlg->done(0);
    });
    char name[] = "Lobby";
    char* argv[] = {name, nullptr};
    LobbyMain(1, argv);
    CLobbyApp::Instance().CloseInstanceLock();
    CLobbyApp::SetSystemBox({});

    ASSERT_TRUE(seen.ran);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(seen.title, "Velmora游戏大厅 1.0.3");
    EXPECT_EQ(seen.base, ready->Field("config"));
    EXPECT_EQ(seen.rooms, (std::vector<int32_t>{1001, 1002}));
    EXPECT_EQ(seen.matchRooms, (std::vector<int32_t>{8, 7}));  // the matches button's class
    EXPECT_TRUE(seen.classPicture);
    EXPECT_EQ(seen.goods, "小喇叭");
    EXPECT_EQ(seen.tasks, 4u);
    EXPECT_FALSE(seen.updatePrompt);  // the home's versions.dat has the lobby current
    EXPECT_TRUE(seen.logging);

    // Every file once, from the platform's host, and each served. The web panels' pages come
    // from the same host once the main window shows them, which a slow run may reach.
    std::multiset<std::string> served;
    for (const Peer::JournalEntry& entry : Peer::ParseJournal(testdir::ReadFile(journal))) {
        const std::string path = entry.Field("path");
        const bool page = path.size() > 5 && path.compare(path.size() - 5, 5, ".html") == 0;
        if (entry.server == "config" && entry.name == "GET" && entry.Field("status") == "200" &&
            !page) {
            served.insert(path);
        }
    }
    EXPECT_EQ(served, (std::multiset<std::string>{"/config.ini", "/svr.ini", "/gamelist.lua",
                                                  "/Update//versioncombine.zip", "/shop.lua",
                                                  "/task.lua"}));
    platform.terminate();
    EXPECT_TRUE(platform.waitForFinished(10000));
}

}  // namespace
