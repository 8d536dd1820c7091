// The answers of the main window's message boxes, its quit, and skin packages through the
// updater proxy (a real proxy with a catalogue in the program directory).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTest>
#include <filesystem>

#include "account/BankWnd.h"
#include "account/LoginDlg.h"
#include "account/SwitchDlg.h"
#include "lobby/LobbyApp.h"
#include "lobby/MsgboxPool.h"
#include "lobby/SkinPath.h"
#include "lobby/ToolButtons.h"
#include "lobby/tests/LobbyFixture.h"
#include "net/tests/NetSupport.h"
#include "room/RoomWnd.h"
#include "service/GetLowDlg.h"
#include "service/ShopDlg.h"
#include "skin/IBtnGroup.h"
#include "skin/MsgBoxCodes.h"
#include "skin/Msgbox.h"
#include "testing/WindowSystem.h"
#include "testing/ZipWriter.h"
#include "updater/Core/VersionsFile.h"
#include "util/SkinIni.h"

namespace {

using LobbyTest::MsgBoxRecorder;
using LobbyTest::TestLobbyDlg;
using NetTest::PumpUntil;

// Short names for the three button codes these tests use most; the rarer buttons are written out
// with their class.
constexpr int kClose = CMsgbox::kClose, kOk = CMsgbox::kOk, kCancel = CMsgbox::kCancel;

// Records what the main window asks of the outside world, so that a test can check it: exit codes,
// opened addresses, started programs and message boxes. Start is separate from SetUp because some
// tests must first put their own files into the program directory.
class MsgBoxAnswers : public LobbyTest::LobbyDlgTest {
  protected:
    void SetUp() override {
        LobbyDlgTest::SetUp();
        CLobbyApp::SetExitFunction([this](int code) { exits.push_back(code); });
        // The SafetyReminder answer builds its address from this entry. It reads the file at the
        // time of the answer, so a test may rewrite it while the window is open.
        home.Write("config.ini", "[playerdata]\r\nusersafe=http://h/safe\r\n");
    }
    void TearDown() override {
        // The installed function captures this fixture, so it has to go before the fixture does.
        CLobbyApp::SetExitFunction({});
        LobbyDlgTest::TearDown();
    }
    // An ASSERT in here ends only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test as well. The recorder is attached after OnInitDialog and sees only the boxes
    // asked for from then on.
    void Start() {
        dlg.SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        // Returning true reports a successful start, so a restart carries on to its quit although
        // no program was run.
        dlg.SetProgramStarter([this](const std::string& program) {
            started.push_back(program);
            return true;
        });
        ASSERT_TRUE(dlg.OnInitDialog());
        dlg.SetMsgBoxTarget(&boxes);
        dlg.setGeometry(0, 0, 1023, 737);
        dlg.show();
    }
    // Straight to the answer handler: a table of every code and button, most of whose
    // questions no window of this fixture asks (the roads answer theirs on the screen).
    void Answer(MsgBoxCode code, int button, int param = 0, const std::string& extra = {}) {
        // The message carries the address of this local. That works because OnMessage is called
        // directly and returns before the context goes out of scope.
        MsgboxContext context{code, param, extra};
        dlg.OnMessage(WM_LOBBY_MSGBOXRESULT, static_cast<WPARAM>(button),
                      reinterpret_cast<LPARAM>(&context));
    }
    // The centre page that is shown, or -1.
    int ShownPage() const {
        // Pages may be missing, hence the null check. The lowest visible index wins.
        for (int i = 0; i < CLobbyDlg::kCentrePageCount; ++i) {
            if (dlg.CentrePage(i) != nullptr && dlg.CentrePage(i)->isVisible()) return i;
        }
        return -1;
    }
    // Room ids in the order in which the leave messages reached the window; the id travels in
    // wParam.
    std::vector<int> LeftRooms() const {
        std::vector<int> rooms;
        for (const LobbyTest::RecordedMessage& m : dlg.messages) {
            if (m.id == WM_LOBBY_LEAVEROOM) rooms.push_back(static_cast<int>(m.wParam));
        }
        return rooms;
    }

