// The lucky wheel in the main window, offscreen, with the lobby server's stand-in on loopback:
// its configuration, the buttons through a spin, the pointer's pixels, an unknown prize, the
// spin request guarded against a second press, and a config.lua that reaches for the system.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "lobby/tests/LobbyFixture.h"
#include "net/tests/NetSupport.h"
#include "protocol/CommonBodies.h"
#include "protocol/MsgIds.h"
#include "service/BigWheelDlg.h"
#include "skin/IBtnGroup.h"
#include "skin/tests/Pixels.h"
#include "testing/TcpPeer.h"
#include "testing/WindowSystem.h"
#include "util/CodePage.h"
#include "util/Image.h"

namespace {

using LobbyTest::MsgBoxRecorder;
using LobbyTest::TestLobbyDlg;
using NetTest::MessagesOf;
using NetTest::PumpUntil;

const QColor kWheel(20, 120, 40);
const QColor kPointer(250, 10, 200);

constexpr char kConfig[] =
    "awardnum = 4\n"
    "awardinfo01 = {id = 11, angle = 0, name = \"甲\", dsp = \"恭喜您获得甲\"}\n"
    "awardinfo02 = {id = 12, angle = 45, name = \"乙\", dsp = \"恭喜您获得乙\"}\n"
    "awardinfo03 = {id = 13, angle = 285, name = \"丙\", dsp = \"恭喜您获得丙\"}\n"
    "awardinfo04 = {id = 14, angle = 359, name = \"丁\", dsp = \"恭喜您获得丁\"}\n";

class BigWheelDlgTest : public LobbyTest::LobbyDlgTest {
  protected:
    void SetUp() override {
        LobbyTest::LobbyDlgTest::SetUp();
        const std::string built = std::string(std::getenv("LOBBY_BINARY_DIR")) + "/bigwheel";
        std::filesystem::copy(built, home.File("bigwheel"),
                              std::filesystem::copy_options::recursive);
        // Flat pictures, so that the pointer's pixels can be told from the wheel's.
        LobbyTest::WriteFlat(home.File("bigwheel/bkg.png"), 780, 626, kWheel);
        LobbyTest::WriteFlat(home.File("bigwheel/pointer.png"), 10, 150, kPointer);
        home.Write("bigwheel/config.lua", Utf8ToAnsi(config));
        ASSERT_TRUE(lobby.Listen());
        home.Write("config.ini",
                   "[config]\r\nport=0\r\nclientcnt=0\r\nconnectcnt=20\r\nareaid=3\r\n"
                   "openbigwheel=" +
                       std::to_string(openBigWheel) + "\r\n");
        LobbyTest::WriteOneLobbyServer(home, lobby.Port());
        ASSERT_TRUE(dlg.OnInitDialog());
        dlg.SetMsgBoxTarget(&boxes);
        wheel = dlg.BigWheelDlg();
        ASSERT_NE(wheel, nullptr);
        if (tickByHand) wheel->TickByHand();  // the tests step the ticks
        wheel->SetClock([this] { return nowMs; });
        // A lucky ticket in the bag.
        dlg.SetBagCountSource([](int itemId) -> std::optional<int> { return itemId == 200; });
        wheel->show();
    }
    void ConnectLobby() {
        dlg.ConnectLobbySvr();
        ASSERT_TRUE(PumpUntil([&] {
            auto client = dlg.Net()->Registry()->GetLobbyClient();
            return client && client->IsConnected();
        }));
        // The server's side has it too: what it sends now reaches the lobby.
        ASSERT_TRUE(lobby.WaitForConnections(1));
    }
    int Frames(int type) const {
        int n = 0;
        for (const NetTest::ReceivedFrame& f : MessagesOf(lobby, 0)) n += f.type == type;
        return n;
    }
    // Every frame sent so far has arrived: a player-data request behind them is seen.
    void Flush() {
        const int before = Frames(MSGREQPLAYERINFO);
        dlg.RequestPlayerData(1, 0);
        ASSERT_TRUE(PumpUntil([&] { return Frames(MSGREQPLAYERINFO) > before; }));
    }
    void Click(int id) {
        const QPoint at = wheel->Buttons()->GetButtonRect(id).ToQRect().center();
        Testing::MoveTo(wheel, at);
        Testing::Click(wheel, at);
    }
    // The boxes of the wheel, without the failed start-up link's.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const LobbyTest::RecordedBox& b : boxes.WithoutNetworkNotice())
            texts.push_back(b.text);
        return texts;
    }
    // MSGRESULT for 11130 from the lobby server.
    void Answer(int result, int prize = 0) {
        ResultInfo r{};
        r.requestId = MSGLSBIGWHEEL;
        r.result = result;
        r.value1 = prize;
        lobby.Send(0, NetTest::Frame(MSGRESULT, NetTest::Encode(WriteResultInfo, r)));
    }
    int State(int id) { return wheel->Buttons()->GetButtonState(id); }
    bool Visible(int id) { return wheel->Buttons()->IsButtonVisible(id); }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) wheel->OnSpinTimer();
    }

    std::string config = kConfig;
    Testing::CTcpPeer lobby;
    TestLobbyDlg dlg;
    MsgBoxRecorder boxes;
    CBigWheelDlg* wheel = nullptr;
    int64_t nowMs = 1000;
    int openBigWheel = 1;  // config.ini [config]
    bool tickByHand = true;
};

