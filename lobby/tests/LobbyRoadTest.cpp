// The player's road end to end: the local platform as a process of its own, the lobby through
// the entry its main calls, typed into and clicked offscreen through the window system, as the
// player's input arrives, each step checked in the platform's journal, in the windows and on
// the screen.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "lobby/GameDlgView.h"
#include "lobby/LobbyDlg.h"
#include "lobby/tests/RoadFixture.h"
#include "room/BtnDlg.h"
#include "room/ClassShowWnd.h"
#include "room/GameChatDlg.h"
#include "room/GameDlg.h"
#include "room/InputDlg.h"
#include "room/RoomSetDlg.h"
#include "room/RoomWnd.h"
#include "room/RoomWnd2D.h"
#include "room/RoomWndEx.h"
#include "room/TableWnd.h"
#include "skin/RichEditCtrlEx.h"
#include "testing/TempDir.h"
#include "testing/WindowSystem.h"
#include "testing/peer/Journal.h"

namespace {

using RoadTest::Centre;
using RoadTest::LobbyRoad;
using RoadTest::RunLobby;
using RoadTest::TypeAndLogIn;
using RoadTest::WaitFor;

constexpr int kRoom = 1001;

// The calls the test game module recorded so far.
std::vector<std::string> ModuleCalls() {
    using CallsFn = const std::vector<std::string>* (*)();
    void* module = GetGameModule("testgame");
    if (module == nullptr) return {};
    return *reinterpret_cast<CallsFn>(dlsym(module, "TestGameCalls"))();
}
bool ModuleHeard(const std::string& prefix) {
    const auto calls = ModuleCalls();
    return std::any_of(calls.begin(), calls.end(),
                       [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
}

TEST_F(LobbyRoad, LogInEnterSitGetReadyAndLeave) {
    InOwnProcess([&] {
        ASSERT_TRUE(platform.Start(home.Path()));
        RunLobby([&](CLobbyDlg& dlg) {
            // The six files, in the order the start-up asks for them.
            std::vector<std::string> served;
            for (const Peer::JournalEntry& e : platform.Entries()) {
                if (e.server == "config" && e.name == "GET" && e.Field("status") == "200") {
                    served.push_back(e.Field("path"));
                }
            }
            EXPECT_EQ(served, (std::vector<std::string>{"/config.ini", "/svr.ini", "/gamelist.lua",
                                                        "/Update//versioncombine.zip", "/shop.lua",
                                                        "/task.lua"}));
            boxes.forward = &dlg.MsgBoxes();
            dlg.SetMsgBoxTarget(&boxes);

            // Login: the three servers in turn, the whole record asked for, the player shown.
            TypeAndLogIn(dlg, "tester", "123456");
            const long auth = platform.Heard("auth", 10001);
            ASSERT_GE(auth, 0);
            EXPECT_EQ(platform.Entry(auth).Field("digest"), "ok");
            const long lobby = platform.Heard("lobby", 11001, auth);
            ASSERT_GE(lobby, 0);
            const long record = platform.Heard("lobby", 20, lobby);
            ASSERT_GE(record, 0);
            EXPECT_EQ(platform.Entry(record).Field("mask"), std::to_string(0x1043B));
            ASSERT_GE(platform.Heard("signup", 12001, lobby), 0);
            ASSERT_TRUE(WaitFor([&] { return dlg.Text(CLobbyDlg::kGoldText).text == "52000"; }));
            EXPECT_EQ(dlg.Text(CLobbyDlg::kNicknameText).text, "测试玩家");
            EXPECT_FALSE(dlg.LoginDlg()->isVisible());

            // The class box, then the room box.
            CRoomWnd* page = dlg.RoomWnd();
            ASSERT_NE(page, nullptr);
            ASSERT_TRUE(WaitFor([&] { return !page->ClassPage()->Boxes().empty(); }));
            ASSERT_NO_FATAL_FAILURE(LobbyTest::EnterRoom(dlg, kRoom));
            const long enter = platform.Heard("game", 13010, record);
            ASSERT_GE(enter, 0);
            const long players = platform.Heard(
                [](const Peer::JournalEntry& e) {
                    return e.server == "game" && e.id == 13020 && e.Field("msgid") == "13060";
                },
                enter);
            ASSERT_GE(players, 0);
            ASSERT_GE(platform.Heard(
                          [](const Peer::JournalEntry& e) {
                              return e.server == "game" && e.id == 13020 &&
                                     e.Field("msgid") == "13050";
                          },
                          players),
                      0);
            ASSERT_GE(platform.Heard("game", 13100, enter), 0);
            ASSERT_TRUE(WaitFor([&] { return page->CurrentPage() == CRoomWnd::kTablePage; }));
            CRoomWnd2D* field = dlg.TableView()->Field();
            ASSERT_NE(field, nullptr);
            ASSERT_TRUE(WaitFor([&] {
                const auto& tables = field->Field().Tables();
                return field->Field().TablesLoaded() && !tables.empty() &&
                       tables[0].seats[0].occupied && tables[0].seats[1].occupied;
            }));
            // The bots drawn: their chairs no longer look like the free one beside them.
            const RoomSeat& bot = field->Field().Tables()[0].seats[0];
            const RoomSeat& free = field->Field().Tables()[0].seats[2];
            EXPECT_EQ(bot.nickname, "机器人甲");
            EXPECT_FALSE(free.occupied);
            ASSERT_FALSE(free.chairRect.ToQRect().isEmpty());
            const QImage drawn = Testing::ScreenImage(field);
            EXPECT_NE(drawn.copy(bot.chairRect.ToQRect()), drawn.copy(free.chairRect.ToQRect()));

            // The free chair: the seat change, the game window and the module told.
            LobbyTest::ClickChair(*field, 0, 2);
            const long seat = platform.Heard("game", 13080, enter);
            ASSERT_GE(seat, 0) << (boxes.boxes.empty() ? "" : boxes.boxes.back().text);
            ASSERT_TRUE(WaitFor([&] { return dlg.Rooms().GetGameDlg(kRoom) != nullptr; }));
            CGameDlg& game = static_cast<CGameDlgView*>(dlg.Rooms().GetGameDlg(kRoom))->Dlg();
            ASSERT_TRUE(WaitFor([&] { return game.isVisible(); }));
            const std::string room1001 = std::to_string(kRoom) + " ";
            for (const std::string call :
                 {"Init ", "SetRect ", "EnterTable 0 2 ", "PlayerJoinGame 1:10001 "}) {
                EXPECT_TRUE(WaitFor([&] { return ModuleHeard(room1001 + call); })) << call;
            }

            // "准备": the ready message; the table starts and the module gets the start command
            // ("chat ..." in GBK).
            auto* ready = game.findChild<QPushButton*>("testgame.ready");
            ASSERT_NE(ready, nullptr);
            EXPECT_EQ(ready->text(), "准备");
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&game));
            Testing::Click(ready);
            ASSERT_GE(platform.Heard("game", 13090, seat), 0);
            EXPECT_TRUE(WaitFor([&] { return ModuleHeard(room1001 + "OnGameMsg "); }));
            const auto calls = ModuleCalls();
            EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [](const std::string& c) {
                return c.find("OnGameMsg") != std::string::npos &&
                       c.find(" chat ") != std::string::npos;
            }));
            // The module reads the command's GBK: its line reaches the pane as the world wrote it.
            ASSERT_NE(game.ChatPane(), nullptr);
            EXPECT_TRUE(WaitFor([&] {
                return game.ChatPane()->ChatView()->toPlainText().contains("游戏开始");
            })) << game.ChatPane()->ChatView()->toPlainText().toStdString();

            // A chat line: the strip's chat button opens the input line; typed there, sent as
            // 60, echoed back into the pane.
            ASSERT_NE(game.Strip(), nullptr);
            Testing::Click(game.Strip(),
                           Centre(game.Strip()->Buttons()->GetButtonRect(CBtnDlg::kSay)));
            ASSERT_NE(game.InputLine(), nullptr);
            ASSERT_TRUE(WaitFor([&] { return game.InputLine()->isVisible(); }));
            RoadTest::TypeInto(game.InputLine()->Edit(), "hello table");
            Testing::Key(game.InputLine()->Edit(), Qt::Key_Return);
            const long chat = platform.Heard("game", 60, seat);
            ASSERT_GE(chat, 0);
            EXPECT_EQ(platform.Entry(chat).Field("text"), "hello table");
            EXPECT_EQ(platform.Entry(chat).Field("sender"), "测试玩家");
            ASSERT_NE(game.ChatPane(), nullptr);
            EXPECT_TRUE(WaitFor([&] {
                return game.ChatPane()->ChatView()->toPlainText().contains("hello table");
            }));

            // Leaving by the table view's back button, while playing: its question answered
            // with OK; the room's link closes and the window goes.
            CTableWnd* tables = dlg.TableView();
            Testing::Click(tables,
                           Centre(tables->Buttons()->GetButtonRect(CTableWnd::kBackButton)));
            ASSERT_TRUE(WaitFor([&] { return !boxes.boxes.empty(); }));
            EXPECT_EQ(boxes.boxes.back().code, MsgBoxCode::LeaveTable);
            ASSERT_NO_FATAL_FAILURE(RoadTest::AnswerBox(dlg, boxes.boxes.back().text));
            EXPECT_GE(platform.Heard(
                          [&](const Peer::JournalEntry& e) {
                              return e.server == "game" && e.conn == platform.Entry(enter).conn &&
                                     e.name == "CLOSED";
                          },
                          enter),
                      0);
            EXPECT_TRUE(WaitFor([&] { return dlg.Rooms().GetGameDlg(kRoom) == nullptr; }));
            ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.boxes.front().text;
            EXPECT_EQ(boxes.boxes[0].code, MsgBoxCode::LeaveTable);
        });
        EXPECT_TRUE(systemBoxes.empty());
    });
}

