// What the settings and game-dialog tests share: the main window started offscreen in a program
// directory of its own with a recording message box and a logged-in account, game windows of
// the test game module built as the main window builds them, and readers of the settings file.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "account/SetWnd.h"
#include "account/tests/WindowInput.h"
#include "lobby/tests/LobbyFixture.h"
#include "net/LobbyNet.h"
#include "net/Pool.h"
#include "net/tests/NetSupport.h"
#include "protocol/MsgIds.h"
#include "room/GameDlg.h"
#include "room/GameDlgOwner.h"
#include "testing/TcpPeer.h"
#include "util/SkinIni.h"

namespace SettingsTest {

inline std::string BinaryDir() { return qEnvironmentVariable("LOBBY_BINARY_DIR").toStdString(); }
// The generated skin folder of the test game.
inline std::string TestGameSkin() { return BinaryDir() + "/games/testgame/dlg/"; }

class SettingsFixture : public LobbyTest::LobbyDlgTest {
  protected:
    static constexpr char kAccount[] = "tester";

    void SetUp() override {
        LobbyTest::LobbyDlgTest::SetUp();
        BeforeInit();
        dlg.SetMsgBoxTarget(&boxes);
        ASSERT_TRUE(dlg.OnInitDialog());
        dlg.Self().account = kAccount;
        // The main screen, as after the login.
        dlg.setGeometry(0, 0, 1023, 737);
        page = dlg.SetWnd();
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override {
        games.clear();
        LobbyTest::LobbyDlgTest::TearDown();
    }
    // What a test writes before the main window starts (its configuration).
    virtual void BeforeInit() {}

    std::string UserFile() const { return home.File("UserSet/tester.ini"); }
    std::string Stored(const std::string& key) const {
        return IniReadString("set", key, UserFile());
    }
    // A room of the test game in the main window's store, and its game window built and loaded
    // as the main window's game-window factory does it (hidden), from the build's test game.
    CGameDlg* OpenGame(int roomId) {
        const std::string module = home.File("games/testgame/testgame.so");
        std::filesystem::create_directories(home.File("games/testgame"));
        std::filesystem::copy_file(TESTGAME_PATH, module,
                                   std::filesystem::copy_options::overwrite_existing);
        RoomInfo room = dlg.GetRoomInfo(roomId);
        room.roomid = roomId;
        room.roomtype = 2;
        room.gamekey = "testgame";
        room.roomname = "房间" + std::to_string(roomId);
        if (!dlg.UpdateRoomInfo(roomId, room)) dlg.AddRoomInfo(roomId, room);
        games.push_back(std::make_unique<CGameDlg>(dlg.GameDlgOwner()));
        CGameDlg* game = games.back().get();
        game->BuildControls(TestGameSkin(), roomId);
        game->LoadGame(dlg.GetRoomInfo(roomId));
        return game;
    }
    static QSize ImageSize(const std::string& file) {
        return QImage(QString::fromStdString(TestGameSkin() + file)).size();
    }
    // A press and release in the middle of a button or a check, through the window system.
    static void ClickAt(QWidget* wnd, QPoint at) { AccountTest::ClickAt(wnd, at); }
    static void ClickButton(QWidget* wnd, IBtnGroup* buttons, int id) {
        AccountTest::ClickButton(wnd, buttons, id);
    }
    static void ClickCheck(QWidget* wnd, ICheckGroup* checks, int id) {
        AccountTest::ClickCheck(wnd, checks, id);
    }

    LobbyTest::TestLobbyDlg dlg;
    LobbyTest::MsgBoxRecorder boxes;
    CSetWnd* page = nullptr;
    std::vector<std::unique_ptr<CGameDlg>> games;
};

// The same with the player logged in and his lobby link and two game rooms' links up, each to
// a peer on loopback.
class LinkedSettingsFixture : public SettingsFixture {
  protected:
    static constexpr int kAreaId = 3;
    static constexpr int kUser = 1001;
    static constexpr int kRooms[2] = {7, 8};

    void BeforeInit() override {
        for (Testing::CTcpPeer* peer : {&auth, &lobby, &rooms[0], &rooms[1]}) {
            ASSERT_TRUE(peer->Listen());
        }
        home.Write("config.ini",
                   "[config]\r\nport=0\r\nclientcnt=0\r\nconnectcnt=20\r\nareaid=3\r\n");
        LobbyTest::WriteOneLobbyServer(home, lobby.Port(), auth.Port());
    }
    void SetUp() override {
        SettingsFixture::SetUp();
        SelfPlayerInfo& self = dlg.Self();
        self.areaId = kAreaId;
        self.userNumber = kUser;
        CPool& registry = *dlg.Net()->Registry();
        dlg.ConnectLobbySvr();
        for (size_t i = 0; i < 2; ++i) {
            RoomInfo room;
            room.roomid = kRooms[i];
            room.roomtype = 2;
            room.gamekey = "testgame";
            room.roomsvrip = "127.0.0.1";
            room.roomsvrport = rooms[i].Port();
            ASSERT_TRUE(dlg.AddRoomInfo(kRooms[i], room));
            dlg.ConnectGameSvr(kRooms[i]);
        }
        ASSERT_TRUE(NetTest::PumpUntil([&] {
            auto l = registry.GetLobbyClient();
            std::vector<std::shared_ptr<CGameClient>> g;
            registry.GetGameClients(g);
            size_t up = 0;
            for (auto& c : g) up += c->IsConnected() ? 1 : 0;
            return l && l->IsConnected() && up == 2;
        }));
        ASSERT_TRUE(lobby.WaitForConnections(1));
        for (Testing::CTcpPeer& room : rooms) ASSERT_TRUE(room.WaitForConnections(1));
    }
    void TearDown() override {
        games.clear();
        dlg.OnDestroy();
        SettingsFixture::TearDown();
    }
    // The messages of one id a peer's first connection (the lobby server's or a room's)
    // received, once it has a request sent behind all before: what the window left for later
    // is done, then the request goes.
    std::vector<NetTest::ReceivedFrame> Received(const Testing::CTcpPeer& peer, int id) {
        EXPECT_TRUE(dlg.HandlePosted());
        const bool toLobby = &peer == &lobby;
        const int marker = toLobby ? MSGLSGIFTBAG : MSGGSGETDATA;
        const size_t markers = Count(peer, marker);
        if (toLobby) {
            dlg.RequestGiftBag();
        } else {
            dlg.RequestGetDate(kRooms[&peer == &rooms[0] ? 0 : 1], 13050);
        }
        EXPECT_TRUE(NetTest::PumpUntil([&] { return Count(peer, marker) > markers; }));
        std::vector<NetTest::ReceivedFrame> out;
        for (NetTest::ReceivedFrame& frame : NetTest::MessagesOf(peer, 0)) {
            if (frame.type == id) out.push_back(std::move(frame));
        }
        return out;
    }
    static size_t Count(const Testing::CTcpPeer& peer, int id) {
        size_t n = 0;
        for (const auto& frame : NetTest::MessagesOf(peer, 0)) n += frame.type == id ? 1 : 0;
        return n;
    }
    // Waits until the peer has received a message of the id.
    static bool WaitFor(const Testing::CTcpPeer& peer, int id, size_t count = 1) {
        return NetTest::PumpUntil([&] {
            size_t n = 0;
            for (const auto& frame : NetTest::MessagesOf(peer, 0)) n += frame.type == id ? 1 : 0;
            return n >= count;
        });
    }

    Testing::CTcpPeer auth, lobby;
    Testing::CTcpPeer rooms[2];
};

}  // namespace SettingsTest