TEST_F(BigWheelDlgTest, ReadsItsPrizesAndButtonsFromTheProgramFolder) {
    EXPECT_EQ(wheel->size(), QSize(780, 626));
    ASSERT_EQ(wheel->Prizes().size(), 4u);
    EXPECT_EQ(wheel->Prizes().at(13).angle, 285);
    EXPECT_EQ(wheel->Prizes().at(12).dsp, "恭喜您获得乙");
    const Rect start = wheel->Buttons()->GetButtonRect(CBigWheelDlg::kStartBtn);
    EXPECT_EQ(start, (Rect{297, 220, 483, 406}));
    EXPECT_EQ(wheel->Buttons()->GetButtonRect(CBigWheelDlg::kStopBtn), start);
    EXPECT_TRUE(Visible(CBigWheelDlg::kStartBtn));
    EXPECT_FALSE(Visible(CBigWheelDlg::kStopBtn));
    EXPECT_EQ(wheel->Buttons()->GetButtonRect(1001).left, 750);
}

TEST_F(BigWheelDlgTest, ButtonsThroughASpinAndThePrizeText) {
    ASSERT_NO_FATAL_FAILURE(ConnectLobby());
    const int requestsBefore = Frames(MSGREQPLAYERINFO);
    wheel->StartSpin(12);
    EXPECT_FALSE(Visible(CBigWheelDlg::kStartBtn));
    EXPECT_TRUE(Visible(CBigWheelDlg::kStopBtn));
    Ticks(60);
    EXPECT_EQ(State(CBigWheelDlg::kStopBtn), 3);
    Click(CBigWheelDlg::kStopBtn);  // disabled: nothing
    EXPECT_EQ(wheel->Spin().GetState(), CWheelSpin::kAccelerating);
    Ticks(1);
    EXPECT_EQ(wheel->Spin().GetState(), CWheelSpin::kFullSpeed);
    EXPECT_EQ(State(CBigWheelDlg::kStopBtn), 0);
    Click(CBigWheelDlg::kStopBtn);
    EXPECT_EQ(wheel->Spin().GetState(), CWheelSpin::kSlowing);
    EXPECT_FALSE(Visible(CBigWheelDlg::kStopBtn));
    EXPECT_TRUE(Visible(CBigWheelDlg::kStartBtn));
    EXPECT_EQ(State(CBigWheelDlg::kStartBtn), 3);
    Ticks(500);
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(State(CBigWheelDlg::kStartBtn), 3);
    Ticks(1);
    EXPECT_EQ(wheel->Spin().GetState(), CWheelSpin::kIdle);
    EXPECT_EQ(State(CBigWheelDlg::kStartBtn), 0);
    EXPECT_EQ(Texts(), std::vector<std::string>{"恭喜您获得乙"});
    EXPECT_EQ(boxes.boxes.back().code, MsgBoxCode::Notice);
    EXPECT_EQ(boxes.boxes.back().face, 0);
    ASSERT_TRUE(PumpUntil([&] { return Frames(MSGREQPLAYERINFO) > requestsBefore; }));
    NetTest::Bytes body;
    for (const NetTest::ReceivedFrame& f : MessagesOf(lobby, 0))
        if (f.type == MSGREQPLAYERINFO) body = f.body;
    PlayerInfoReq req{};
    MsgStream s = MsgStream::ForReading(body.data(), body.size());
    ReadPlayerInfoReq(s, req);
    EXPECT_EQ(req.mask, 16);
}