// The player's room settings as the table view opens them: its settings button pressed, the
// dialog shown and drawn.
CRoomSetDlg* OpenRoomSettings(CLobbyDlg& dlg) {
    CTableWnd* tables = dlg.TableView();
    if (tables == nullptr || tables->SetDlg() == nullptr) return nullptr;
    Testing::Click(tables, Centre(tables->Buttons()->GetButtonRect(CTableWnd::kSetButton)));
    CRoomSetDlg* set = tables->SetDlg();
    if (!WaitFor([&] { return set->isVisible(); }) || !QTest::qWaitForWindowExposed(set)) {
        return nullptr;
    }
    return set;
}

// What the screen shows of the gold limit's check and edit, the main window active (no caret)
// and the edit's text not selected (the focus coming back selects it).
QImage GoldLimitShown(CLobbyDlg& dlg, CRoomSetDlg& set) {
    set.GoldEdit()->deselect();
    QApplication::setActiveWindow(&dlg);
    WaitFor([&] { return !set.isActiveWindow(); });
    const QImage shot = Testing::ScreenImage(&set);
    const QRect check = set.CheckGroup()->GetItemRect(CRoomSetDlg::kGoldLimit).ToQRect();
    const QRect edit = set.GoldEdit()->geometry();
    QImage both(check.width() + edit.width(), std::max(check.height(), edit.height()),
                QImage::Format_ARGB32);
    both.fill(Qt::black);
    QPainter painter(&both);
    painter.drawImage(0, 0, shot.copy(check));
    painter.drawImage(check.width(), 0, shot.copy(edit));
    return both;
}

