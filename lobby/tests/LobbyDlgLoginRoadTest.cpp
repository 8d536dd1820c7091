// The login road against the local platform: authentication, lobby and sign-up logins, the
// player's data that follow, and the failures that share one count.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>

#include "account/AccountStore.h"
#include "account/LoginDlg.h"
#include "lobby/MsgboxPool.h"
#include "lobby/tests/LobbyFixture.h"
#include "lobby/tests/PlatformLobby.h"
#include "lobby/tests/ToolButtonDlg.h"
#include "lobby/tests/WindowSteps.h"
#include "net/LobbyNet.h"
#include "net/Pool.h"
#include "net/tests/NetSupport.h"
#include "protocol/MsgIds.h"
#include "service/BagDlg.h"
#include "service/BagItems.h"
#include "service/MailStore.h"
#include "service/MailWnd.h"
#include "skin/Msgbox.h"
#include "skin/WaitDlg.h"
#include "testing/LogCapture.h"
#include "testing/WindowSystem.h"
#include "testing/peer/AnswerBodies.h"
#include "testing/peer/LocalPlatform.h"
#include "util/SkinIni.h"

namespace {

using LobbyTest::MsgBoxRecorder;
using LobbyTest::TestLobbyDlg;
using NetTest::PumpUntil;
using namespace std::chrono_literals;

constexpr char kDigest[] = "300B1CE707EFCC2C8F6BAD8FAF60357E";  // tester's
constexpr char kWrongDigest[] = "00000000000000000000000000000000";

class LoginRoad : public LobbyTest::LobbyDlgTest {
  protected:
    void SetUp() override {
        LobbyDlgTest::SetUp();
        ASSERT_TRUE(platform.Start());
        ASSERT_TRUE(platform.WriteHome(home.Path()));
        std::filesystem::create_directories(home.File("mail"));  // the program's folder
        home.Write("svr.ini", Peer::SvrIni(platform.GetEndpoints()));
        ASSERT_TRUE(dlg.OnInitDialog());
        dlg.AddToolButtons(home.File("resource/common/btn_cls.png"));
        dlg.SetMsgBoxTarget(&boxes);
        ASSERT_TRUE(PumpUntil([&] { return Registry().GetAuthClient() != nullptr; }));
    }
    void TearDown() override {
        dlg.OnDestroy();
        LobbyDlgTest::TearDown();
    }
    CPool& Registry() { return *dlg.Net()->Registry(); }
    // The account and password typed into the login window and its button clicked, through
    // the window system.
    void ClickLogin() {
        CLoginDlg* login = dlg.LoginDlg();
        ASSERT_NE(login, nullptr);
        ASSERT_NO_FATAL_FAILURE(LobbyTest::LogIn(*login, "tester", "123456"));
        // The click started a login: still waited for, or already answered (a reset server's
        // failure can come while the click's events are handled).
        ASSERT_TRUE(login->State() == CLoginDlg::LoginState::LoggingIn || !boxes.boxes.empty() ||
                    !login->isVisible());
    }
    bool OnMainScreen() {
        return dlg.Self().value.value3 == 52000 && dlg.TransferCfg().value[0] == 10000 &&
               dlg.Allowance().value1 == platform.GetWorld().allowance[0] &&
               dlg.MailWnd() != nullptr && !dlg.MailWnd()->Store().Mails().empty() &&
               dlg.OnlineTotal() == 128 && theWaitDlg != nullptr && !theWaitDlg->isVisible();
    }
    size_t Received(const char* server, int id) {
        size_t n = 0;
        for (const Peer::JournalEntry& e : platform.Journal().Entries()) {
            n += Peer::Received(server, id)(e) ? 1 : 0;
        }
        return n;
    }
    const LobbyTest::RecordedBox* WaitBox(size_t count) {
        if (!PumpUntil([&] { return boxes.boxes.size() >= count; })) return nullptr;
        return &boxes.boxes[count - 1];
    }

