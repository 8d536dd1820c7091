// The purchase dialog opened from the shop, offscreen, with the main window's lobby link to a
// scripted lobby server on loopback: the quantity rules on the edit and the buttons, the
// amounts, the safe-password checks and the purchase request on the wire.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <string>

#include "net/LobbyNet.h"
#include "net/Pool.h"
#include "net/tests/NetSupport.h"
#include "protocol/CommonBodies.h"
#include "protocol/MsgIds.h"
#include "service/BagDlg.h"
#include "service/BuyDlg.h"
#include "service/ShopDlg.h"
#include "service/tests/ServiceFixture.h"
#include "testing/TcpPeer.h"
#include "util/TimeUtil.h"

namespace {

using NetTest::MessagesOf;
using NetTest::PumpUntil;

// Opens the purchase dialog through the shop dialog and works it with clicks and keys, as a user
// would. SetUp starts two loopback listeners, writes their ports into the program's files and then
// starts the main window. Tests that need the lobby link call Connect() first; the others only
// call ShowGoods, which resets the dialog for the goods given. Results are read from the edits,
// from the recorded message boxes and from the frames the lobby listener received. These two ids
// are put into the main window's own player data and expected back in the purchase request.
constexpr int kAreaId = 3;
constexpr int kUser = 1001;

// Sets the fields that the price rules depend on from the arguments and fixes the name and propid.
// Here discount is the reduced price of one piece, not a percentage: see the row with 7 and 5 in
// the price test.
GoodsInfo Goods(int id, int pricetype, int price, int discount) {
    GoodsInfo g;
    g.id = id;
    g.name = "金喇叭";
    g.pricetype = pricetype;
    g.price = price;
    g.discount = discount;
    g.propid = 21;
    return g;
}

class BuyDlgTest : public ServiceTest::ServiceDlgTest {
  protected:
    // The order matters: the listeners must be up before their ports can be written, and both
    // files are written before Start(). The dialog is fetched last, from the shop dialog of the
    // started window.
    void SetUp() override {
        ServiceDlgTest::SetUp();
        ASSERT_TRUE(auth.Listen());
        ASSERT_TRUE(lobby.Listen());
        home.Write("config.ini", "[config]\r\nport=0\r\nclientcnt=0\r\nconnectcnt=20\r\nareaid=" +
                                     std::to_string(kAreaId) + "\r\n");
        LobbyTest::WriteOneLobbyServer(home, lobby.Port(), auth.Port());
        ASSERT_NO_FATAL_FAILURE(Start());
        buy = dlg.ShopDlg()->BuyDlg();
        ASSERT_NE(buy, nullptr);
    }
    // Sets the player's area and number, then waits until both ends see the connection. An ASSERT
    // in here only leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to end the
    // test as well.
    void Connect() {
        dlg.Self().areaId = kAreaId;
        dlg.Self().userNumber = kUser;
        dlg.ConnectLobbySvr();
        CPool& registry = *dlg.Net()->Registry();
        ASSERT_TRUE(PumpUntil([&] {
            auto client = registry.GetLobbyClient();
            return client && client->IsConnected();
        }));
        // The server's side has it too: what it sends now reaches the lobby.
        ASSERT_TRUE(lobby.WaitForConnections(1));
    }
    QLineEdit* Quantity() const { return buy->QuantityEdit(); }
    // Clearing leaves the edit empty, and the text then goes in key by key, so the quantity rules
    // act after each character and not on the finished text.
    void TypeQuantity(const QString& text) {
        Quantity()->clear();
        Type(Quantity(), text);
    }
    // A release on the dialog's background (no button, off the password box).
    void ClickBackground() { Click(buy, QPoint(20, 60)); }
    // Picks the purchase requests out of all the frames on the first connection, in the order
    // received. It sees only what has arrived by now, so a test waits with PumpUntil before
    // relying on it.
    std::vector<NetTest::ReceivedFrame> Purchases() const {
        std::vector<NetTest::ReceivedFrame> found;
        for (const auto& frame : MessagesOf(lobby, 0)) {
            if (frame.type == MSGBUYITEM) found.push_back(frame);
        }
        return found;
    }

