// The bank page as the main window makes it: its deposit goes out on the lobby server's link,
// and inside a room (the room page showing a table view) the deposit page is refused.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <string>

#include "account/BankWnd.h"
#include "account/StorageWnd.h"
#include "account/tests/WindowInput.h"
#include "lobby/tests/LobbyFixture.h"
#include "net/LobbyNet.h"
#include "net/Pool.h"
#include "net/tests/NetSupport.h"
#include "protocol/CommonBodies.h"
#include "protocol/MsgIds.h"
#include "room/RoomWnd.h"
#include "skin/IBtnGroup.h"
#include "testing/TcpPeer.h"
#include "testing/WindowSystem.h"

namespace {

using AccountTest::ClickButton;
using NetTest::Encode;
using NetTest::MessagesOf;
using NetTest::PumpUntil;

// Written into config.ini and into the player's own data alike, and the expected request body is
// built from the same constant.
constexpr int kAreaId = 3;
constexpr int kUser = 1001;

// Runs the main window against two local TCP peers, one for the login server and one for the lobby
// server. No bank callbacks are replaced here, so a deposit travels the main window's real network
// path and is read back as a frame at the lobby peer.
class BankLobbyTest : public LobbyTest::LobbyDlgTest {
  protected:
    void SetUp() override {
        LobbyTest::LobbyDlgTest::SetUp();
        // Both peers must be listening before the server list is written, because the list carries
        // their port numbers.
        ASSERT_TRUE(auth.Listen());
        ASSERT_TRUE(lobby.Listen());
        home.Write("config.ini", "[config]\r\nport=0\r\nclientcnt=0\r\nconnectcnt=20\r\nareaid=" +
                                     std::to_string(kAreaId) + "\r\n");
        LobbyTest::WriteOneLobbyServer(home, lobby.Port(), auth.Port());
        ASSERT_TRUE(dlg.OnInitDialog());
        dlg.SetMsgBoxTarget(&boxes);
        dlg.Self().areaId = kAreaId;
        dlg.Self().userNumber = kUser;
        // value3 is the carried gold, which limits a deposit; 500 leaves room for the 300
        // deposited below.
        dlg.Self().value.value3 = 500;
        // Without a safe password, showing the bank raises a box of its own, and the tests here
        // count boxes.
        dlg.SetSafePasswordFlag(true);
        bank = dlg.BankWnd();
        ASSERT_NE(bank, nullptr);
        // The main screen, as after the login.
        dlg.setGeometry(0, 0, 1023, 737);
        dlg.show();
    }
    void TearDown() override {
        // The window is shut down while the peers, the box recorder and the base fixture are still
        // in place.
        dlg.OnDestroy();
        LobbyTest::LobbyDlgTest::TearDown();
    }
    // Expects the deposit page to be open already, since the press goes to that page's own button.
    void ClickDeposit(const char* amount) {
        CStorageWnd* page = bank->StorageWnd();
        Testing::ReplaceText(page->AmountEdit(), amount);
        ClickButton(page, page->Buttons(), CStorageWnd::kDepositBtn);
    }

    // Members are destroyed in reverse order, so the peers and the recorder outlive the window
    // that uses them.
    Testing::CTcpPeer auth, lobby;
    LobbyTest::MsgBoxRecorder boxes;
    LobbyTest::TestLobbyDlg dlg;
    CBankWnd* bank = nullptr;
};

TEST_F(BankLobbyTest, ADepositGoesOutOnTheLobbyLink) {
    dlg.ConnectLobbySvr();
    // The connection comes up through the event loop, so the test pumps until a client exists and
    // reports itself connected.
    ASSERT_TRUE(PumpUntil([&] {
        auto client = dlg.Net()->Registry()->GetLobbyClient();
        return client && client->IsConnected();
    }));
    // The link's own login goes first, as the link comes up; the deposit comes after it.
    ASSERT_TRUE(PumpUntil([&] {
        for (const NetTest::ReceivedFrame& frame : MessagesOf(lobby, 0))
            if (frame.type == MSGLSLOGIN) return true;
        return false;
    }));
    // Taken once the login frame has arrived, so index "before" is the first frame after it. If
    // two frames are in, the deposit is expected at index 2.
    const size_t before = MessagesOf(lobby, 0).size();
    dlg.ShowPage(bank);
    ASSERT_FALSE(dlg.IsInRoom());
    // Showing the bank lands on the take-out page, so the deposit page has to be opened first.
    ClickButton(bank, bank->Buttons(), CBankWnd::kStorageBtn);
    ClickDeposit("300");
    ASSERT_TRUE(PumpUntil([&] { return MessagesOf(lobby, 0).size() > before; }));
    const NetTest::ReceivedFrame frame = MessagesOf(lobby, 0)[before];
    EXPECT_EQ(frame.type, MSGBANKINOUT);
    // Fields not set below stay zero. Direction 0 is a deposit.
    BankInOutReq expected{};
    expected.areaId = kAreaId;
    expected.userNumber = kUser;
    expected.direction = 0;
    expected.amount = 300;
    EXPECT_EQ(frame.body, Encode(WriteBankInOutReq, expected));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(BankLobbyTest, InsideARoomTheDepositPageIsRefused) {
    CRoomWnd* room = dlg.RoomWnd();
    ASSERT_NE(room, nullptr);
    RoomInfo info;
    info.roomid = 7;
    info.roomtype = 2;
    info.tablenum = 4;
    info.playernum = 4;
    info.gamekey = "testgame";
    // Showing the table page is what puts the player in a room; the bank must learn of it from the
    // main window itself.
    room->ShowPage(CRoomWnd::kTablePage, GameClassInfo{}, info);
    ASSERT_TRUE(dlg.IsInRoom());
    dlg.ShowPage(bank);
    ClickButton(bank, bank->Buttons(), CBankWnd::kStorageBtn);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "该功能只能退出房间才能用");
    // Back on the class page the player is no longer in a room.
    room->ShowPage(CRoomWnd::kClassPage, GameClassInfo{}, RoomInfo{});
    EXPECT_FALSE(dlg.IsInRoom());
    EXPECT_EQ(dlg.GetCurRoomId(), 0);
}

}  // namespace