    Peer::CLocalPlatform platform;
    LobbyTest::ToolButtonDlg dlg;
    MsgBoxRecorder boxes;
};

TEST_F(LoginRoad, ALoginReachesTheMainScreenWithThePlayersDataStoredAndShown) {
    ClickLogin();
    ASSERT_TRUE(PumpUntil([&] { return OnMainScreen(); }));

    // The session.
    EXPECT_EQ(dlg.Self().areaId, 1);
    EXPECT_EQ(dlg.Self().userNumber, 10001);
    EXPECT_NE(dlg.Self().token, (std::array<uint8_t, 16>{}));
    // The lobby login asked for the whole record, once.
    // (The journal is read while the lobby's events are pumped: its network hands them over
    // synchronously.)
    const auto ask = platform.Journal().WaitFor(Peer::Received("lobby", MSGREQPLAYERINFO), 0s);
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->Field("mask"), std::to_string(0x1043B));
    EXPECT_EQ(ask->Field("param"), "0");
    EXPECT_EQ(Received("lobby", MSGREQPLAYERINFO), 1u);
    // The main screen: login window gone, timers, refresh cool-down, sign-up login.
    EXPECT_FALSE(dlg.LoginDlg()->isVisible());
    EXPECT_EQ(dlg.size(), QSize(1024, 738));
    EXPECT_EQ(dlg.Timers().Interval(CLobbyDlg::IDT_LOBBY_PLAYERDATA), 120000);
    EXPECT_EQ(dlg.Timers().Interval(CLobbyDlg::IDT_LOBBY_PLAYERDATA2), 1200000);
    EXPECT_EQ(dlg.Timers().Interval(CLobbyDlg::IDT_LOBBY_ONLINETIME), 60000);
    EXPECT_EQ(dlg.Timers().Interval(CLobbyDlg::IDT_LOBBY_REFRESHCOOLDOWN), 10000);
    ASSERT_NE(dlg.ButtonGroup(), nullptr);
    EXPECT_EQ(dlg.ButtonGroup()->GetButtonState(1018), BTN_DISABLED);
    dlg.OnTimer(CLobbyDlg::IDT_LOBBY_REFRESHCOOLDOWN);
    EXPECT_EQ(dlg.ButtonGroup()->GetButtonState(1018), BTN_NORMAL);
    // Not bound to this machine: the lock button shows.
    EXPECT_TRUE(dlg.ButtonGroup()->IsButtonVisible(1003));
    EXPECT_FALSE(dlg.ButtonGroup()->IsButtonVisible(1004));
    EXPECT_TRUE(PumpUntil([&] { return Received("signup", MSGSSLOGIN) == 1; }));

