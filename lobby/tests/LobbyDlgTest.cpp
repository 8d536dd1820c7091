#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <climits>
#include <thread>

#include "account/LoginDlg.h"
#include "base/LogThread.h"
#include "lobby/MsgboxPool.h"
#include "lobby/SkinPath.h"
#include "lobby/tests/LobbyFixture.h"
#include "skin/BtnGoup.h"
#include "skin/Msgbox.h"
#include "skin/TextTipDlg.h"
#include "skin/WaitDlg.h"
#include "testing/WindowSystem.h"
#include "util/SkinIni.h"

namespace {

using LobbyTest::LobbyDlgTest;
using LobbyTest::MsgBoxRecorder;
using LobbyTest::TestLobbyDlg;

TEST_F(LobbyDlgTest, StartsInvisibleWithTheDefaultSkin) {
    home.Write("config.ini",
               Utf8ToAnsi("[main]\r\nwindowtext=Velmora乐园\r\nlevellink=http://x/l\r\n"));
    TestLobbyDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    EXPECT_EQ(g_lobbyDlg.load(), &dlg);
    EXPECT_EQ(dlg.size(), QSize(0, 0));
    EXPECT_EQ(dlg.pos(), QPoint(0, 0));

    // set.lock with its defaults, and the skin it names.
    const std::string setLock = home.File("set.lock");
    EXPECT_EQ(IniReadString("lobby", "respath", setLock), "resource\\");
    EXPECT_EQ(IniReadString("game", "respath", setLock), "game\\resource\\");
    for (const char* key : {"username0", "username4", "password0", "password4"}) {
        EXPECT_EQ(IniReadString("user", key, setLock), "") << key;
    }
    const std::string bytes = home.Read("set.lock");
    EXPECT_NE(bytes.find("username4="), std::string::npos);
    EXPECT_NE(bytes.find("password4="), std::string::npos);
    EXPECT_EQ(dlg.SkinFolder(), home.File("resource/"));
    EXPECT_EQ(dlg.SkinName(), "resource");
    EXPECT_FALSE(dlg.windowIcon().isNull());

    // Title, text items and colours from config.ini and the skin.
    EXPECT_EQ(dlg.windowTitle(), QString("Velmora乐园"));
    EXPECT_EQ(dlg.Text(CLobbyDlg::kTitleText).text, "Velmora乐园");
    EXPECT_EQ(dlg.Text(CLobbyDlg::kLevelText).link, "http://x/l");
    EXPECT_EQ(dlg.Text(CLobbyDlg::kTitleText).colour, RGB(255, 255, 255));
    EXPECT_EQ(dlg.Text(CLobbyDlg::kGoldText).rect, (Rect{88, 420, 208, 433}));
    EXPECT_EQ(dlg.Text(CLobbyDlg::kBankText).rect, (Rect{88, 448, 208, 461}));
    EXPECT_EQ(dlg.Text(CLobbyDlg::kIngotText).rect, (Rect{88, 475, 208, 488}));
    EXPECT_EQ(dlg.Text(CLobbyDlg::kOnlineTimeText).font, GetFont("宋体,12,0"));
    EXPECT_EQ(dlg.Text(CLobbyDlg::kNicknameText).font, GetFont("宋体,13,0"));
    EXPECT_EQ(GetChannelColor(0), RGB(222, 64, 56));
    EXPECT_EQ(GetChannelColor(11), RGB(132, 142, 154));
    // The default badge has three levels of 24 x 16.
    EXPECT_EQ(dlg.VipRect(), (Rect{135, 293, 159, 309}));

    // The text tip with the skin's colours.
    ASSERT_NE(g_TextTipDlg, nullptr);
    EXPECT_FALSE(g_TextTipDlg->isVisible());
    EXPECT_EQ(g_TextTipDlg->Item().colour, RGB(30, 40, 60));
    // The wait window was shown for the line choice and is hidden again; one message box.
    ASSERT_NE(theWaitDlg, nullptr);
    EXPECT_FALSE(theWaitDlg->isVisible());
    EXPECT_EQ(theWaitDlg->Text(), "正在选择最优网络线路...");
    EXPECT_EQ(dlg.MsgBoxes().Count(), 1);
    EXPECT_FALSE(dlg.IsPackagePending());
    // This config.ini names no configuration host.
    EXPECT_EQ(systemBoxes, std::vector<std::string>{"下载配置失败，请检测您的网络"});

    // The advert timer fires once.
    EXPECT_EQ(dlg.Timers().Interval(CLobbyDlg::IDT_LOBBY_SHOWADVERT), 200);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !dlg.Timers().IsSet(CLobbyDlg::IDT_LOBBY_SHOWADVERT); }, 5000));
}