    TestLobbyDlg dlg;
    MsgBoxRecorder boxes;
    std::vector<std::string> opened;
    std::vector<std::string> started;
    std::vector<int> exits;
};

// OK and the quit button end the lobby, changing the account also starts the program again, and
// cancel or close leave everything as it was.
TEST_F(MsgBoxAnswers, TheLeaveQuestionQuitsRestartsOrStays) {
    struct Case {
        int button;
        bool quits, restarts;
    };
    const Case cases[] = {
        {kOk, true, false},
        {CMsgbox::kQuitLobby, true, false},
        {CMsgbox::kChangeAcct, true, true},
        {kCancel, false, false},
        {kClose, false, false},
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    // One window serves all the cases. A quit hides both it and the login window, so each round
    // shows them again and empties the records; otherwise a later case would pass on what an
    // earlier one left behind.
    for (const Case& c : cases) {
        exits.clear();
        started.clear();
        dlg.show();
        ASSERT_NE(dlg.LoginDlg(), nullptr);
        dlg.LoginDlg()->show();
        Answer(MsgBoxCode::Quit, c.button);
        if (c.quits) {
            // The exit need not have happened when Answer returns, so the test pumps messages
            // until the exit function has been called.
            ASSERT_TRUE(PumpUntil([&] { return !exits.empty(); })) << c.button;
            EXPECT_EQ(exits, std::vector<int>{0}) << c.button;
            EXPECT_FALSE(dlg.isVisible()) << c.button;
            EXPECT_TRUE(dlg.LoginDlg()->isHidden()) << c.button;
        } else {
            // Waits until everything already posted has been handled. Only then does an empty exit
            // list show that no quit was on its way.
            ASSERT_TRUE(dlg.HandlePosted());
            EXPECT_TRUE(exits.empty()) << c.button;
            EXPECT_TRUE(dlg.isVisible()) << c.button;
        }
        EXPECT_EQ(started.size(), c.restarts ? 1u : 0u) << c.button;
        if (c.restarts) {
            // With no restart program set, the lobby starts its own executable, which in this test
            // is the test program itself.
            EXPECT_EQ(started[0], std::filesystem::read_symlink("/proc/self/exe").string())
                << c.button;
        }
    }
}

TEST_F(MsgBoxAnswers, QuitHidesEveryMessageBox) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Without a target the questions go to the window's own pool of boxes, which is what this test
    // has to look at.
    dlg.SetMsgBoxTarget(nullptr);
    dlg.ShowMsgBox(MsgBoxCode::Notice, 0, MsgBoxButtons::Ok, "一");
    dlg.ShowMsgBox(MsgBoxCode::Notice, 0, MsgBoxButtons::Ok, "二");
    // Start-up made one box. The first notice takes that one, and the second needs another because
    // the first is still in use: 1 becomes 2, not 3.
    ASSERT_EQ(dlg.MsgBoxes().Count(), 2);
    // Handled directly rather than posted, so the exit is already recorded on the next line
    // without pumping.
    dlg.OnMessage(WM_LOBBY_QUIT, 0, 0);
    EXPECT_EQ(exits, std::vector<int>{0});
    for (int i = 0; i < dlg.MsgBoxes().Count(); ++i) {
        EXPECT_FALSE(dlg.MsgBoxes().Box(i)->isVisible()) << i;
    }
}

TEST_F(MsgBoxAnswers, StartUpMakesOneMessageBox) {
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(dlg.MsgBoxes().Count(), 1);
}

// The room variant posts one leave request whatever the button, cancel included, while the plain
// variant posts none. Closing the over-limit box still leads to the bank, but to its storage page
// instead of the take-out page.
TEST_F(MsgBoxAnswers, LowGoldAnswersLeadToRechargeAllowanceOrTheBank) {
    struct Case {
        MsgBoxCode code;
        int button;
        int page;      // the centre page shown afterwards
        bool getLow;   // the allowance window shown
        int leaves;    // leave requests posted
        int bankPage;  // the bank's page, -1 unchanged
    };
    const int kRoomPage = CLobbyDlg::kRoomPage;
    const Case cases[] = {
        {MsgBoxCode::LowGold, kCancel, kRoomPage, false, 0, -1},
        {MsgBoxCode::LowGold, CMsgbox::kRecharge, CLobbyDlg::kRechargePage, false, 0, -1},
        {MsgBoxCode::LowGold, CMsgbox::kGetLow, kRoomPage, true, 0, -1},
        {MsgBoxCode::LowGold, kOk, CLobbyDlg::kBankPage, false, 0, CBankWnd::kTakeOutPage},
        {MsgBoxCode::RoomLowGold, kCancel, kRoomPage, false, 1, -1},
        {MsgBoxCode::RoomLowGold, CMsgbox::kGetLow, kRoomPage, true, 1, -1},
        {MsgBoxCode::RoomLowGold, kOk, CLobbyDlg::kBankPage, false, 1, CBankWnd::kTakeOutPage},
        {MsgBoxCode::GoldOverLimit, kClose, CLobbyDlg::kBankPage, false, 0, CBankWnd::kStoragePage},
    };
    // An answer changes the shown page, the allowance window and the bank's page, so each case
    // gets a window of its own. The fixture's Start and Answer work on dlg and cannot be used
    // here.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.code)) + " " + std::to_string(c.button));
        TestLobbyDlg fresh;
        fresh.SetUrlOpener([](const std::string&) { return true; });
        ASSERT_TRUE(fresh.OnInitDialog());
        fresh.SetMsgBoxTarget(&boxes);
        fresh.setGeometry(0, 0, 1023, 737);
        fresh.show();
        CBankWnd* bank = fresh.BankWnd();
        ASSERT_NE(bank, nullptr);
        fresh.SetSafePasswordFlag(true);
        // Straight to the hidden bank page: showing it to click its tab would change the shown
        // page that each case checks.
        bank->OnBtnClick(CBankWnd::kTransferBtn);
        // Read after the click above, so that the cases marked -1 compare with the page the bank
        // was really on when the answer came.
        const int bankBefore = bank->ShownPage();
        MsgboxContext context{c.code, 5, {}};
        fresh.OnMessage(WM_LOBBY_MSGBOXRESULT, static_cast<WPARAM>(c.button),
                        reinterpret_cast<LPARAM>(&context));
        ASSERT_TRUE(fresh.HandlePosted());
        // The same search as ShownPage, repeated because that one looks at dlg and not at this
        // case's window.
        int shown = -1;
        for (int i = 0; i < CLobbyDlg::kCentrePageCount; ++i) {
            if (fresh.CentrePage(i) != nullptr && fresh.CentrePage(i)->isVisible()) shown = i;
        }
        EXPECT_EQ(shown, c.page);
        EXPECT_EQ(fresh.GetLowDlg()->isVisible(), c.getLow);
        EXPECT_EQ(fresh.Count(WM_LOBBY_LEAVEROOM), c.leaves);
        EXPECT_EQ(bank->ShownPage(), c.bankPage < 0 ? bankBefore : c.bankPage);
    }
}