    // The stored record and values, and the texts that show them.
    EXPECT_EQ(dlg.Self().base.nickname.Str(), "测试玩家");
    EXPECT_EQ(dlg.Self().value.value4, 100000);
    EXPECT_TRUE(dlg.HasSafePassword());
    EXPECT_EQ(dlg.Text(CLobbyDlg::kNicknameText).text, "测试玩家");
    EXPECT_EQ(dlg.Text(CLobbyDlg::kGoldText).text, "52000");
    EXPECT_EQ(dlg.Text(CLobbyDlg::kIngotText).text, "20");
    EXPECT_EQ(dlg.Text(CLobbyDlg::kBankText).text, "100000");
    EXPECT_EQ(dlg.Text(CLobbyDlg::kOnlineCountText).text, "在线人数：128");
    EXPECT_FALSE(dlg.Text(CLobbyDlg::kLevelText).text.empty());
    EXPECT_EQ(dlg.Level().title, dlg.Text(CLobbyDlg::kLevelText).text);
    // Items, mails and tasks kept for their windows.
    ASSERT_NE(dlg.BagDlg(), nullptr);
    EXPECT_EQ(dlg.BagDlg()->GetPropCount(21), 2);
    EXPECT_EQ(dlg.BagDlg()->GetPropCount(22), 5);
    EXPECT_EQ(dlg.BagDlg()->GetPropCount(200), 3);
    EXPECT_FALSE(dlg.BagDlg()->Items().Validity(22).empty());
    ASSERT_EQ(dlg.Records().Tasks().count(301), 1u);
    // The mail page with the account's store.
    ASSERT_NE(dlg.MailWnd(), nullptr);
    const CMailStore& mails = dlg.MailWnd()->Store();
    ASSERT_EQ(mails.Mails().size(), 12u);  // five to a message
    const auto welcome = std::find_if(mails.Mails().begin(), mails.Mails().end(),
                                      [](const MailEntry& m) { return m.header.id == 501; });
    ASSERT_NE(welcome, mails.Mails().end());
    EXPECT_EQ(welcome->header.items[0], (MailItem{22, 3}));
    EXPECT_TRUE(std::filesystem::exists(home.File("mail/tester/501.html")));
    EXPECT_EQ(dlg.Records().Tasks().at(301).status, 1);
    // On the screen, as the main window's loop shows it: the nickname's and the gold's places
    // no longer look like the bare background.
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    const QImage after = Testing::ScreenImage(&dlg);
    const QImage bare = QImage(QString::fromStdString(home.File("resource/lobby/bkg.png")))
                            .convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(bare.isNull());
    for (const int item : {CLobbyDlg::kNicknameText, CLobbyDlg::kGoldText}) {
        const QRect rect = dlg.Text(item).rect.ToQRect();
        ASSERT_FALSE(rect.isEmpty()) << item;
        EXPECT_NE(bare.copy(rect), after.copy(rect)) << item;
    }
    Testing::SaveScreenIfFailed(&dlg);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    EXPECT_EQ(dlg.LoginFailures(), 0);
}