TEST_F(LobbyDlgTest, AnExistingSetLockIsNotRewritten) {
    LobbyTest::WriteTestSkin(home, "skin2", false, "");
    const std::string kept = Utf8ToAnsi("[lobby]\r\nrespath=skin2\r\n[user]\r\nusername0=甲\r\n");
    home.Write("set.lock", kept);
    TestLobbyDlg dlg;
    dlg.InitPaths();
    EXPECT_EQ(home.Read("set.lock"), kept);
    // A respath without its trailing separator still names the folder.
    EXPECT_EQ(dlg.SkinFolder(), home.File("skin2/"));
    EXPECT_EQ(dlg.SkinName(), "skin2");
}

// A skin folder that is missing or broken would leave the windows without their pictures and
// buttons: the lobby takes the built-in skin instead, at start-up and at a skin switch, and
// leaves set.lock as it is.
TEST_F(LobbyDlgTest, AMissingOrBrokenSkinFallsBackToTheBuiltInOne) {
    // A whole skin of its own: the built-in one under another name.
    std::filesystem::copy(home.File("resource"), home.File("whole"),
                          std::filesystem::copy_options::recursive);
    LobbyTest::WriteFlat(home.File("bare/common/logo.png"), 40, 20, LobbyTest::kLogo);
    home.Write("bare/lobby/config.ini", "[lobby]\r\n");
    std::filesystem::copy(home.File("resource"), home.File("broken"),
                          std::filesystem::copy_options::recursive);
    home.Write("broken/lobby/bkg.png", "\x89PNG\r\n\x1a\n but no picture");
    const struct {
        const char* fault;
        const char* respath;
        const char* used;  // the skin folder's name
    } cases[] = {
        {"a respath naming no folder", "gone\\", "resource"},
        {"a folder without lobby\\bkg.png", "bare\\", "resource"},
        {"a bkg.png that does not load", "broken\\", "resource"},
        {"a whole skin", "whole\\", "whole"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        // What start-up (InitPaths) and a skin switch (ApplySkin) take.
        EXPECT_EQ(UsableSkinFolder(home.Path(), c.respath), home.File(std::string(c.used) + "/"));
    }
    // At start-up and at a switch the windows keep their pictures, set.lock as it is.
    home.Write("set.lock", "[lobby]\r\nrespath=gone\\\r\n");
    TestLobbyDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    EXPECT_EQ(dlg.SkinFolder(), home.File("resource/"));
    EXPECT_EQ(dlg.SkinName(), "resource");
    ASSERT_NE(dlg.LoginDlg(), nullptr);
    EXPECT_FALSE(dlg.LoginDlg()->Buttons()->GetButtonRect(CLoginDlg::kLoginBtn).IsEmpty());
    home.Write("set.lock", "[lobby]\r\nrespath=broken\\\r\n");
    dlg.ApplySkin();
    EXPECT_EQ(dlg.SkinFolder(), home.File("resource/"));
    EXPECT_EQ(dlg.SkinName(), "resource");
    EXPECT_EQ(home.Read("set.lock"), "[lobby]\r\nrespath=broken\\\r\n");
    EXPECT_FALSE(dlg.LoginDlg()->Buttons()->GetButtonRect(CLoginDlg::kLoginBtn).IsEmpty());
    dlg.OnDestroy();
}

TEST_F(LobbyDlgTest, AWaitingSkinPackageIsAppliedInsteadOfTheLogin) {
    struct Case {
        const char* temppath;
        const char* respath;
        int sends;
        const char* name;
    };
    const Case cases[] = {
        {"skin2\\", "resource\\", 1, "skin2"},
        {"resource\\", "resource\\", 0, ""},
        {"", "resource\\", 0, ""},
    };
    for (const Case& c : cases) {
        home.Write("set.lock", std::string("[lobby]\r\nrespath=") + c.respath +
                                   "\r\ntemppath=" + c.temppath + "\r\n");
        TestLobbyDlg dlg;
        dlg.OnInitDialog();
        EXPECT_EQ(dlg.Count(WM_LOBBY_UPDATEPACKAGE), c.sends) << c.temppath;
        // skin2 is in no catalogue here: refused at once, which ends the wait.
        EXPECT_FALSE(dlg.IsPackagePending()) << c.temppath;
        for (const auto& m : dlg.messages) {
            if (m.id == WM_LOBBY_UPDATEPACKAGE) {
                EXPECT_EQ(m.text, c.name);
            }
        }
        // Timer 1004 either way.
        EXPECT_TRUE(dlg.Timers().IsSet(CLobbyDlg::IDT_LOBBY_SHOWADVERT)) << c.temppath;
    }
}

TEST_F(LobbyDlgTest, MemberCountdownOnAnInjectedClock) {
    const int64_t now = 1800000000;
    TestLobbyDlg dlg;
    dlg.SetClock([&] { return now * 1000; });
    dlg.Self().base.memberLevel = 2;

    // Thirty days are more than a timer holds: armed for the most it can, not expired.
    dlg.Self().base.memberEndTime = static_cast<int32_t>(now + 30 * 86400);
    dlg.OnCountdownTimer();
    EXPECT_FALSE(dlg.VipExpired());
    EXPECT_EQ(dlg.VipLevel(), 2);
    EXPECT_EQ(dlg.Timers().Interval(CLobbyDlg::IDT_LOBBY_COUNTDOWN), INT_MAX);

    // When it fires, it arms again for what is left.
    dlg.Self().base.memberEndTime = static_cast<int32_t>(now + 60);
    dlg.OnTimer(CLobbyDlg::IDT_LOBBY_COUNTDOWN);
    EXPECT_EQ(dlg.Timers().Interval(CLobbyDlg::IDT_LOBBY_COUNTDOWN), 70000);

    // Past the end: expired, and nothing is armed.
    dlg.Self().base.memberEndTime = static_cast<int32_t>(now - 1);
    dlg.Self().base.memberLevel = 1;
    dlg.OnTimer(CLobbyDlg::IDT_LOBBY_COUNTDOWN);
    EXPECT_TRUE(dlg.VipExpired());
    EXPECT_EQ(dlg.VipLevel(), 1);
    EXPECT_FALSE(dlg.Timers().IsSet(CLobbyDlg::IDT_LOBBY_COUNTDOWN));
}

TEST_F(LobbyDlgTest, OnlineMinutesAndValueTexts) {
    TestLobbyDlg dlg;
    MsgBoxRecorder recorder;
    dlg.SetMsgBoxTarget(&recorder);
    dlg.InitPaths();
    dlg.InitWindow();

    dlg.UpdateOnlineTimeText(0);
    EXPECT_EQ(dlg.Text(CLobbyDlg::kOnlineTimeText).text, "");
    dlg.OnTimer(CLobbyDlg::IDT_LOBBY_ONLINETIME);
    EXPECT_EQ(dlg.Text(CLobbyDlg::kOnlineTimeText).text, "在线时间: 1分钟");
    dlg.UpdateOnlineTimeText(61);
    EXPECT_EQ(dlg.Text(CLobbyDlg::kOnlineTimeText).text, "在线时间: 1小时 1分钟");

    dlg.CheckGoldLimit(500000000);
    EXPECT_EQ(dlg.Text(CLobbyDlg::kGoldText).text, "500000000");
    EXPECT_TRUE(recorder.boxes.empty());
    dlg.CheckGoldLimit(500000001);
    EXPECT_EQ(dlg.Text(CLobbyDlg::kGoldText).text, "500000001");
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].code, MsgBoxCode::GoldOverLimit);
    EXPECT_EQ(recorder.boxes[0].face, 0);
    EXPECT_EQ(recorder.boxes[0].buttons, MsgBoxButtons::Ok);
    EXPECT_EQ(recorder.boxes[0].text, "您携带金币已超过5亿\n为了安全，请将一部分存入银行");

    dlg.SetIngotText(12);
    dlg.SetBankGoldText(-3);
    EXPECT_EQ(dlg.Text(CLobbyDlg::kIngotText).text, "12");
    EXPECT_EQ(dlg.Text(CLobbyDlg::kBankText).text, "-3");
}

