// The card and allowance dialogs offscreen with a fixed code generator, the main window's
// message boxes recorded and its lobby link to a scripted lobby server on loopback: the form
// checks, the code's use-up, the card-kind checks and the claims on the wire.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <climits>
#include <deque>
#include <string>

#include "net/LobbyNet.h"
#include "net/Pool.h"
#include "net/tests/NetSupport.h"
#include "protocol/CommonBodies.h"
#include "protocol/LobbyBodies.h"
#include "protocol/MsgIds.h"
#include "service/GetLowDlg.h"
#include "service/RechargeDlg.h"
#include "service/RechargeRules.h"
#include "service/tests/ServiceFixture.h"
#include "skin/HtmlView.h"
#include "testing/TcpPeer.h"
#include "util/Md5.h"

namespace {

using NetTest::MessagesOf;
using NetTest::PumpUntil;

// Besides filling the player, this number goes into config.ini, and the expected request bodies
// are encoded from both constants, so a changed value carries through the whole file.
constexpr int kAreaId = 3;
constexpr int kUser = 1001;

// Draws 7, 1234, 42, 5, 9999, then 100, 101, ...
CVerifyCode::Draw FixedDraws() {
    // The queue and the counter live in the lambda's captures, so it must be mutable, and each
    // call of FixedDraws starts a new series. In a dialog the series reads 0007, 1234, 0042, 0005,
    // 9999, 0100, and because the counter takes over after the fifth value, a test may draw as
    // often as it likes.
    return [values = std::deque<int>{7, 1234, 42, 5, 9999}, next = 100]() mutable {
        if (values.empty()) return next++;
        const int v = values.front();
        values.pop_front();
        return v;
    };
}

// Brings the main window up against two loopback peers and waits until its lobby client is
// connected, so that a test can click in a dialog and compare the frames that arrive at the lobby
// peer. The derived fixtures add a dialog of their own with fixed codes; a test on this class
// directly uses the lobby's own dialog.
class CodeDlgTest : public ServiceTest::ServiceDlgTest {
  protected:
    void SetUp() override {
        ServiceDlgTest::SetUp();
        // Both peers listen before the server entry is written, because that entry needs their
        // port numbers.
        ASSERT_TRUE(auth.Listen());
        ASSERT_TRUE(lobby.Listen());
        // The configuration has to be in place before Start. The adjacent literals join into one
        // key, getlowlink_resource, whose file: address is what APageThatIsNotWebLoadsNothing
        // relies on.
        home.Write("config.ini", "[config]\r\nport=0\r\nclientcnt=0\r\nconnectcnt=20\r\nareaid=" +
                                     std::to_string(kAreaId) + "\r\n[getlow]\r\ngetlowlink_" +
                                     "resource=file:///etc/passwd\r\n");
        LobbyTest::WriteOneLobbyServer(home, lobby.Port(), auth.Port());
        // A fatal assertion inside Start returns from Start alone; the macro makes this method
        // return as well, so nothing below runs on a window that failed to start.
        ASSERT_NO_FATAL_FAILURE(Start());
        // The requests carry the player's area and number, so both are set before anything can be
        // sent.
        dlg.Self().areaId = kAreaId;
        dlg.Self().userNumber = kUser;
        dlg.ConnectLobbySvr();
        CPool& registry = *dlg.Net()->Registry();
        // The connection comes up while events are pumped. The registry may have no client in the
        // first rounds, hence the null test before IsConnected.
        ASSERT_TRUE(PumpUntil([&] {
            auto client = registry.GetLobbyClient();
            return client && client->IsConnected();
        }));
        // The server's side has it too: what it sends now reaches the lobby.
        ASSERT_TRUE(lobby.WaitForConnections(1));
    }
    // Filters what the first connection has received so far, keeping the order of arrival, so
    // back() is the latest request of that type. The result is a snapshot: a wait has to call this
    // again in each round.
    std::vector<NetTest::ReceivedFrame> Sent(int type) const {
        std::vector<NetTest::ReceivedFrame> found;
        for (const auto& frame : MessagesOf(lobby, 0)) {
            if (frame.type == type) found.push_back(frame);
        }
        return found;
    }
    // Gives an empty string when no box was shown, so a missing box fails the text comparison
    // instead of reading the end of an empty list.
    std::string LastBox() const { return boxes.boxes.empty() ? "" : boxes.boxes.back().text; }
    static void Esc(QWidget* w) { Testing::Key(w, Qt::Key_Escape); }