TEST_F(MsgBoxAnswers, TheSafePasswordAnswerOpensTheSetPageAlone) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NE(dlg.BankWnd(), nullptr);
    // Even the close button leads to the set page; the question cannot be turned down.
    Answer(MsgBoxCode::SetSafePassword, kClose);
    EXPECT_EQ(dlg.BankWnd()->ShownPage(), CBankWnd::kSetPage);
    // The bank page itself is not shown: it would ask the same question again.
    EXPECT_EQ(ShownPage(), CLobbyDlg::kRoomPage);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(MsgBoxAnswers, BuyOpensTheShopAndSafetyOpensTheEncodedAddress) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NE(dlg.ShopDlg(), nullptr);
    Answer(MsgBoxCode::Buy, kCancel);
    EXPECT_FALSE(dlg.ShopDlg()->isVisible());
    Answer(MsgBoxCode::Buy, CMsgbox::kBuy);
    EXPECT_TRUE(dlg.ShopDlg()->isVisible());

    // The account goes into the query of the address and has to be percent-encoded: the space in
    // "a b" becomes %20.
    dlg.Self().account = "a b";
    Answer(MsgBoxCode::SafetyReminder, kCancel);
    EXPECT_TRUE(opened.empty());
    Answer(MsgBoxCode::SafetyReminder, kOk);
    EXPECT_EQ(opened, std::vector<std::string>{"http://h/safe?username=a%20b"});
    // Left as it is, "x&y=z" would end the username at x and add a second parameter y. Encoded, &
    // is %26 and = is %3D, and the whole account stays one value.
    dlg.Self().account = "x&y=z";
    opened.clear();
    Answer(MsgBoxCode::SafetyReminder, kOk);
    EXPECT_EQ(opened, std::vector<std::string>{"http://h/safe?username=x%26y%3Dz"});
    // An address with the file scheme must open nothing, even though it comes from the
    // configuration and the player said OK.
    home.Write("config.ini", "[playerdata]\r\nusersafe=file:///etc/passwd\r\n");
    opened.clear();
    Answer(MsgBoxCode::SafetyReminder, kOk);
    EXPECT_TRUE(opened.empty());
}