TEST_F(LobbyDlgTest, ShowPageShowsOneCentrePage) {
    TestLobbyDlg dlg;
    MsgBoxRecorder recorder;
    dlg.SetMsgBoxTarget(&recorder);
    QWidget room(&dlg), bank(&dlg), mail(&dlg);
    dlg.SetCentrePage(CLobbyDlg::kRoomPage, &room);
    dlg.SetCentrePage(CLobbyDlg::kBankPage, &bank);
    dlg.SetCentrePage(CLobbyDlg::kMailPage, &mail);
    dlg.show();

    dlg.ShowPage(&room);
    EXPECT_TRUE(room.isVisible());
    EXPECT_FALSE(bank.isVisible());
    EXPECT_FALSE(mail.isVisible());
    EXPECT_TRUE(recorder.boxes.empty());

    // The bank page without a safe password asks for one.
    dlg.ShowPage(&bank);
    EXPECT_FALSE(room.isVisible());
    EXPECT_TRUE(bank.isVisible());
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].code, MsgBoxCode::SetSafePassword);
    EXPECT_EQ(recorder.boxes[0].text, "请先设置安全密码");
}

TEST_F(LobbyDlgTest, LoadUserSetWritesTheDefaultsInsideUserSet) {
    TestLobbyDlg dlg;
    dlg.Self().account = "../x";
    dlg.LoadUserSet();
    EXPECT_FALSE(home.Exists("x.ini"));
    const std::string file = "UserSet/%2E.%2Fx.ini";
    ASSERT_TRUE(home.Exists(file));
    EXPECT_EQ(home.Read(file),
              "[set]\r\nsound=1\r\nmusic=1\r\nvolume=50\r\nwatch=0\r\nbubble=1\r\nautosave=1\r\n"
              "savepath=\r\ncutpath=\r\n\r\n"
              "[roomset]\r\nwithvip=0\r\npsd=0\r\nflagnet=0\r\npassword=\r\nnet=0\r\nflaggold=0\r\n"
              "gold=0\r\nflagscore=0\r\nscore=0\r\nsameip=0\r\ninvite=0\r\n\r\n"
              "[login]\r\nremember=0\r\n\r\n");
    // A second login keeps what the player set.
    home.Write(file, "[set]\r\nsound=0\r\n");
    dlg.LoadUserSet();
    EXPECT_EQ(IniReadString("set", "sound", home.File(file)), "0");
    EXPECT_EQ(IniReadString("login", "remember", home.File(file)), "0");
    // No account, no file.
    TestLobbyDlg nobody;
    nobody.LoadUserSet();
    EXPECT_FALSE(home.Exists("UserSet/.ini"));
}