    Testing::CTcpPeer auth, lobby;
};

class RechargeDlgTest : public CodeDlgTest {
  protected:
    // Sets up a dialog that belongs to the test, apart from the lobby's own one. The fixed
    // generator goes in before the controls are built, and the tests count on its first value,
    // 0007, being on show when they begin.
    void SetUp() override {
        CodeDlgTest::SetUp();
        // A fatal failure in the base set-up returns from that method alone, so it has to be asked
        // for here before its window is used.
        if (HasFatalFailure()) return;
        card.SetCodeDraw(FixedDraws());
        card.SetOwner(&dlg);
        card.BuildControls(dlg.SkinFolder() + "recharge\\");
        card.show();
    }
    void TypeIn(const QString& password, const QString& code) {
        Testing::ReplaceText(card.PasswordEdit(), password);
        Testing::ReplaceText(card.CodeEdit(), code);
    }
    // The position comes from the check's own rectangle, and the click goes to the dialog, which
    // shares its coordinates.
    void ClickCheck(int id) { Click(&card, card.Checks()->GetItemRect(id).ToQRect().center()); }

    CRechargeDlg card;
};

// Runs three refusals through one dialog that is not reset in between, so each row starts from the
// code the row before it left. A missing password is reported before the code is looked at, which
// is why that row neither draws nor clears.
TEST_F(RechargeDlgTest, FormChecksStopAtTheFirstRefusal) {
    EXPECT_EQ(card.ShownCode(), "0007");  // leading zeros
    EXPECT_EQ(card.PasswordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(card.PasswordEdit()->maxLength(), 16);
    EXPECT_EQ(card.CodeEdit()->maxLength(), 4);
    const struct {
        const char* password;
        const char* typed;
        const char* box;
        const char* shownAfter;
        const char* codeEditAfter;
    } cases[] = {
        {"", "0007", "请输入卡密", "0007", "0007"},               // code kept
        {"abc", "7", "验证码错误，请重新输入！", "1234", ""},     // zeros count
        {"abc", "0007", "验证码错误，请重新输入！", "0042", ""},  // the old code is gone
    };
    // The rows depend on their order: 0007 survives the first, the wrong entry 7 uses it up and
    // brings 1234, and typing 0007 then fails against 1234 and brings 0042.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        TypeIn(c.password, c.typed);
        ClickButton(&card, card.Buttons(), CRechargeDlg::kOkBtn);
        EXPECT_EQ(LastBox(), c.box);
        EXPECT_EQ(boxes.boxes.back().code, MsgBoxCode::Notice);
        EXPECT_EQ(card.ShownCode(), c.shownAfter);
        EXPECT_EQ(card.CodeEdit()->text().toStdString(), c.codeEditAfter);
        EXPECT_TRUE(card.isVisible());
    }
    EXPECT_TRUE(Sent(MSGLSCDKEY).empty());
}

// Follows the fixed draws step by step: the click on the code turns 0007 into 1234, Escape brings
// 0042 and Cancel brings 0005. An extra or missing draw anywhere would shift the later values.
TEST_F(RechargeDlgTest, ClickingTheCodeOrClosingDrawsANewOne) {
    TypeIn("abc", "0007");
    Click(&card, QPoint(250, 150));  // on the code
    EXPECT_EQ(card.ShownCode(), "1234");
    EXPECT_EQ(card.CodeEdit()->text(), "");
    Click(&card, QPoint(300, 150));  // just right of it
    EXPECT_EQ(card.ShownCode(), "1234");
    Testing::MoveTo(&card, QPoint(240, 145));
    EXPECT_EQ(card.cursor().shape(), Qt::PointingHandCursor);
    Testing::MoveTo(&card, QPoint(100, 145));
    EXPECT_EQ(card.cursor().shape(), Qt::ArrowCursor);

    // A code is typed first so that the emptied field after Escape proves something.
    Type(card.CodeEdit(), "1234");
    Esc(&card);
    EXPECT_FALSE(card.isVisible());
    EXPECT_EQ(card.CodeEdit()->text(), "");
    EXPECT_EQ(card.ShownCode(), "0042");
    // Showing the dialog again costs no draw: 0042 was on show after Escape, and Cancel moves on
    // to 0005, the very next value.
    card.show();
    ClickButton(&card, card.Buttons(), CRechargeDlg::kCancelBtn);
    EXPECT_FALSE(card.isVisible());
    EXPECT_EQ(card.ShownCode(), "0005");
}

// Each row sends one request from the same dialog and compares its whole body, encoded by the same
// writer, so a wrong area, user, kind or digest shows up alike.
TEST_F(RechargeDlgTest, TheRightCodeSendsTheKindAndTheDigest) {
    using RechargeRules::kCheckCard;
    using RechargeRules::kCheckGift;
    using RechargeRules::kCheckNew;
    const struct {
        std::vector<int> clicks;
        const char* kind;
    } cases[] = {
        {{}, "CARD"},
        {{kCheckCard, kCheckCard}, "CARD"},  // a click on the checked box keeps it
        {{kCheckNew}, "NEW"},
        {{kCheckNew, kCheckGift}, "GIT"},
    };
    size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        for (int id : c.clicks) ClickCheck(id);
        // The three checks act as one choice: adding up their states must give 1, whichever boxes
        // were clicked and however often.
        int checked = 0;
        for (int id : {kCheckCard, kCheckNew, kCheckGift}) checked += card.Checks()->IsChecked(id);
        EXPECT_EQ(checked, 1);
        card.show();
        // The code is read from the dialog because the one accepted in the row before has been
        // replaced.
        TypeIn("pass1234", QString::fromStdString(card.ShownCode()));
        ClickButton(&card, card.Buttons(), CRechargeDlg::kOkBtn);
        EXPECT_FALSE(card.isVisible());
        EXPECT_EQ(card.PasswordEdit()->text(), "pass1234");
        ++sent;
        // Waiting for the exact running count makes sure that back() below is this row's request
        // and not the previous one, and that one click sent one request.
        ASSERT_TRUE(PumpUntil([&] { return Sent(MSGLSCDKEY).size() == sent; }));
        CdKeyReq req{};
        req.areaId = kAreaId;
        req.userNumber = kUser;
        req.cardNumber = c.kind;
        req.digest = CardPasswordDigest("pass1234");
        EXPECT_EQ(Sent(MSGLSCDKEY).back().body, NetTest::Encode(WriteCdKeyReq, req));
        // The digest is the plain MD5 of the password, upper-case.
        EXPECT_EQ(CardPasswordDigest("pass1234"), Md5Hex("pass1234"));
        // Put the card box back for the next case.
        card.show();
        ClickCheck(kCheckCard);
    }
    // Sending raises no box by itself; the scripted server gives no answer here, so the list stays
    // empty.
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(RechargeDlgTest, ClearEditsEmptiesBoth) {
    TypeIn("pass", "12");
    card.ClearEdits();
    EXPECT_EQ(card.PasswordEdit()->text(), "");
    EXPECT_EQ(card.CodeEdit()->text(), "");
}

// Uses the main window's own dialog, since the server's answer has to find its way there and not
// to a test's copy. That dialog has no fixed generator, so its code is read from ShownCode.
TEST_F(CodeDlgTest, AnActivatedGiftCardEmptiesTheLobbysCardDialog) {
    CRechargeDlg* own = dlg.RechargeDlg();
    ASSERT_NE(own, nullptr);
    dlg.setGeometry(0, 0, 1023, 737);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    // The button with this number opens the card dialog, which the next assertion confirms before
    // anything is typed into it.
    ClickLobbyButton(1023);
    ASSERT_TRUE(own->isVisible());
    Click(own, own->Checks()->GetItemRect(RechargeRules::kCheckGift).ToQRect().center());
    Type(own->PasswordEdit(), "pass1234");
    Type(own->CodeEdit(), QString::fromStdString(own->ShownCode()));
    ClickButton(own, own->Buttons(), CRechargeDlg::kOkBtn);
    EXPECT_FALSE(own->isVisible());
    ASSERT_TRUE(PumpUntil([&] { return Sent(MSGLSCDKEY).size() == 1; }));
    CdKeyReq req{};
    req.areaId = kAreaId;
    req.userNumber = kUser;
    req.cardNumber = "GIT";
    req.digest = CardPasswordDigest("pass1234");
    EXPECT_EQ(Sent(MSGLSCDKEY)[0].body, NetTest::Encode(WriteCdKeyReq, req));
    // The password stays until the answer; the player starts typing a code again.
    EXPECT_EQ(own->PasswordEdit()->text(), "pass1234");
    ClickLobbyButton(1023);
    ASSERT_TRUE(own->isVisible());
    // An unfinished code is enough, as it is never submitted. The two assertions after it show
    // that both fields hold text, without which the final checks for empty fields would pass even
    // if the answer did nothing.
    Type(own->CodeEdit(), "12");
    ASSERT_EQ(own->PasswordEdit()->text(), "pass1234");
    ASSERT_EQ(own->CodeEdit()->text(), "12");

    ResultInfo answer{};
    // The answer names the request it belongs to by its message id and the kind of card by its
    // text; the other fields stay zero.
    answer.requestId = MSGLSCDKEY;
    answer.text = "GIT";
    lobby.Send(0, NetTest::Frame(MSGRESULT, NetTest::Encode(WriteResultInfo, answer)));
    // No box has been shown up to here, so the first one to appear is the reaction to this answer.
    ASSERT_TRUE(PumpUntil([&] { return !boxes.boxes.empty(); }));
    EXPECT_EQ(LastBox(), "激活成功，请到邮件查收");
    EXPECT_EQ(boxes.boxes.back().face, 0);
    EXPECT_EQ(own->PasswordEdit()->text(), "");
    EXPECT_EQ(own->CodeEdit()->text(), "");
}

class GetLowDlgTest : public CodeDlgTest {
  protected:
    void SetUp() override {
        CodeDlgTest::SetUp();
        if (HasFatalFailure()) return;
        allowance.SetCodeDraw(FixedDraws());
        allowance.SetOwner(&dlg);
        allowance.BuildControls(dlg.SkinFolder() + "getlow\\");
        allowance.show();
    }
    // Puts the two amounts straight into the player and passes the threshold through the handler
    // for the server's settings, so the dialog reads it from the main window as in normal running.
    void Gold(int32_t carried, int32_t bank, int32_t threshold) {
        dlg.Self().value.value3 = carried;
        dlg.Self().value.value4 = bank;
        dlg.OnMSGLSSINGUPCFG(AllowanceCfg{threshold, 0});
    }
    // Shows the dialog first, because a refusal for too much gold and a successful claim both hide
    // it. A wrong code leaves it open.
    void Claim(const QString& typed) {
        allowance.show();
        Testing::ReplaceText(allowance.CodeEdit(), typed);
        ClickButton(&allowance, allowance.Buttons(), CGetLowDlg::kClaimBtn);
    }

