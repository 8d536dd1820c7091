// The main window's update proxy and update window: made at start-up with the lobby's calls,
// the window re-skinned with the rest, and a failed upgrade that brings the prompt back.
#include <gtest/gtest.h>

#include <QTest>

#include "ipc/PipePath.h"
#include "lobby/tests/LobbyFixture.h"
#include "lobby/tests/WindowSteps.h"
#include "testing/ZipWriter.h"
#include "update/RefreshkitProxy.h"
#include "update/UpdateDlg.h"
#include "update/tests/standin/PipeFrames.h"
#include "updater/Core/VersionsFile.h"
#include "util/SkinIni.h"

namespace {

using LobbyTest::LobbyDlgTest;
using LobbyTest::TestLobbyDlg;

void WriteCatalogue(const LobbyTest::ProgramDir& home) {
    testzip::Writer zip(home.File("versioncombine.zip"));
    zip.Add("versioncombine.xml",
            "<modules><module key=\"Skin2\"><versions version=\"1\" checksum=\"k\"/></module>"
            "</modules>");
    ASSERT_TRUE(zip.Close());
    VersionsFile versions(home.File("config/versions.dat"), 1);
    ASSERT_EQ(versions.Write("skin2", "1", "k"), 1);
}

TEST_F(LobbyDlgTest, StartUpMakesTheUpdateProxyAndTheUpdateWindow) {
    WriteCatalogue(home);
    TestLobbyDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    Refreshkit::IRefreshkitProxy* proxy = dlg.Proxy();
    ASSERT_NE(proxy, nullptr);
    // The catalogue is read with keys in lower case, against the installed versions.
    EXPECT_EQ(proxy->RequestModuleUpdate("皮肤包", "SKIN2", 0), 2);
    EXPECT_EQ(proxy->RequestModuleUpdate("皮肤包", "other", 0), 1);
    // The pipe waits for the updater.
    const int fd = PipeFrames::Connect(IPC::SocketPath(Refreshkit::kChannelName));
    EXPECT_GE(fd, 0);
    if (fd >= 0) ::close(fd);

    CUpdateDlg* update = dlg.UpdateDlg();
    ASSERT_NE(update, nullptr);
    EXPECT_FALSE(update->isVisible());
    EXPECT_EQ(update->size(), QSize(300, 130));  // the default skin's picture
}

TEST_F(LobbyDlgTest, TheUpdateWindowFollowsASkinSwitch) {
    LobbyTest::WriteTestSkin(home, "skin2", false, "");
    LobbyTest::WriteFlat(home.File("skin2/update/bkg.png"), 200, 90, QColor(70, 10, 130));
    TestLobbyDlg dlg;
    dlg.OnInitDialog();
    CUpdateDlg* update = dlg.UpdateDlg();
    ASSERT_NE(update, nullptr);
    home.Write("set.lock", "[lobby]\r\nrespath=skin2\r\n");
    dlg.ApplySkin();
    EXPECT_EQ(update->size(), QSize(300, 130));
    update->show();
    EXPECT_EQ(Testing::ScreenImage(update).pixelColor(40, 60), QColor(70, 10, 130));
}

// The update button hides the prompt and asks for the download; with the built-in skin no
// package may wait afterwards. The copy cannot be made here, so the prompt comes back, and a
// box says why.
TEST_F(LobbyDlgTest, AFailedLobbyUpgradeBringsThePromptBack) {
    home.Write("set.lock", "[lobby]\r\nrespath=resource\\\r\ntemppath=old\\\r\n");
    TestLobbyDlg dlg;
    dlg.OnInitDialog();
    auto* proxy = dynamic_cast<Refreshkit::RefreshkitProxy*>(dlg.Proxy());
    ASSERT_NE(proxy, nullptr);
    Refreshkit::RefreshkitProxy::Periods quick;
    quick.copyRetryMs = 5;
    proxy->SetPeriods(quick);
    CUpdateDlg* update = dlg.UpdateDlg();
    update->show();
    const QPoint onUpdate = LobbyTest::StripButtonCentre(
        home.File("resource/update/btn_update.png"), 110, 75);  // the prompt's place for it
    Testing::MoveTo(update, onUpdate);
    Testing::Click(update, onUpdate);
    EXPECT_FALSE(update->isVisible());
    const std::string setLock = home.File("set.lock");
    EXPECT_EQ(IniReadString("lobby", "temppath", setLock), "resource\\");
    EXPECT_EQ(IniReadString("lobby", "respath", setLock), "resource\\");
    EXPECT_TRUE(QTest::qWaitFor([&] { return update->isVisible(); }, 5000));
    EXPECT_EQ(proxy->LobbyState(), Refreshkit::RefreshkitProxy::LobbyUpgrade::Idle);
    EXPECT_NE(LobbyTest::ShownBox(dlg, "大厅更新失败，请重新再试"), nullptr);
}

}  // namespace