TEST_F(LobbyDlgTest, ApplySkinFollowsRespath) {
    LobbyTest::WriteTestSkin(home, "skin2", false,
                             "[channel]\r\nsystem=1,2,3\r\n[lobby]\r\nnicknamecolor=9,8,7\r\n"
                             "[texttip]\r\ntextcolor=4,5,6\r\n");
    TestLobbyDlg dlg;
    dlg.OnInitDialog();
    ASSERT_NE(dlg.VipRect().Width(), 0);

    home.Write("set.lock", "[lobby]\r\nrespath=skin2\r\n");
    dlg.ApplySkin();
    EXPECT_EQ(dlg.SkinFolder(), home.File("skin2/"));
    EXPECT_EQ(dlg.SkinName(), "skin2");
    EXPECT_EQ(GetChannelColor(0), RGB(1, 2, 3));
    // A key the new skin lacks reads black; a channel without any key stays white.
    EXPECT_EQ(GetChannelColor(1), RGB(0, 0, 0));
    EXPECT_EQ(GetChannelColor(9), RGB(255, 255, 255));
    EXPECT_EQ(dlg.Text(CLobbyDlg::kNicknameText).colour, RGB(9, 8, 7));
    EXPECT_EQ(g_TextTipDlg->Item().colour, RGB(4, 5, 6));
    // No badge in the new skin: none at all, not the old one.
    EXPECT_TRUE(dlg.VipRect().IsEmpty());

    home.Write("set.lock", "[lobby]\r\nrespath=resource\\\r\n");
    dlg.ApplySkin();
    EXPECT_EQ(dlg.SkinName(), "resource");
    EXPECT_EQ(GetChannelColor(0), RGB(222, 64, 56));
    EXPECT_FALSE(dlg.VipRect().IsEmpty());
}

// A receiver for sends from another thread.
class Receiver : public QObject, public Platform::IMsgReceiver {
  public:
    LRESULT OnMessage(UINT, WPARAM, LPARAM) override {
        ++handled;
        return 7;
    }
    int handled = 0;
};