bool SetsGold(const Peer::JournalEntry& e, const char* gold) {
    return e.server == "game" && e.id == 13100 && e.Field("value3") == gold;
}

TEST_F(LobbyRoad, TheRoomsGoldLimitReachesTheGameServerAndShowsAfterARestart) {
    const std::string shown = home.File("gold-limit.png");
    // Logs in, enters the room and waits for its tables; entered: the preferences sent on
    // entering, whose gold limit is gold.
    auto enterTheRoom = [&](CLobbyDlg& dlg, const char* gold, long* entered) {
        boxes.forward = &dlg.MsgBoxes();
        dlg.SetMsgBoxTarget(&boxes);
        TypeAndLogIn(dlg, "tester", "123456");
        ASSERT_GE(platform.Heard("lobby", 11001), 0);
        ASSERT_TRUE(WaitFor([&] { return !dlg.RoomWnd()->ClassPage()->Boxes().empty(); }));
        ASSERT_NO_FATAL_FAILURE(LobbyTest::EnterRoom(dlg, kRoom));
        *entered = platform.Heard(Peer::Received("game", 13100));
        ASSERT_GE(*entered, 0);
        EXPECT_EQ(platform.Entry(*entered).Field("value3"), gold);
        ASSERT_TRUE(WaitFor([&] { return dlg.RoomWnd()->CurrentPage() == CRoomWnd::kTablePage; }));
    };
    InOwnProcess([&] {
        ASSERT_TRUE(platform.Start(home.Path()));
        RunLobby([&](CLobbyDlg& dlg) {
            long entered = -1;
            ASSERT_NO_FATAL_FAILURE(enterTheRoom(dlg, "0", &entered));

            // 设置, 金币限制 on with 1000, 确定.
            CRoomSetDlg* set = OpenRoomSettings(dlg);
            ASSERT_NE(set, nullptr);
            Testing::Click(set, Centre(set->CheckGroup()->GetItemRect(CRoomSetDlg::kGoldLimit)));
            ASSERT_TRUE(set->GoldEdit()->isEnabled());
            RoadTest::TypeInto(set->GoldEdit(), "1000");
            Testing::Click(set, Centre(set->Buttons()->GetButtonRect(CRoomSetDlg::kOk)));
            EXPECT_TRUE(WaitFor([&] { return !set->isVisible(); }));
            const long sent = platform.Heard(
                [](const Peer::JournalEntry& e) { return SetsGold(e, "1000"); }, entered + 1);
            ASSERT_GE(sent, 0) << "the gold limit did not reach the game server";
            EXPECT_EQ(std::stoi(platform.Entry(sent).Field("value1")) & 0x10, 0x10);
            // What the player sees when he opens the settings again.
            set = OpenRoomSettings(dlg);
            ASSERT_NE(set, nullptr);
            ASSERT_TRUE(GoldLimitShown(dlg, *set).save(QString::fromStdString(shown)));
        });
    });
    InOwnProcess([&] {
        ASSERT_TRUE(platform.Start(home.Path()));
        RunLobby([&](CLobbyDlg& dlg) {
            // Entering sends the kept preferences, the limit among them.
            long entered = -1;
            ASSERT_NO_FATAL_FAILURE(enterTheRoom(dlg, "1000", &entered));
            CRoomSetDlg* set = OpenRoomSettings(dlg);
            ASSERT_NE(set, nullptr);
            const QImage before(QString::fromStdString(shown));
            ASSERT_FALSE(before.isNull());
            EXPECT_EQ(GoldLimitShown(dlg, *set), before.convertToFormat(QImage::Format_ARGB32))
                << "the settings do not show the gold limit as the player set it";
        });
    });
}