    Testing::CTcpPeer auth, lobby;
    // Null until SetUp takes it from the shop dialog.
    CBuyDlg* buy = nullptr;
};

TEST_F(BuyDlgTest, QuantityStaysWithinOneTo999) {
    buy->ShowGoods(Goods(5, 1, 100, 80));
    EXPECT_EQ(Quantity()->text(), "1");
    // Masked, because the alignment may carry a vertical flag besides the horizontal one.
    EXPECT_EQ(Quantity()->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    const struct {
        const char* typed;
        int button;  // 0: none
        const char* text;
        int quantity;
    } cases[] = {
        {"1", CBuyDlg::kMinusBtn, "1", 1},
        {"1", CBuyDlg::kPlusBtn, "2", 2},
        {"999", CBuyDlg::kPlusBtn, "999", 999},
        {"999", CBuyDlg::kMinusBtn, "998", 998},
        {"0", 0, "1", 1},
        {"1234", 0, "123", 123},
        {"4a5", 0, "45", 45},
        {"007", 0, "107", 107},  // "0" became "1"
    };
    // The rules at work: a fourth digit is refused, so 1234 stays 123; a letter is skipped, so 4a5
    // gives 45; a leading 0 turns into 1 at once, so the 07 typed behind it makes 107. The buttons
    // stop at 1 and 999.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " " + std::to_string(c.button));
        TypeQuantity(c.typed);
        if (c.button != 0) ClickButton(buy, buy->Buttons(), c.button);
        EXPECT_EQ(Quantity()->text().toStdString(), c.text);
        EXPECT_EQ(buy->Quantity(), c.quantity);
    }
    // Emptied, then a click into the dialog: "1" again.
    Quantity()->clear();
    // The edit may stand empty while the user is typing; the 1 comes back only with the click
    // outside it.
    EXPECT_EQ(Quantity()->text(), "");
    ClickBackground();
    EXPECT_EQ(Quantity()->text(), "1");
    // Another goods starts again at 1.
    TypeQuantity("12");
    buy->ShowGoods(Goods(6, 1, 100, 80));
    EXPECT_EQ(Quantity()->text(), "1");
    EXPECT_EQ(buy->Quantity(), 1);
}

TEST_F(BuyDlgTest, PriceAndPayableForTheQuantity) {
    const struct {
        GoodsInfo goods;
        const char* quantity;
        const char* price;
        const char* payable;
    } cases[] = {
        {Goods(1, 1, 100, 80), "3", "300金币", "240金币"},
        {Goods(1, 5, 100, 80), "3", "300金币", "240金币"},
        {Goods(1, 2, 7, 5), "10", "70元宝", "50元宝"},
        {Goods(1, 1, 3000000, 3000000), "999", "2997000000金币", "2997000000金币"},
    };
    // Price and payable are quantity times price and quantity times discount: 10 pieces at 7 and 5
    // give 70 and 50. The last row, 999 * 3000000 = 2997000000, is beyond int32, so the amounts
    // need a wider type. ShowGoods must come before the typing, since it sets the quantity back to
    // 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.price);
        buy->ShowGoods(c.goods);
        TypeQuantity(c.quantity);
        EXPECT_EQ(buy->PriceText(), c.price);
        EXPECT_EQ(buy->PayableText(), c.payable);
    }
}

TEST_F(BuyDlgTest, PasswordBoxShowsOnAClickAndHidesAgainWhenEmpty) {
    buy->ShowGoods(Goods(5, 1, 100, 80));
    QLineEdit* password = buy->PasswordEdit();
    EXPECT_FALSE(password->isVisible());
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(password->maxLength(), 16);
    Click(buy, CBuyDlg::kPasswordRect.ToQRect().center());
    EXPECT_TRUE(password->isVisible());
    ClickBackground();
    EXPECT_FALSE(password->isVisible());
    Click(buy, CBuyDlg::kPasswordRect.ToQRect().center());
    Type(password, "x");
    ClickBackground();
    // One character is enough to keep the box open on a click outside it.
    EXPECT_TRUE(password->isVisible());
    // Other goods clear and hide the box, so a password typed for one purchase is not carried into
    // the next.
    buy->ShowGoods(Goods(6, 1, 100, 80));
    EXPECT_FALSE(password->isVisible());
    EXPECT_TRUE(password->text().isEmpty());
}