TEST_F(MsgBoxAnswers, LeaveAnswersLeaveTheRoomAndWalkTheRoomPage) {
    ASSERT_NO_FATAL_FAILURE(Start());
    CRoomWnd* room = dlg.RoomWnd();
    ASSERT_NE(room, nullptr);
    // The refusals come first, while no leave has been recorded, so that a single stray request
    // would show.
    Answer(MsgBoxCode::LeaveToHall, kCancel, 7);
    Answer(MsgBoxCode::LeaveToMatches, kClose, 7);
    Answer(MsgBoxCode::LeaveRoom, kCancel, 7);
    ASSERT_TRUE(dlg.HandlePosted());
    EXPECT_TRUE(LeftRooms().empty());

    // LeaveRoom only leaves, while the other two also move the room page. Each page is waited for
    // before the next answer, since both answers move the same window. The rooms 6, 7 and 8 differ
    // so that the final list proves the order too.
    Answer(MsgBoxCode::LeaveRoom, kOk, 6);
    Answer(MsgBoxCode::LeaveToMatches, kOk, 7);
    ASSERT_TRUE(PumpUntil([&] { return room->CurrentPage() == CRoomWnd::kRoomListPage; }));
    Answer(MsgBoxCode::LeaveToHall, kOk, 8);
    ASSERT_TRUE(PumpUntil([&] { return room->CurrentPage() == CRoomWnd::kClassPage; }));
    EXPECT_EQ(LeftRooms(), (std::vector<int>{6, 7, 8}));
}