TEST_F(LoginRoad, AChangedLoginPasswordKeepsTheDigestTheLobbySentNotTheAnswersText) {
    dlg.LoginDlg()->CheckGroup()->SetCheck(CLoginDlg::kRememberCheck, true);
    dlg.RequestAuthLogin("tester", kDigest);
    ASSERT_TRUE(PumpUntil([&] { return OnMainScreen(); }));
    constexpr char kNew[] = "11111111111111111111111111111111";
    platform.SetOverride(Peer::Server::kLobby, MSGMODIFYPASSWORD, [](const Peer::Incoming&) {
        return Peer::Reply{
            {Peer::Result(MSGMODIFYPASSWORD, 0, 0, 0, 0, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF")}};
    });
    dlg.RequestModifyPassword(0, kDigest, kNew);
    const LobbyTest::RecordedBox* box = WaitBox(1);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text, "修改登陆密码成功！");
    EXPECT_EQ(dlg.Self().digest, kNew);
    CAccountStore store(home.File("set.lock"));
    store.Load();
    EXPECT_EQ(store.Slot(0).account, "tester");
    EXPECT_EQ(store.Slot(0).passwordDigest, kNew);
}

TEST_F(LoginRoad, BindingTheAccountToTheMachineSwapsTheLockButtons) {
    dlg.RequestAuthLogin("tester", kDigest);
    ASSERT_TRUE(PumpUntil([&] { return OnMainScreen(); }));
    const struct {
        bool lock;
        const char* text;
        int face;
        bool bound;
    } steps[] = {
        {true, "帐号锁定成功！", 0, true},
        {false, "帐号解锁成功！", 0, false},
        {false, "帐号解锁失败！", 1, false},  // nothing to release
    };
    for (const auto& step : steps) {
        const size_t before = boxes.boxes.size();
        dlg.RequestLockMachine(step.lock);
        const LobbyTest::RecordedBox* box = WaitBox(before + 1);
        ASSERT_NE(box, nullptr) << step.text;
        EXPECT_EQ(box->text, step.text);
        EXPECT_EQ(box->face, step.face);
        // The base record that follows a change agrees with the answer.
        EXPECT_TRUE(PumpUntil([&] { return ((dlg.Self().base.flags & 0x100) != 0) == step.bound; }))
            << step.text;
        EXPECT_EQ(dlg.ButtonGroup()->IsButtonVisible(1003), !step.bound) << step.text;
        EXPECT_EQ(dlg.ButtonGroup()->IsButtonVisible(1004), step.bound) << step.text;
    }
}

TEST_F(LoginRoad, NoDigestReachesTheLog) {
    LobbyTest::LogCapture log(home.Path());
    dlg.RequestAuthLogin("tester", kWrongDigest);
    ASSERT_NE(WaitBox(1), nullptr);
    dlg.RequestAuthLogin("tester", kDigest);
    ASSERT_TRUE(PumpUntil([&] { return OnMainScreen(); }));
    constexpr char kNew[] = "22222222222222222222222222222222";
    dlg.RequestModifyPassword(0, kDigest, kNew);
    dlg.RequestBankInOut(1, 100, "55E965CDE7A21F347ABE8622CCB2C115");
    ASSERT_TRUE(PumpUntil([&] { return boxes.boxes.size() >= 2; }));
    const std::vector<std::string> lines = log.Texts();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(log.Count("登录成功 username = tester, uid = 10001"), 1);
    EXPECT_EQ(log.Count("您输入的密码有误，请重新输入 reason = 100007"), 1);
    for (const std::string& line : lines) {
        for (const char* secret :
             {kDigest, kWrongDigest, kNew, "55E965CDE7A21F347ABE8622CCB2C115", "123456"}) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
}

TEST_F(LoginRoad, AuthenticationFailuresShareOneCountAndTheThirdAsksToQuit) {
    dlg.RequestAuthLogin("tester", kWrongDigest);
    const LobbyTest::RecordedBox* first = WaitBox(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->code, MsgBoxCode::Notice);
    EXPECT_EQ(first->face, 0);
    EXPECT_EQ(first->text, "您输入的密码有误，请重新输入");

    // 110003 names its reason in its own text, or none.
    std::string reason;
    platform.SetOverride(Peer::Server::kAuth, MSGAUTHLOGIN, [&reason](const Peer::Incoming&) {
        const std::string zero(16, '\0');
        return Peer::Reply{
            {Peer::MakeFrame(MSGAUTHLOGINRE, Peer::AuthLoginResultBody(110003, 0, zero, reason))}};
    });
    dlg.RequestAuthLogin("tester", kDigest);
    const LobbyTest::RecordedBox* second = WaitBox(2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->code, MsgBoxCode::Notice);
    EXPECT_EQ(second->text, "验证失败");
    // The third failure, whatever its code, asks to quit.
    reason = "abc";
    dlg.RequestAuthLogin("tester", kDigest);
    const LobbyTest::RecordedBox* third = WaitBox(3);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->code, MsgBoxCode::Quit);
    EXPECT_EQ(third->face, 1);
    EXPECT_EQ(third->text, "登录失败，请稍后再试");
    EXPECT_EQ(dlg.LoginFailures(), 3);
    EXPECT_EQ(dlg.Self().userNumber, 0) << "a refused login leaves the session";
}

TEST_F(LoginRoad, AnAuthenticationAnswerOfItsOwnTextIsShownAsItIs) {
    platform.SetOverride(Peer::Server::kAuth, MSGAUTHLOGIN, [](const Peer::Incoming&) {
        return Peer::Reply{{Peer::MakeFrame(
            MSGAUTHLOGINRE, Peer::AuthLoginResultBody(110003, 0, std::string(16, '\0'), "abc"))}};
    });
    dlg.RequestAuthLogin("tester", kDigest);
    const LobbyTest::RecordedBox* box = WaitBox(1);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text, "abc");
}

TEST_F(LoginRoad, ARefusedLobbyLoginGivesTheButtonBackAndARetryLogsIn) {
    platform.SetOverride(Peer::Server::kLobby, MSGLSLOGIN, [](const Peer::Incoming&) {
        return Peer::Reply{{Peer::Result(MSGLSLOGIN, 100006)}};
    });
    ClickLogin();
    const LobbyTest::RecordedBox* box = WaitBox(1);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->code, MsgBoxCode::Notice);
    EXPECT_EQ(box->face, 1);
    EXPECT_EQ(box->text, "认证失败，帐号错误");
    ASSERT_NE(theWaitDlg, nullptr);
    EXPECT_FALSE(theWaitDlg->isVisible());
    EXPECT_EQ(dlg.LoginDlg()->State(), CLoginDlg::LoginState::Idle);
    EXPECT_EQ(dlg.LoginFailures(), 1);
    EXPECT_EQ(Received("lobby", MSGREQPLAYERINFO), 0u);

    // The authentication link was given up for the lobby login: the retry opens it again.
    platform.ClearOverrides();
    ClickLogin();
    ASSERT_TRUE(PumpUntil([&] { return OnMainScreen(); }));
    EXPECT_EQ(Received("auth", MSGAUTHLOGIN), 2u);
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST_F(LoginRoad, TheSignUpServersQuestionIsAnsweredAndTheLoginSentAgain) {
    // The platform's thread may still ask after the test: the flag lives with the override.
    auto asked = std::make_shared<std::atomic<bool>>(false);
    platform.SetOverride(Peer::Server::kSignUp, MSGSSLOGIN, [asked](const Peer::Incoming&) {
        if (asked->exchange(true)) return std::optional<Peer::Reply>();
        return std::optional<Peer::Reply>(Peer::Reply{{Peer::MakeFrame(MSGREQNETTYPE, "")}});
    });
    dlg.RequestAuthLogin("tester", kDigest);
    ASSERT_TRUE(PumpUntil([&] { return OnMainScreen(); }));
    ASSERT_TRUE(PumpUntil([&] { return Received("signup", MSGRESNETTYPE) == 1; }));
    ASSERT_TRUE(PumpUntil([&] { return Received("signup", MSGSSLOGIN) == 2; }));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(LoginRoad, ARefusedSignUpLoginIsToldWithoutCounting) {
    platform.SetOverride(Peer::Server::kSignUp, MSGSSLOGIN, [](const Peer::Incoming&) {
        return Peer::Reply{{Peer::Result(MSGSSLOGIN, 100007)}};
    });
    dlg.RequestAuthLogin("tester", kDigest);
    const LobbyTest::RecordedBox* box = WaitBox(1);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->code, MsgBoxCode::Notice);
    EXPECT_EQ(box->face, 1);
    EXPECT_EQ(box->text, "认证失败，密码错误");
    EXPECT_EQ(dlg.LoginFailures(), 0);
}

// A login whose answer does not come: the servers are scripted to misbehave, and the lobby waits
// a short, injected time instead of its 15 seconds.
class LoginWithoutAnswer : public LobbyTest::LobbyDlgTest {
  protected:
    static constexpr int kShortWaitMs = 400;
    void SetUp() override {
        LobbyDlgTest::SetUp();
        ASSERT_TRUE(platform.Start());
        ASSERT_TRUE(platform.WriteHome(home.Path()));
        std::filesystem::create_directories(home.File("mail"));
        home.Write("svr.ini", Peer::SvrIni(platform.GetEndpoints()));
        NetOptions options;
        options.answerTimeoutMs = kShortWaitMs;
        dlg.SetNetOptions(options);
        ASSERT_TRUE(dlg.OnInitDialog());
        dlg.SetMsgBoxTarget(&boxes);
        ASSERT_TRUE(PumpUntil([&] { return dlg.Net()->Registry()->GetAuthClient() != nullptr; }));
    }
    void TearDown() override {
        Testing::SaveScreenIfFailed(dlg.LoginDlg());
        dlg.OnDestroy();
        LobbyDlgTest::TearDown();
    }
    // Types the tester's account and password and presses the login button, as a person does.
    void LogInByHand() {
        CLoginDlg* login = dlg.LoginDlg();
        ASSERT_NE(login, nullptr);
        ASSERT_NO_FATAL_FAILURE(LobbyTest::LogIn(*login, "tester", "123456"));
        // The click started a login: still waited for, or already answered (a reset server's
        // failure can come while the click's events are handled).
        ASSERT_TRUE(login->State() == CLoginDlg::LoginState::LoggingIn || !boxes.boxes.empty() ||
                    !login->isVisible());
    }

    Peer::CLocalPlatform platform;
    TestLobbyDlg dlg;
    MsgBoxRecorder boxes;
};

TEST_F(LoginWithoutAnswer, IsToldAfterTheWaitAndTheLoginWindowWorksAgain) {
    const auto stall = [](const Peer::Incoming&) {
        return std::optional<Peer::Reply>(Peer::Reply{});
    };
    const auto reset = [](const Peer::Incoming&) {
        return std::optional<Peer::Reply>(Peer::Reply{{}, true});
    };
    // An answer that ends inside its token: the lobby cannot read it.
    const auto truncated = [](const Peer::Incoming&) {
        return std::optional<Peer::Reply>(
            Peer::Reply{{Peer::MakeFrame(MSGAUTHLOGINRE, std::string(6, '\0'))}});
    };
    const struct {
        const char* fault;
        Peer::Server server;
        int id;
        Peer::Override script;
    } cases[] = {
        {"a stalled authentication server", Peer::Server::kAuth, MSGAUTHLOGIN, stall},
        {"a reset authentication server", Peer::Server::kAuth, MSGAUTHLOGIN, reset},
        {"a truncated authentication answer", Peer::Server::kAuth, MSGAUTHLOGIN, truncated},
        {"a lobby server that never answers", Peer::Server::kLobby, MSGLSLOGIN, stall},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        platform.SetOverride(c.server, c.id, c.script);
        boxes.boxes.clear();
        ASSERT_NO_FATAL_FAILURE(LogInByHand());
        ASSERT_TRUE(PumpUntil([&] { return !boxes.boxes.empty(); }));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].code, MsgBoxCode::Quit);
        // Counted with every failed login: from the third on, the later text.
        EXPECT_EQ(boxes.boxes[0].text, dlg.LoginFailures() < 3 ? "网络异常，请尝试重新登录"
                                                               : "长时间未响应，稍后请重新登录");
        EXPECT_EQ(dlg.LoginDlg()->State(), CLoginDlg::LoginState::Idle);
        EXPECT_TRUE(dlg.LoginDlg()->Buttons()->IsButtonVisible(CLoginDlg::kLoginBtn));
        EXPECT_FALSE(theWaitDlg != nullptr && theWaitDlg->isVisible());
        platform.ClearOverrides();
        // Nothing of the given-up login comes later: not by its next wait.
        ASSERT_TRUE(dlg.HandlePosted());
        ASSERT_TRUE(Testing::HandleTimersDueWithin(2 * kShortWaitMs));
        EXPECT_EQ(boxes.boxes.size(), 1u);
        EXPECT_TRUE(dlg.LoginDlg()->isVisible()) << "no main screen behind the player's back";
    }
    // The login window is usable again: a server that answers logs the player in.
    boxes.boxes.clear();
    NetOptions patient;
    dlg.SetNetOptions(patient);
    ASSERT_NO_FATAL_FAILURE(LogInByHand());
    ASSERT_TRUE(PumpUntil([&] { return dlg.Self().value.value3 == 52000; }));
    EXPECT_FALSE(dlg.LoginDlg()->isVisible());
    EXPECT_TRUE(boxes.boxes.empty());
}

