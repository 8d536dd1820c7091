// The configuration download at start-up against a host that takes the connection and never
// answers: the user-interface thread goes on meanwhile, and the wait window shows its text.
#include <gtest/gtest.h>

#include <QImage>
#include <QTimer>
#include <chrono>
#include <string>
#include <vector>

#include "account/LoginDlg.h"
#include "lobby/MsgboxPool.h"
#include "lobby/tests/LobbyFixture.h"
#include "skin/WaitDlg.h"
#include "testing/HttpHost.h"
#include "testing/WindowSystem.h"
#include "util/SkinIni.h"

namespace {

using LobbyTest::LobbyDlgTest;
using LobbyTest::TestLobbyDlg;

// A configuration host that takes the connection and never answers: while the download waits,
// the wait window shows and paints its text (a timer of the test fires meanwhile and reads the
// screen), however long it waits; when the download fails, start-up goes on with the failure's
// text.
TEST_F(LobbyDlgTest, AConfigurationHostThatNeverAnswersLeavesTheWaitWindowPainting) {
    Testing::CHttpHost host(home.File("hosted"));
    ASSERT_TRUE(host.Start());
    host.SetDefaultBehaviour({.delay = std::chrono::minutes(10)});
    home.Write("config.ini", "[config]\r\ndownlink=" + host.Url("/") + "\r\n");
    TestLobbyDlg dlg;
    ConfigDownloadOptions options;
    options.download.lowSpeedSeconds = 60;  // only the host's end stops it
    dlg.SetConfigDownloadOptions(options);
    bool looked = false;
    bool shown = false;
    bool stayed = false;
    QString painted;
    int inked = 0;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (host.Requests().empty() || theWaitDlg == nullptr) return;
        look.stop();
        inked = LobbyTest::WaitTextInk(home);
        shown = theWaitDlg->isVisible();
        painted = theWaitDlg->LastPaintedText();
        // A download slower than the box's count-down: the box stays for all of it.
        for (int second = 0; second < 6; ++second) theWaitDlg->OnTimer(CWaitDlg::kCountdownTimer);
        stayed = theWaitDlg->isVisible();
        looked = true;
        host.Stop();  // the download fails at once
    });
    look.start(20);
    ASSERT_TRUE(dlg.OnInitDialog());
    look.stop();
    ASSERT_TRUE(looked) << "start-up did not hand the user-interface thread back while it waited";
    EXPECT_TRUE(shown);
    EXPECT_TRUE(painted.startsWith(QString::fromUtf8("正在选择最优网络线路...")))
        << painted.toStdString();
    EXPECT_GT(inked, 40);
    EXPECT_TRUE(stayed) << "the wait window went before the download ended";
    EXPECT_EQ(systemBoxes, std::vector<std::string>{"下载配置失败，请检测您的网络"});
    EXPECT_FALSE(theWaitDlg->isVisible());
    // The steps after the download ran in their order all the same.
    EXPECT_NE(dlg.LoginDlg(), nullptr);
    EXPECT_EQ(dlg.MsgBoxes().Count(), 1);
}

}  // namespace