TEST_F(MsgBoxAnswers, OtherCodesAndTheSkinQuestionsCancelDoNothing) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(dlg.HandlePosted());
    // Taken after the posted start-up messages are handled; one arriving later would upset the
    // exact count below.
    const size_t messages = dlg.messages.size();
    // The notice, and numbers no question is asked with.
    std::vector<MsgBoxCode> codes = {MsgBoxCode::Notice};
    for (const int unnamed : {0, 5, 6, 20, -1}) codes.push_back(static_cast<MsgBoxCode>(unnamed));
    // Six codes times eight buttons make 48 recorded answers. The SkinDownload cancel makes 49 and
    // the message HandlePosted waits for makes 50, so any message an answer caused would break the
    // sum.
    for (const MsgBoxCode code : codes) {
        for (const int button : {kClose, kOk, kCancel, 1004, 1005, 1006, 1007, 1008}) {
            Answer(code, button, 7, "skin2");
        }
    }
    Answer(MsgBoxCode::SkinDownload, kCancel, 0, "skin2");
    ASSERT_TRUE(dlg.HandlePosted());
    // The answers themselves and the one posted to wait for.
    EXPECT_EQ(dlg.messages.size(), messages + 6 * 8 + 1 + 1);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(exits.empty());
    EXPECT_EQ(dlg.Count(WM_LOBBY_UPDATEPACKAGE), 0);
    EXPECT_EQ(ShownPage(), CLobbyDlg::kRoomPage);

    // The counterpart to the cancel: OK hands the skin's name on in an update request. It is
    // counted without pumping, so the request reaches the window within the answer.
    Answer(MsgBoxCode::SkinDownload, kOk, 0, "skin9");
    ASSERT_EQ(dlg.Count(WM_LOBBY_UPDATEPACKAGE), 1);
    EXPECT_EQ(dlg.messages.back().text, "skin9");
}

// Skin packages: a catalogue with skin2 (installed at version 1) and skin3 (newer than installed).
class SkinPackages : public MsgBoxAnswers {
  protected:
    void SetUp() override {
        MsgBoxAnswers::SetUp();
        // The catalogue the updater proxy compares with the installed versions.
        testzip::Writer zip(home.File("versioncombine.zip"));
        zip.Add("versioncombine.xml",
                "<modules><module key=\"skin2\"><versions version=\"1\" checksum=\"k\"/></module>"
                "<module key=\"skin3\"><versions version=\"2\" checksum=\"n\"/></module>"
                "</modules>");
        ASSERT_TRUE(zip.Close());
        // What is installed: skin2 has the catalogue's version 1 and checksum k and is therefore
        // current. Skin3 has version 1 and checksum o against 2 and n, so it needs an update.
        VersionsFile versions(home.File("config/versions.dat"), 1);
        ASSERT_EQ(versions.Write("skin2", "1", "k"), 1);
        ASSERT_EQ(versions.Write("skin3", "1", "o"), 1);
        // Both skins paint their close button in the same plain colour, which lets one pixel of
        // the screen tell whether a skin has been applied.
        for (const char* skin : {"skin2", "skin3"}) {
            LobbyTest::WriteTestSkin(home, skin, false, "");
            LobbyTest::WriteFlat(home.File(std::string(skin) + "/common/btn_cls.png"), 84, 21,
                                 kSkinButton);
        }
        home.Write("set.lock", "[lobby]\r\nrespath=resource\\\r\n");
    }
    // Reads the file afresh on each call, so tests see what is stored for the next start and not
    // what the window remembers.
    std::string Respath() const { return IniReadString("lobby", "respath", home.File("set.lock")); }
    // An updater that starts and ends at once: the request waits for it.
    void InstallUpdater() {
        home.Write("Refreshkit", "#!/bin/sh\nexit 0\n");
        // The proxy has to run this script as a program, which needs the execute permission.
        ASSERT_EQ(::chmod(home.File("Refreshkit").c_str(), 0755), 0);
    }
    // The point lies on the close button only while the window has the size Start gives it: x 1010
    // is 13 pixels from the right edge of 1023.
    QColor CloseButtonPixel() { return Testing::ScreenImage(&dlg).pixelColor(1010, 14); }

    const QColor kSkinButton{20, 200, 120};
};