TEST_F(BigWheelDlgTest, PointerTurnsAboutItsFoot) {
    auto pixel = [&](QPoint at) {
        wheel->update();
        return Testing::ScreenImage(wheel).pixelColor(at);
    };
    const QPoint up(390, 180), right(520, 313);
    EXPECT_EQ(pixel(up), kPointer);
    EXPECT_EQ(pixel(right), kWheel);
    wheel->Spin().SetAngle(90.0f);
    EXPECT_EQ(pixel(up), kWheel);
    EXPECT_EQ(pixel(right), kPointer);
    // Hidden, the wheel lets its pictures go; shown again, it draws them as before.
    const size_t shown = SkinImageCacheSize();
    wheel->hide();
    EXPECT_EQ(SkinImageCacheSize(), shown - 2);  // the wheel and the pointer
    wheel->show();
    EXPECT_EQ(pixel(right), kPointer);
    EXPECT_EQ(pixel(up), kWheel);
    EXPECT_EQ(SkinImageCacheSize(), shown);
}

TEST_F(BigWheelDlgTest, AnUnknownPrizeStopsWithoutTextAndRefreshesTheData) {
    ASSERT_NO_FATAL_FAILURE(ConnectLobby());
    const int requestsBefore = Frames(MSGREQPLAYERINFO);
    wheel->StartSpin(99);
    Ticks(61);
    EXPECT_EQ(State(CBigWheelDlg::kStopBtn), 0);
    wheel->Spin().SetAngle(10.0f);
    Click(CBigWheelDlg::kStopBtn);
    EXPECT_EQ(wheel->Spin().Angle(), 10.0f);
    Ticks(501);
    EXPECT_EQ(wheel->Spin().GetState(), CWheelSpin::kIdle);
    EXPECT_EQ(State(CBigWheelDlg::kStartBtn), 0);
    EXPECT_TRUE(Texts().empty());
    EXPECT_TRUE(PumpUntil([&] { return Frames(MSGREQPLAYERINFO) > requestsBefore; }));
}

TEST_F(BigWheelDlgTest, StartSendsOneRequestUntilAnAnswer) {
    ASSERT_NO_FATAL_FAILURE(ConnectLobby());
    Click(CBigWheelDlg::kStartBtn);
    Click(CBigWheelDlg::kStartBtn);
    EXPECT_EQ(State(CBigWheelDlg::kStartBtn), 3);
    ASSERT_NO_FATAL_FAILURE(Flush());
    EXPECT_EQ(Frames(MSGLSBIGWHEEL), 1);
    // The server refuses: its text, and start again.
    Answer(111080);
    ASSERT_TRUE(PumpUntil([&] { return !Texts().empty(); }));
    EXPECT_EQ(Texts(), std::vector<std::string>{"很抱歉，您银行金币不足"});
    EXPECT_EQ(State(CBigWheelDlg::kStartBtn), 0);
    Click(CBigWheelDlg::kStartBtn);
    // No answer: after ten seconds start may be pressed again.
    nowMs += CBigWheelDlg::kAnswerWaitMs - 1;
    Ticks(1);
    EXPECT_EQ(State(CBigWheelDlg::kStartBtn), 3);
    nowMs += 1;
    Ticks(1);
    EXPECT_EQ(State(CBigWheelDlg::kStartBtn), 0);
    Click(CBigWheelDlg::kStartBtn);
    ASSERT_NO_FATAL_FAILURE(Flush());
    EXPECT_EQ(Frames(MSGLSBIGWHEEL), 3);
    // The server's grant ends the wait and turns the wheel.
    Answer(0, 11);
    ASSERT_TRUE(PumpUntil([&] { return !wheel->AwaitingAnswer(); }));
    EXPECT_EQ(wheel->Spin().GetState(), CWheelSpin::kAccelerating);
    EXPECT_FALSE(Visible(CBigWheelDlg::kStartBtn));
}