TEST_F(BuyDlgTest, OkChecksTheSafePasswordAndSendsThePurchase) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    buy->ShowGoods(Goods(9, 1, 100, 80));
    TypeQuantity("3");
    // No safe password yet: the bank's set page is offered, nothing is sent.
    ClickButton(buy, buy->Buttons(), CBuyDlg::kOkBtn);
    // The recorded boxes add up over the test, so each refused press raises the size by one.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].code, MsgBoxCode::SetSafePassword);
    EXPECT_EQ(boxes.boxes[0].buttons, MsgBoxButtons::Ok);
    EXPECT_EQ(boxes.boxes[0].text, "请先设置安全密码");
    EXPECT_TRUE(buy->isVisible());
    // An empty password box.
    dlg.SetSafePasswordFlag(true);
    ClickButton(buy, buy->Buttons(), CBuyDlg::kOkBtn);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].code, MsgBoxCode::Notice);
    EXPECT_EQ(boxes.boxes[1].text, "请输入安全密码");
    EXPECT_TRUE(buy->isVisible());
    // Typed: the digest of its GBK bytes with the salt goes out, and the dialog hides.
    Click(buy, CBuyDlg::kPasswordRect.ToQRect().center());
    // Chinese comes in through the input method, not as key codes.
    buy->PasswordEdit()->insert(QString::fromUtf8("密码"));
    Type(buy->PasswordEdit(), "12");
    ClickButton(buy, buy->Buttons(), CBuyDlg::kOkBtn);
    EXPECT_FALSE(buy->isVisible());
    ASSERT_TRUE(PumpUntil([&] { return !Purchases().empty(); }));
    const std::vector<NetTest::ReceivedFrame> sent = Purchases();
    // TCP keeps the order of sending, so a request from either refused press would have arrived
    // before this one and made the size larger.
    ASSERT_EQ(sent.size(), 1u);  // the refused presses sent nothing
    EXPECT_EQ(sent[0].body, NetTest::Encode(WriteBuyItemReq,
                                            BuyItemReq{9, 3, kAreaId, kUser,
                                                       "9FCC18445B320866F157C03662C32819", 0, 0}));
    // Still two: the accepted press brought up no box of its own.
    EXPECT_EQ(boxes.boxes.size(), 2u);
}

TEST_F(BuyDlgTest, EscAndCancelHide) {
    for (int how : {0, 1, 2}) {
        SCOPED_TRACE(how);
        buy->ShowGoods(Goods(5, 1, 100, 80));
        // Shown anew in each round, since the round before hid it; otherwise the check below would
        // pass without the key or button doing anything.
        ASSERT_TRUE(buy->isVisible());
        if (how == 0) Testing::Key(buy, Qt::Key_Escape);
        if (how == 1) ClickButton(buy, buy->Buttons(), CBuyDlg::kCancelBtn);
        if (how == 2) ClickButton(buy, buy->Buttons(), CBuyDlg::kCloseBtn);
        EXPECT_FALSE(buy->isVisible());
    }
    // Enter does nothing.
    buy->ShowGoods(Goods(5, 1, 100, 80));
    Testing::Key(buy, Qt::Key_Return);
    EXPECT_TRUE(buy->isVisible());
    // An Enter taken as OK would have hidden the dialog or raised a box, as the presses in the
    // password test do.
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(BuyDlgTest, TheLobbyServerFillsTheBagAndTellsWhereTheGoodsWent) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    CBagDlg* bag = dlg.BagDlg();
    ASSERT_NE(bag, nullptr);
    PlayerItemList items{};
    items.areaId = kAreaId;
    items.userNumber = kUser;
    items.count = 3;
    items.items[0] = PlayerItemEntry{21, 0, 0, 5, 0, 0};
    items.items[1] = PlayerItemEntry{22, 0, 0, 3, 0, 1767225599};  // time-limited
    items.items[2] = PlayerItemEntry{23, 0, 0, 0, 0, 0};           // none left: not shown
    lobby.Send(0, NetTest::Frame(MSGPLAYERITEMINFO, NetTest::Encode(WritePlayerItemList, items)));
    // One frame carries all three entries, so when 22 is there the rest can be checked without
    // another wait.
    ASSERT_TRUE(PumpUntil([&] { return bag->GetPropCount(22) == 3; }));
    EXPECT_EQ(bag->Items().Order(), (std::vector<int>{21, 22}));
    EXPECT_EQ(bag->GetPropCount(21), 5);
    // The expected text goes through FormatDateTime too, so no written-out date has to match the
    // machine's time zone. A time of 0, as for item 21, gives an empty validity.
    EXPECT_EQ(bag->Items().Validity(22), FormatDateTime(1767225599));
    EXPECT_EQ(bag->Items().Validity(21), "");

    const ResultInfo bought{110, 0, 9, 0x06, 0, ""};
    lobby.Send(0, NetTest::Frame(MSGRESULT, NetTest::Encode(WriteResultInfo, bought)));
    // No OK was pressed in this test: the box comes from the server's result alone. The ASSERT
    // keeps the next lines from indexing an empty list.
    ASSERT_TRUE(PumpUntil([&] { return !boxes.boxes.empty(); }));
    EXPECT_EQ(boxes.boxes[0].text, "购买成功\n请在背包、邮件查收");
    EXPECT_EQ(boxes.boxes[0].code, MsgBoxCode::Notice);
}

}  // namespace