// A failed login's box is left on the screen while the player tries again: the next failure is
// told in that same box, and the login that succeeds closes it, so that its OK (which quits)
// cannot end the session the player has since opened.
TEST_F(LoginWithoutAnswer, OneFailureBoxStandsAndTheLoginThatSucceedsClosesIt) {
    dlg.SetMsgBoxTarget(nullptr);  // the lobby's own boxes
    CMsgboxPool& pool = dlg.MsgBoxes();
    auto shown = [&] {
        std::vector<CMsgbox*> boxes;
        for (int i = 0; i < pool.Count(); ++i) {
            if (pool.Box(i)->isVisible()) boxes.push_back(pool.Box(i));
        }
        return boxes;
    };
    platform.SetOverride(Peer::Server::kAuth, MSGAUTHLOGIN, [](const Peer::Incoming&) {
        return std::optional<Peer::Reply>(Peer::Reply{});
    });
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        ASSERT_NO_FATAL_FAILURE(LogInByHand());
        ASSERT_TRUE(PumpUntil([&] { return dlg.LoginFailures() == attempt; }));
        ASSERT_EQ(shown().size(), 1u);
        EXPECT_EQ(shown()[0]->Context().code, MsgBoxCode::Quit);
    }
    EXPECT_EQ(shown()[0]->Text(), "长时间未响应，稍后请重新登录");

    platform.ClearOverrides();
    dlg.SetNetOptions(NetOptions{});
    ASSERT_NO_FATAL_FAILURE(LogInByHand());
    ASSERT_TRUE(PumpUntil([&] { return dlg.Self().value.value3 == 52000; }));
    EXPECT_TRUE(shown().empty()) << "the failure's box outlives the login that succeeded";
}