TEST_F(BigWheelDlgTest, WithoutATicketNothingIsSent) {
    ASSERT_NO_FATAL_FAILURE(ConnectLobby());
    dlg.SetBagCountSource([](int itemId) -> std::optional<int> { return itemId == 200 ? 0 : 5; });
    Click(CBigWheelDlg::kStartBtn);
    EXPECT_EQ(Texts(), std::vector<std::string>{"很抱歉，您的幸运券不足"});
    EXPECT_EQ(boxes.boxes.back().buttons, MsgBoxButtons::BuyCancel);
    EXPECT_NE(State(CBigWheelDlg::kStartBtn), 3);  // nothing to wait for
    ASSERT_NO_FATAL_FAILURE(Flush());
    EXPECT_EQ(Frames(MSGLSBIGWHEEL), 0);
}

TEST_F(BigWheelDlgTest, TheMainWindowShowsItCentred) {
    wheel->hide();
    dlg.setGeometry(100, 50, 1000, 700);
    dlg.show();
    EXPECT_TRUE(dlg.ShowBigWheelDlg());
    EXPECT_TRUE(wheel->isVisible());
    // Give or take the rounding of odd sizes.
    EXPECT_LE((wheel->geometry().center() - dlg.geometry().center()).manhattanLength(), 2);
}

class OwnTimerWheelTest : public BigWheelDlgTest {
  protected:
    OwnTimerWheelTest() { tickByHand = false; }
    bool Ticking() { return wheel->SpinTimer().isActive(); }
};

// The wheel's own timer runs while a request waits for its answer or the pointer turns, and is
// still otherwise: an idle wheel does not wake the program.
TEST_F(OwnTimerWheelTest, ItsTimerRunsOnlyWhileThereIsWork) {
    EXPECT_FALSE(Ticking());
    ASSERT_NO_FATAL_FAILURE(ConnectLobby());
    EXPECT_FALSE(Ticking());
    Click(CBigWheelDlg::kStartBtn);
    ASSERT_TRUE(wheel->AwaitingAnswer());
    EXPECT_TRUE(Ticking());
    Answer(111080);
    ASSERT_TRUE(PumpUntil([&] { return !wheel->AwaitingAnswer(); }));
    EXPECT_FALSE(Ticking());
    // No answer: the timer's own tick ends the wait, and then it stops.
    Click(CBigWheelDlg::kStartBtn);
    EXPECT_TRUE(Ticking());
    nowMs += CBigWheelDlg::kAnswerWaitMs;
    ASSERT_TRUE(PumpUntil([&] { return State(CBigWheelDlg::kStartBtn) == 0; }));
    EXPECT_FALSE(wheel->AwaitingAnswer());
    EXPECT_FALSE(Ticking());
    // A granted spin: the timer brings the wheel up to speed, and stops once it is at rest.
    wheel->StartSpin(12);
    EXPECT_TRUE(Ticking());
    ASSERT_TRUE(PumpUntil([&] { return wheel->Spin().GetState() == CWheelSpin::kFullSpeed; }));
    Click(CBigWheelDlg::kStopBtn);
    EXPECT_TRUE(Ticking());
    for (int i = 0; i < 1000 && wheel->Spin().GetState() != CWheelSpin::kIdle; ++i) Ticks(1);
    ASSERT_EQ(wheel->Spin().GetState(), CWheelSpin::kIdle);
    EXPECT_FALSE(Ticking());
    EXPECT_EQ(State(CBigWheelDlg::kStartBtn), 0);
    EXPECT_EQ(Texts().back(), "恭喜您获得乙");
}

class ClosedWheelTest : public BigWheelDlgTest {
  protected:
    ClosedWheelTest() { openBigWheel = 0; }
};

TEST_F(ClosedWheelTest, TheMainWindowDoesNotShowIt) {
    wheel->hide();
    EXPECT_FALSE(dlg.ShowBigWheelDlg());
    EXPECT_FALSE(wheel->isVisible());
}