    CGetLowDlg allowance;
};

// Types the correct code in each row, yet the code and the field stay as they were: the gold is
// checked before the code, and a refusal there does not use the code up.
TEST_F(GetLowDlgTest, TooMuchGoldIsRefusedAndKeepsTheCode) {
    // The threshold itself is already too much: 600 + 400 is not below 1000. In the second row a
    // 32-bit sum would wrap to -2 and pass as below the threshold, so the refusal shows that it
    // does not wrap.
    const struct {
        int32_t carried, bank, threshold;
        const char* box;
    } cases[] = {
        {0, 0, 0, "很抱歉，金币少于0才能领取低保"},  // before the server's settings
        {INT_MAX, INT_MAX, INT_MAX, "很抱歉，金币少于2147483647才能领取低保"},
        {600, 400, 1000, "很抱歉，金币少于1000才能领取低保"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        Gold(c.carried, c.bank, c.threshold);
        Claim("0007");
        EXPECT_EQ(LastBox(), c.box);
        EXPECT_EQ(boxes.boxes.back().face, 1);
        EXPECT_FALSE(allowance.isVisible());
        EXPECT_EQ(allowance.ShownCode(), "0007");
        EXPECT_EQ(allowance.CodeEdit()->text(), "0007");
    }
    EXPECT_TRUE(Sent(MSGLSSINGUP).empty());
}

// With 100 + 200 below 1000 the code decides. 7 fails against 0007 and brings 1234, 0007 fails
// against that and brings 0042, and 0042 is accepted. The box count stays at two, one for each
// wrong code.
TEST_F(GetLowDlgTest, BelowTheThresholdTheRightCodeClaimsOnce) {
    Gold(100, 200, 1000);
    Claim("7");
    EXPECT_EQ(LastBox(), "验证码错误，请重新输入！");
    EXPECT_TRUE(allowance.isVisible());
    EXPECT_EQ(allowance.ShownCode(), "1234");
    Claim("0007");
    EXPECT_EQ(allowance.ShownCode(), "0042");
    EXPECT_EQ(boxes.boxes.size(), 2u);
    Claim("0042");
    EXPECT_FALSE(allowance.isVisible());
    EXPECT_EQ(boxes.boxes.size(), 2u);
    // Exactly one claim may arrive, so the two wrong attempts must not have sent any.
    ASSERT_TRUE(PumpUntil([&] { return Sent(MSGLSSINGUP).size() == 1; }));
    EXPECT_EQ(Sent(MSGLSSINGUP)[0].body,
              NetTest::Encode(WriteUserIdInfo, UserIdInfo{kAreaId, kUser}));
}

// Finds the edges of the code's area with neighbouring pixels: x 336 and y 171 lie outside, x 335
// and y 170 inside. The two outside points come first and leave 0007; the two inside ones draw
// 1234 and 0042.
TEST_F(GetLowDlgTest, ReleasesOnlyInsideTheCodeDrawAgain) {
    const struct {
        QPoint at;
        const char* shown;
    } cases[] = {
        {{336, 160}, "0007"}, {{300, 171}, "0007"}, {{253, 147}, "1234"}, {{335, 170}, "0042"}};
    for (const auto& c : cases) {
        Click(&allowance, c.at);
        EXPECT_EQ(allowance.ShownCode(), c.shown) << c.at.x() << "," << c.at.y();
    }
    // The hand cursor must keep to the same right edge as the clicks.
    Testing::MoveTo(&allowance, QPoint(300, 160));
    EXPECT_EQ(allowance.cursor().shape(), Qt::PointingHandCursor);
    Testing::MoveTo(&allowance, QPoint(336, 160));
    EXPECT_EQ(allowance.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(GetLowDlgTest, APageThatIsNotWebLoadsNothing) {
    // config.ini names file:///etc/passwd for the skin.
    EXPECT_EQ(allowance.PageAddress(), "");
    // The view is checked as well as the dialog's address, so a refused link must not reach it by
    // another way either.
    EXPECT_TRUE(allowance.View()->url().isEmpty());
}

}  // namespace