TEST_F(LobbyRoad, QtsOwnBoxesSpeakChineseInTheLobby) {
    InOwnProcess([&] {
        ASSERT_TRUE(platform.Start(home.Path()));
        RunLobby([&](CLobbyDlg&) {
            QMessageBox box(QMessageBox::NoIcon, QString(), QStringLiteral("文字"),
                            QMessageBox::Ok | QMessageBox::Cancel);
            box.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
            EXPECT_TRUE(box.button(QMessageBox::Ok)->text().startsWith(QStringLiteral("确定")))
                << box.button(QMessageBox::Ok)->text().toStdString();
            EXPECT_TRUE(box.button(QMessageBox::Cancel)->text().startsWith(QStringLiteral("取消")))
                << box.button(QMessageBox::Cancel)->text().toStdString();
        });
    });
}

TEST_F(LobbyRoad, AWrongPasswordIsToldAndTheLoginWindowStays) {
    InOwnProcess([&] {
        ASSERT_TRUE(platform.Start(home.Path()));
        RunLobby([&](CLobbyDlg& dlg) {
            boxes.forward = &dlg.MsgBoxes();
            dlg.SetMsgBoxTarget(&boxes);
            TypeAndLogIn(dlg, "tester", "654321");
            const long auth = platform.Heard("auth", 10001);
            ASSERT_GE(auth, 0);
            EXPECT_EQ(platform.Entry(auth).Field("digest"), "bad");
            ASSERT_TRUE(WaitFor([&] { return !boxes.boxes.empty(); }));
            EXPECT_EQ(boxes.boxes[0].text, "您输入的密码有误，请重新输入");
            EXPECT_TRUE(dlg.LoginDlg()->isVisible());
            // The box shows over the login window, and OK dismisses it.
            CMsgbox* box = RoadTest::ShownBox(dlg, boxes.boxes[0].text);
            ASSERT_NE(box, nullptr);
            const QPoint off =
                box->frameGeometry().center() - dlg.LoginDlg()->frameGeometry().center();
            EXPECT_LE(off.manhattanLength(), 2) << off.x() << "," << off.y();
            ASSERT_NO_FATAL_FAILURE(RoadTest::AnswerBox(dlg, boxes.boxes[0].text));
            EXPECT_EQ(platform.IndexOf(Peer::Received("lobby", 11001)), -1);
        });
    });
}