// The authentication server refused the connect at start-up: a sign-up opens the link itself,
// as a login does, and is answered; while the server still refuses, the player is told.
class AuthRefusedAtStart : public LobbyTest::PlatformLobbyTest {
  protected:
    void SetUp() override {
        PlatformLobbyTest::SetUp();
        platform.SetRefusing(Peer::Server::kAuth, true);
        ASSERT_TRUE(dlg.OnInitDialog());
        dlg.SetMsgBoxTarget(&boxes);
        ASSERT_TRUE(WaitBox("请检测网络是否异常！"));
        boxes.boxes.clear();
    }
    void TearDown() override {
        dlg.OnDestroy();
        PlatformLobbyTest::TearDown();
    }
    void SignUp(const char* account) { dlg.RequestRegister(account, "新玩家", kDigest, '1', 2); }

    TestLobbyDlg dlg;
};

TEST_F(AuthRefusedAtStart, ASignUpOpensTheAuthenticationLinkOrIsToldThatItCannot) {
    SignUp("newcomer1");
    ASSERT_TRUE(PumpUntil([&] { return !boxes.boxes.empty(); }));
    EXPECT_EQ(boxes.boxes[0].text, "请检测网络是否异常！");
    EXPECT_EQ(boxes.boxes[0].code, MsgBoxCode::Notice);
    EXPECT_EQ(dlg.LoginFailures(), 0) << "a sign-up is no login";

    platform.SetRefusing(Peer::Server::kAuth, false);
    boxes.boxes.clear();
    SignUp("newcomer2");
    ASSERT_TRUE(WaitBox("帐号注册成功，请尽快完善资料"));
    const auto sent = platform.Journal().WaitFor(Peer::Received("auth", MSGAUTHREGISTER), 0s);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->Field("account"), "newcomer2");
    // The link stays for what follows: a login goes out on it.
    dlg.RequestAuthLogin("tester", kDigest);
    ASSERT_TRUE(PumpUntil([&] { return dlg.Self().userNumber == 10001; }));
}

// A second press of the sign-up while the authentication link is still being opened: the
// sign-up that waits for the link is replaced, as a login is, and only the later one goes.
TEST_F(AuthRefusedAtStart, ASecondSignUpWhileTheLinkOpensReplacesTheFirst) {
    platform.SetRefusing(Peer::Server::kAuth, false);
    SignUp("newcomer3");
    SignUp("newcomer4");  // in the same turn: the link's connect is under way
    ASSERT_TRUE(WaitBox("帐号注册成功，请尽快完善资料"));
    // A login after them on the same link: once it is answered, the platform has had both.
    dlg.RequestAuthLogin("tester", kDigest);
    ASSERT_TRUE(PumpUntil([&] { return dlg.Self().userNumber == 10001; }));
    std::vector<std::string> accounts;
    for (const Peer::JournalEntry& e : platform.Journal().Entries()) {
        if (Peer::Received("auth", MSGAUTHREGISTER)(e)) accounts.push_back(e.Field("account"));
    }
    EXPECT_EQ(accounts, std::vector<std::string>{"newcomer4"});
}

}  // namespace