TEST(WheelPrizesTest, WhatAFileGives) {
    LobbyTest::ProgramDir home;
    const struct {
        const char* name;
        const char* text;
        size_t prizes;
    } cases[] = {
        {"system call", "os.execute('touch escaped')\nawardnum = 1\nawardinfo01 = {id = 1}\n", 0},
        {"no count", "awardinfo01 = {id = 1, angle = 3}\n", 0},
        {"count 0", "awardnum = 0\nawardinfo01 = {id = 1}\n", 0},
        {"syntax error", "awardnum = = 1\n", 0},
        // Read up to the cap, at once; the missing entries are all prize 0.
        {"count near INT_MAX", "awardnum = 2147483647\nawardinfo01 = {id = 1}\n", 2},
        {"same id twice",
         "awardnum = 2\nawardinfo01 = {id = 4, angle = 1}\n"
         "awardinfo02 = {id = 4, angle = 2}\n",
         1},
    };
    for (const auto& c : cases) {
        home.Write("config.lua", c.text);
        const std::map<int, WheelPrize> prizes = ReadWheelPrizes(home.File("config.lua"));
        EXPECT_EQ(prizes.size(), c.prizes) << c.name;
    }
    EXPECT_FALSE(std::filesystem::exists("escaped"));
    EXPECT_EQ(ReadWheelPrizes(home.File("config.lua")).at(4).angle, 2);
    EXPECT_TRUE(ReadWheelPrizes(home.File("missing.lua")).empty());
}

// The wheel as the default skin draws it: a sector for each prize of its config.lua with the
// prize's name, neighbours told apart, and the pointer standing out beyond the start button.
TEST(BigWheelDefaultSkin, TheWheelShowsItsPrizesAndThePointerBesideTheButton) {
    const char* binary = std::getenv("LOBBY_BINARY_DIR");
    ASSERT_NE(binary, nullptr);
    const std::string folder = std::string(binary) + "/bigwheel/";
    CBigWheelDlg wheel;
    wheel.BuildControls(folder);
    wheel.TickByHand();
    ASSERT_EQ(wheel.Prizes().size(), 8u);
    wheel.move(20, 20);
    wheel.show();
    const QImage shot = Testing::ScreenImage(&wheel);
    const QPointF pivot(CBigWheelDlg::kPivot);
    const auto at = [&](double angle, double radius) {
        const double a = angle * 3.14159265358979 / 180.0;
        return (pivot + QPointF(radius * std::sin(a), -radius * std::cos(a))).toPoint();
    };
    const QRect start = wheel.Buttons()->GetButtonRect(CBigWheelDlg::kStartBtn).ToQRect();
    const double hub = start.width() / 2.0;
    std::vector<int> angles;
    for (const auto& [id, prize] : wheel.Prizes()) angles.push_back(prize.angle);
    std::sort(angles.begin(), angles.end());
    for (size_t i = 0; i < angles.size(); ++i) {
        SCOPED_TRACE(angles[i]);
        // Between the button and the names, off the pointer, the sector's own colour; the next
        // sector has another.
        const QColor face = shot.pixelColor(at(angles[i] + 10, hub + 20));
        const QColor next = shot.pixelColor(at(angles[(i + 1) % angles.size()] + 10, hub + 20));
        EXPECT_GT(std::abs(face.red() - next.red()) + std::abs(face.green() - next.green()) +
                      std::abs(face.blue() - next.blue()),
                  30);
        // The prize's name: text on the sector, towards the rim.
        const QPoint name = at(angles[i], 268 * 0.78);
        const QRect around(name - QPoint(14, 14), QSize(28, 28));
        EXPECT_GT(around.width() * around.height() - SkinTest::CountNear(shot, around, face, 24),
                  25);
    }
    // The pointer rests upright: it shows above the start button, where the wheel alone would
    // show the first sector's face.
    ASSERT_NEAR(wheel.Spin().Angle(), 0.0f, 0.01f);
    const QColor beyond = shot.pixelColor(at(0, hub + 20));
    const QColor besideIt = shot.pixelColor(at(10, hub + 20));
    EXPECT_GT(std::abs(beyond.red() - besideIt.red()) +
                  std::abs(beyond.green() - besideIt.green()) +
                  std::abs(beyond.blue() - besideIt.blue()),
              60);
    Testing::SaveScreenIfFailed(&wheel);
}

}  // namespace