TEST_F(LobbyRoad, AGameMissingFromTheCatalogueCannotBeEntered) {
    // The world without the test game's module.
    const std::string source = std::getenv("LOBBY_SOURCE_DIR");
    std::string world = testdir::ReadFile(source + "/testing/peer/world.json");
    const size_t module = world.find("{\"key\": \"testgame\"");
    ASSERT_NE(module, std::string::npos);
    const size_t comma = world.rfind(',', module);
    world.erase(comma, world.find('}', module) + 1 - comma);
    // In the platform's folder: the road's own process ends without destructors.
    const std::string file = platform.File("world.json");
    {
        std::ofstream out(file, std::ios::binary);
        out << world;
    }
    InOwnProcess([&] {
        ASSERT_TRUE(platform.Start(home.Path(), file));
        RunLobby([&](CLobbyDlg& dlg) {
            dlg.SetMsgBoxTarget(&boxes);
            TypeAndLogIn(dlg, "tester", "123456");
            ASSERT_TRUE(WaitFor([&] { return dlg.Text(CLobbyDlg::kGoldText).text == "52000"; }));
            CRoomWnd* page = dlg.RoomWnd();
            ASSERT_TRUE(WaitFor([&] { return !page->ClassPage()->Boxes().empty(); }));
            ASSERT_NO_FATAL_FAILURE(LobbyTest::EnterRoom(dlg, kRoom));
            ASSERT_TRUE(WaitFor([&] { return !boxes.boxes.empty(); }));
            EXPECT_EQ(boxes.boxes[0].text, "无法连接更新服务器");
            EXPECT_EQ(platform.IndexOf(Peer::Received("game", 13010)), -1);
        });
    });
}

}  // namespace