TEST_F(LobbyDlgTest, OnDestroyClosesTheSendGateFirstAndLeavesNothingRunning) {
    StartLog(LOG_DEBUG);
    TestLobbyDlg dlg;
    dlg.OnInitDialog();
    ASSERT_TRUE(Base::CLogThread::Instance().Accepts(LOG_ERROR));
    dlg.Timers().SetTimer(CLobbyDlg::IDT_LOBBY_ONLINETIME, 60000);
    Receiver receiver;

    dlg.OnDestroy();
    EXPECT_EQ(g_lobbyDlg.load(), nullptr);
    EXPECT_EQ(theWaitDlg, nullptr);
    EXPECT_EQ(g_TextTipDlg, nullptr);
    EXPECT_EQ(dlg.MsgBoxes().Count(), 0);
    for (int id : {1001, 1002, 1003, 1004, 1005, 1006, 1008}) {
        EXPECT_FALSE(dlg.Timers().IsSet(id)) << id;
    }
    EXPECT_FALSE(Base::CLogThread::Instance().Accepts(LOG_ERROR));
    // A thread that sends to a window now gets 0 at once, its message unhandled.
    LRESULT result = -1;
    std::thread sender([&] { result = Platform::SendMsg(&receiver, WM_USER + 77, 0, 0); });
    sender.join();
    EXPECT_EQ(result, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver.handled, 0);
    // Once.
    dlg.OnDestroy();
}

TEST_F(LobbyDlgTest, MessageBoxesNeverReplaceAVisibleQuestion) {
    TestLobbyDlg dlg;
    // Before the first box exists nothing is shown.
    dlg.ShowMsgBox(MsgBoxCode::Notice, 0, MsgBoxButtons::Ok, "早");
    EXPECT_EQ(dlg.MsgBoxes().Count(), 0);

    dlg.OnInitDialog();
    ASSERT_EQ(dlg.MsgBoxes().Count(), 1);
    dlg.ShowMsgBox(MsgBoxCode::Notice, 0, MsgBoxButtons::Ok, "第一");
    CMsgbox* first = dlg.MsgBoxes().Box(0);
    EXPECT_TRUE(first->isVisible());
    dlg.ShowMsgBox(MsgBoxCode::LockMachine, 1, MsgBoxButtons::OkCancel, "第二", 5, "x");
    ASSERT_EQ(dlg.MsgBoxes().Count(), 2);
    EXPECT_EQ(first->Text(), "第一");
    CMsgbox* second = dlg.MsgBoxes().Box(1);
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(second->Text(), "第二");
    EXPECT_EQ(second->Context().code, MsgBoxCode::LockMachine);
    EXPECT_EQ(second->Context().param, 5);
    EXPECT_EQ(second->Context().extra, "x");

    // An answer hides its box and reaches the main window with the context.
    Testing::Click(first, first->Buttons()->GetButtonRect(CMsgbox::kOk).ToQRect().center());
    EXPECT_FALSE(first->isVisible());
    ASSERT_EQ(dlg.Count(WM_LOBBY_MSGBOXRESULT), 1);
    // The next question takes the hidden box; the pool does not grow.
    dlg.ShowMsgBox(MsgBoxCode::Notice, 0, MsgBoxButtons::Ok, "第三");
    EXPECT_EQ(dlg.MsgBoxes().Count(), 2);
    EXPECT_EQ(first->Text(), "第三");
    EXPECT_EQ(second->Text(), "第二");
}

TEST_F(LobbyDlgTest, TypingInTheMainWindowMovesTheFocusToAShownChatLine) {
    TestLobbyDlg dlg;
    dlg.OnInitDialog();
    dlg.setGeometry(100, 100, 400, 300);
    dlg.show();
    QWidget chatLine;
    QLineEdit other(&chatLine), edit(&chatLine);
    QLineEdit elsewhere;  // a field of a window of its own, as a password prompt's
    elsewhere.show();
    chatLine.show();
    other.setFocus();
    dlg.SetChatLineEdit(&edit);
    QApplication::setActiveWindow(&dlg);

    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        Testing::Key(&dlg, key);
        EXPECT_EQ(chatLine.focusWidget(), &other) << key;
    }
    // What is typed into another window stays there.
    QApplication::setActiveWindow(&elsewhere);
    elsewhere.setFocus();
    Testing::Key(&elsewhere, Qt::Key_B);
    EXPECT_EQ(chatLine.focusWidget(), &other);
    EXPECT_EQ(elsewhere.text(), "b");
    // A letter typed into the main window goes to the line, with the focus.
    QApplication::setActiveWindow(&dlg);
    Testing::Key(&dlg, Qt::Key_A);
    EXPECT_EQ(chatLine.focusWidget(), &edit);
    EXPECT_EQ(edit.text(), "a");

    // A hidden chat line takes nothing.
    other.setFocus();
    chatLine.hide();
    QApplication::setActiveWindow(&dlg);
    Testing::Key(&dlg, Qt::Key_C);
    EXPECT_EQ(chatLine.focusWidget(), &other);
    EXPECT_EQ(edit.text(), "a");
    dlg.OnDestroy();
}

}  // namespace