TEST_F(SkinPackages, TheBuiltInAndUpToDateSkinsApplyAtOnceWithTheirButtons) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const QColor builtIn = CloseButtonPixel();
    // If both skins had this colour here, the pixel checks below would prove nothing.
    ASSERT_NE(builtIn, kSkinButton);
    IBtnGroup& group = *dlg.ButtonGroup();
    // A disabled button and a badge number, set before the switches to show that changing the
    // images does not reset them.
    group.SetButtonState(1018, BTN_DISABLED);
    group.SetButtonNumber(1015, 4);
    const Rect closeRect = group.GetButtonRect(1001);

    dlg.OnUpdatePackage("skin2");  // installed and current
    EXPECT_EQ(Respath(), "skin2\\");
    EXPECT_EQ(dlg.SkinName(), "skin2");
    EXPECT_EQ(CloseButtonPixel(), kSkinButton);
    // skin2 has no player-data strip: the button draws nothing and takes no click.
    EXPECT_EQ(group.HitTest(30, 345), 0);

    // The leftover temppath is there to be cleared: applying a skin must also end any wait for a
    // package.
    home.Write("set.lock", "[lobby]\r\nrespath=skin2\\\r\ntemppath=x\\\r\n");
    // The same request by way of the window message, with the name's address in wParam.
    dlg.OnMessage(WM_LOBBY_UPDATEPACKAGE, reinterpret_cast<WPARAM>("resource"), 0);
    EXPECT_EQ(Respath(), "resource\\");
    EXPECT_EQ(IniReadString("lobby", "temppath", home.File("set.lock")), "");
    // The stored paths end in a backslash, while SkinName gives the bare folder name.
    EXPECT_EQ(dlg.PreviousRespath(), "skin2\\");
    EXPECT_EQ(dlg.SkinName(), "resource");
    EXPECT_EQ(CloseButtonPixel(), builtIn);
    // Places, states and badge numbers stay.
    EXPECT_EQ(group.GetButtonRect(1001), closeRect);
    EXPECT_EQ(group.GetButtonState(1018), BTN_DISABLED);
    EXPECT_EQ(group.GetButtonNumber(1015), 4);
    // The point that hit nothing under skin2 finds its button again, now that the images have one.
    EXPECT_EQ(group.HitTest(30, 345), 1017);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(SkinPackages, APackageTheUpdaterCannotHaveRestoresTheOldSkin) {
    ASSERT_NO_FATAL_FAILURE(Start());
    struct Case {
        std::string name;
        std::string text;
    };
    const Case cases[] = {
        {"other", "无法连接更新服务器"},    // not in the catalogue
        {"skin3", "无法开启自动更新进程"},  // no updater program here
    };
    for (const Case& c : cases) {
        boxes.boxes.clear();
        // Both failures are reported within the call, so the box can be checked without pumping.
        // Face 1 goes with failures; a finished module uses face 0.
        dlg.OnUpdatePackage(c.name);
        EXPECT_EQ(Respath(), "resource\\") << c.name;
        EXPECT_EQ(dlg.SkinName(), "resource") << c.name;
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.name;
        EXPECT_EQ(boxes.boxes[0].code, MsgBoxCode::Notice);
        EXPECT_EQ(boxes.boxes[0].face, 1);
        EXPECT_EQ(boxes.boxes[0].text, c.text);
    }
}

TEST_F(SkinPackages, TheFinishedPackageAppliesOnItsFirstResultOnly) {
    ASSERT_NO_FATAL_FAILURE(InstallUpdater());
    ASSERT_NO_FATAL_FAILURE(Start());
    dlg.OnUpdatePackage("skin3");
    // Asked for: nothing yet, and set.lock still names the skin in use.
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(Respath(), "resource\\");
    EXPECT_EQ(dlg.SkinName(), "resource");
    // The last value is the result, 0 for success. Only the first entry counts for the awaited
    // skin; if the second were heeded too, its 1 would bring up a failure box.
    dlg.OnModulesUpdated({{"skin3", "皮肤包", "", 0}, {"skin2", "皮肤包", "", 1}});
    EXPECT_EQ(Respath(), "skin3\\");
    EXPECT_EQ(dlg.SkinName(), "skin3");
    EXPECT_EQ(CloseButtonPixel(), kSkinButton);
    EXPECT_TRUE(boxes.boxes.empty());
}

// A package asked of the updater that never arrives (the updater ends, or the lobby is closed
// first) leaves set.lock on the skin in use: the next start has its skin.
TEST_F(SkinPackages, APackageThatNeverArrivesLeavesTheNextStartOnTheSkinInUse) {
    ASSERT_NO_FATAL_FAILURE(InstallUpdater());
    std::filesystem::remove_all(home.File("skin3"));  // the package is not there yet
    ASSERT_NO_FATAL_FAILURE(Start());
    dlg.OnUpdatePackage("skin3");
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(Respath(), "resource\\");
    // What the next start takes (InitPaths).
    EXPECT_EQ(
        UsableSkinFolder(home.Path(), IniReadString("lobby", "respath", home.File("set.lock"))),
        home.File("resource/"));
}

TEST_F(SkinPackages, AFailedPackagePutsTheOldRespathBack) {
    ASSERT_NO_FATAL_FAILURE(InstallUpdater());
    ASSERT_NO_FATAL_FAILURE(Start());
    dlg.OnUpdatePackage("skin3");
    // A result other than 0 ends the request: the old skin stays in use and the player is told.
    dlg.OnModulesUpdated({{"skin3", "皮肤包", "", 1}});
    EXPECT_EQ(Respath(), "resource\\");
    EXPECT_EQ(dlg.SkinName(), "resource");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "皮肤包更新失败，请重新再试");
}

// Start-up holds the login window back while a waiting package is fetched and shows it once the
// package is done with, applied or not; a later package leaves the login alone.
TEST_F(SkinPackages, AWaitingPackageShowsTheLoginHoweverItEnds) {
    ASSERT_NO_FATAL_FAILURE(InstallUpdater());
    // Here temppath names the package to fetch and respath the skin in use meanwhile. It must be
    // written before Start, which makes the request.
    home.Write("set.lock", "[lobby]\r\nrespath=resource\\\r\ntemppath=skin3\\\r\n");
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NE(dlg.LoginDlg(), nullptr);
    EXPECT_TRUE(dlg.IsPackagePending());
    EXPECT_TRUE(dlg.LoginDlg()->isHidden());

    dlg.OnModulesUpdated({{"skin3", "皮肤包", "", 1}});
    EXPECT_EQ(Respath(), "resource\\");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "皮肤包更新失败，请重新再试");
    EXPECT_FALSE(dlg.LoginDlg()->isHidden());
    EXPECT_FALSE(dlg.IsPackagePending());

    // Logged in: the login window is gone, and a skin switch later does not bring it back.
    dlg.LoginDlg()->hide();
    // The waiting package is done with by now, so this is an ordinary switch, and its success must
    // not show the login window.
    dlg.OnUpdatePackage("skin3");
    dlg.OnModulesUpdated({{"skin3", "皮肤包", "", 0}});
    EXPECT_EQ(dlg.SkinName(), "skin3");
    EXPECT_TRUE(dlg.LoginDlg()->isHidden());
}

// With no skin asked for, a result counts as a game module's even if its name is in the list of
// skins. What decides is the outstanding request, not the name.
TEST_F(SkinPackages, AGameModuleNamedLikeASkinIsReportedAsAModule) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_FALSE(g_skinNames.empty());
    const std::string skin = g_skinNames.front();
    dlg.OnModulesUpdated({{skin, "斗地主", "", 0}});
    // Any result other than 0 is a failure, not just 1. The empty list that follows reports
    // nothing, which leaves two boxes for three calls.
    dlg.OnModulesUpdated({{skin, "斗地主", "", 2}});
    dlg.OnModulesUpdated({});
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].face, 0);
    EXPECT_EQ(boxes.boxes[0].text, "斗地主更新完成\n请重新进入房间");
    EXPECT_EQ(boxes.boxes[1].face, 1);
    EXPECT_EQ(boxes.boxes[1].text, "斗地主更新失败\n请重新再试");
    EXPECT_EQ(Respath(), "resource\\");
    EXPECT_EQ(dlg.SkinName(), "resource");
}

}  // namespace
