// The bank and its five pages in the main window, built from the default skin, offscreen: the
// page switch, the values, the safe-password swap, the find-password link, and each page's
// confirm button pressed with typed input, checked as (state, input) -> (box, what was sent).
#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <algorithm>
#include <string>
#include <vector>

#include "account/BankWnd.h"
#include "account/ChgBankPsdWnd.h"
#include "account/SetBankPsdWnd.h"
#include "account/StorageWnd.h"
#include "account/TakeOutWnd.h"
#include "account/TransferWnd.h"
#include "account/tests/WindowInput.h"
#include "lobby/tests/LobbyFixture.h"
#include "service/RechargeWnd.h"
#include "skin/IBtnGroup.h"
#include "testing/LogCapture.h"
#include "testing/WindowSystem.h"
#include "util/SkinIni.h"

namespace {

using AccountTest::ClickButton;
using LobbyTest::RecordedBox;
using LobbyTest::TestLobbyDlg;

// The digest the pages must send for the password typed in most of these tests. It is fixed text,
// so a change in how the pages compute digests fails the comparison.
constexpr char kDigest888888[] = "55E965CDE7A21F347ABE8622CCB2C115";
// The same notice is expected from two places: showing the bank, and pressing take-out, while no
// safe password is set.
constexpr char kSetFirst[] = "请先设置安全密码";

// Builds the main window offscreen and replaces the bank's outward calls with recorders, so no
// network is needed. A test sets the player's state, types and clicks, then reads three records:
// the boxes raised, the requests sent and the web addresses opened.
class BankWndTest : public LobbyTest::LobbyDlgTest {
  protected:
    void SetUp() override {
        LobbyTest::LobbyDlgTest::SetUp();
        dlg.SetMsgBoxTarget(&boxes);
        // Keeps the address instead of starting a browser, and reports success to the caller.
        dlg.SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        ASSERT_TRUE(dlg.OnInitDialog());
        bank = dlg.BankWnd();
        ASSERT_NE(bank, nullptr);
        // The three kinds of request land in one list, so a test that compares the whole list also
        // notices a request of the wrong kind or one too many.
        BankLobbyCalls calls;
        calls.requestBankInOut = [this](int kind, int amount, const std::string& digest) {
            sent.push_back(BankInOutRequest{kind, amount, digest});
        };
        calls.requestBankTransfer = [this](int user, int amount, const std::string& digest) {
            sent.push_back(BankTransferRequest{user, amount, digest});
        };
        calls.requestModifyPassword = [this](int kind, const std::string& oldDigest,
                                             const std::string& newDigest) {
            sent.push_back(ModifyPasswordRequest{kind, oldDigest, newDigest});
        };
        // Reads the member at the time of the call, so a test can enter or leave the room after
        // the callbacks are installed.
        calls.isInRoom = [this] { return inRoom; };
        // The bank exists only after OnInitDialog, so its callbacks are installed here and not
        // before it.
        bank->SetLobbyCalls(std::move(calls));
        // The main screen, as after the login.
        dlg.setGeometry(0, 0, 1023, 737);
        // A child widget counts as visible in Qt only when its parents are shown too, so the
        // visibility checks depend on this.
        dlg.show();
    }

    // The bank as the lobby's page switch shows it.
    void ShowBank() { dlg.ShowPage(bank); }
    // value3 is the carried gold that limits a deposit; value4 is the gold in the bank that limits
    // a take-out and is checked for a transfer.
    void SetGold(int carried, int inBank) {
        dlg.Self().value.value3 = carried;
        dlg.Self().value.value4 = inBank;
    }
    // Replaces the whole content as typed input, so the edit's own limits apply: 17 characters
    // typed into a password edit leave 16.
    static void Type(QLineEdit* edit, const std::string& text) {
        Testing::ReplaceText(edit, QString::fromStdString(text));
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const RecordedBox& box : boxes.boxes) texts.push_back(box.text);
        return texts;
    }

    TestLobbyDlg dlg;
    LobbyTest::MsgBoxRecorder boxes;
    CBankWnd* bank = nullptr;
    // BankRequest is a variant, so comparing two lists checks the kind of each request as well as
    // its fields.
    std::vector<BankRequest> sent;
    std::vector<std::string> opened;
    bool inRoom = false;
};

// Checks the state right after the main window is built, before the bank has been shown: geometry
// and colours must come from the skin's images and its config.ini.
TEST_F(BankWndTest, BuildsFromTheDefaultSkinAsAHiddenCentrePage) {
    const std::string folder = home.File("resource/bank/");
    EXPECT_EQ(bank->parentWidget(), &dlg);
    EXPECT_FALSE(bank->isVisible());
    // Position is fixed by numbers here, while the size below is read from the background image,
    // so a new image of another size does not break the test.
    EXPECT_EQ(bank->pos(), QPoint(226, 187));
    EXPECT_EQ(bank->size(), QImage(QString::fromStdString(folder + "bkg.png")).size());
    EXPECT_EQ(bank->TextColour(), IniReadColor("config", "textclr", folder + "config.ini"));
    const struct {
        CBankWnd::Page page;
        const char* background;
        const char* section;
    } pages[] = {
        {CBankWnd::kStoragePage, "storage.png", "storage"},
        {CBankWnd::kTakeOutPage, "takeout.png", "takeout"},
        {CBankWnd::kTransferPage, "transfer.png", "transfer"},
        {CBankWnd::kChangePage, "psd.png", "chgbankpsd"},
        {CBankWnd::kSetPage, "setpsd.png", "setbankpsd"},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.background);
        CBankPage* page = bank->PageWnd(p.page);
        EXPECT_EQ(page->parentWidget(), bank);
        // All five pages stand at the same point in the bank and differ only in the size of their
        // own background. They overlap, so showing one means hiding the others.
        EXPECT_EQ(
            page->geometry(),
            QRect(QPoint(127, 145), QImage(QString::fromStdString(folder + p.background)).size()));
        // Every page fits inside the bank.
        EXPECT_TRUE(QRect(QPoint(), bank->size()).contains(page->geometry()));
        EXPECT_EQ(page->EditTextColour(),
                  IniReadColor(p.section, "edittextclr", folder + "config.ini"));
        EXPECT_EQ(page->EditBackgroundColour(),
                  IniReadColor(p.section, "editbkgclr", folder + "config.ini"));
        for (size_t i = 0; i < page->EditCount(); ++i) {
            EXPECT_FALSE(page->Edit(i)->hasFrame());
            // The palette is checked as well as the stored colour, since the palette is what the
            // edit is painted with.
            EXPECT_EQ(page->Edit(i)->palette().color(QPalette::Base),
                      ToQColor(page->EditBackgroundColour()));
        }
    }
    // Before the first showing: the deposit page, with the take-out button disabled.
    EXPECT_EQ(bank->ShownPage(), CBankWnd::kStoragePage);
    EXPECT_EQ(bank->Buttons()->GetButtonState(CBankWnd::kTakeOutBtn), BTN_DISABLED);
    EXPECT_TRUE(bank->Buttons()->IsButtonVisible(CBankWnd::kChangePsdBtn));
    EXPECT_FALSE(bank->Buttons()->IsButtonVisible(CBankWnd::kSetPsdBtn));
    // Nothing of the values is drawn before the first player values.
    for (int v = 0; v < CBankWnd::kValueCount; ++v) {
        EXPECT_TRUE(bank->ValueText(static_cast<CBankWnd::Value>(v)).text.empty());
    }
}

// A choice made while the bank is hidden counts for one showing. Without such a choice each
// showing goes back to take-out, whatever page was open when the bank was hidden.
TEST_F(BankWndTest, EveryShowingLandsOnTakeOutUnlessAPageWasChosenWhileHidden) {
    dlg.SetSafePasswordFlag(true);
    // The open page is marked by its disabled button, so the page and all four tab buttons are
    // checked together. The set-password button is left out because it is hidden while a safe
    // password exists.
    auto expectShown = [&](CBankWnd::Page page, int button) {
        EXPECT_EQ(bank->ShownPage(), page);
        const int buttons[] = {CBankWnd::kStorageBtn, CBankWnd::kTakeOutBtn, CBankWnd::kTransferBtn,
                               CBankWnd::kChangePsdBtn};
        for (const int id : buttons) {
            EXPECT_EQ(bank->Buttons()->GetButtonState(id), id == button ? BTN_DISABLED : BTN_NORMAL)
                << id;
        }
    };
    ShowBank();
    ASSERT_TRUE(bank->isVisible());
    expectShown(CBankWnd::kTakeOutPage, CBankWnd::kTakeOutBtn);
    // The focus goes to the shown page's first edit.
    EXPECT_EQ(dlg.focusWidget(), bank->TakeOutWnd()->AmountEdit());
    ClickButton(bank, bank->Buttons(), CBankWnd::kStorageBtn);
    expectShown(CBankWnd::kStoragePage, CBankWnd::kStorageBtn);
    EXPECT_EQ(dlg.focusWidget(), bank->StorageWnd()->AmountEdit());
    // A disabled tab does not click again.
    ClickButton(bank, bank->Buttons(), CBankWnd::kStorageBtn);
    expectShown(CBankWnd::kStoragePage, CBankWnd::kStorageBtn);
    // Hidden while deposit was open: this must not count as a choice for the next showing.
    bank->hide();
    ShowBank();
    expectShown(CBankWnd::kTakeOutPage, CBankWnd::kTakeOutBtn);
    // The main window chooses deposit while the bank is hidden (its notice code 16): the next
    // showing keeps that page, and only that one showing.
    bank->hide();
    // The main window's call on the answer to that notice, not a click: a hidden bank has none.
    bank->OnBtnClick(CBankWnd::kStorageBtn);
    // The showing uses up the choice made just above, which is why the next hide and show ends on
    // take-out again.
    ShowBank();
    expectShown(CBankWnd::kStoragePage, CBankWnd::kStorageBtn);
    bank->hide();
    ShowBank();
    expectShown(CBankWnd::kTakeOutPage, CBankWnd::kTakeOutBtn);
    EXPECT_TRUE(boxes.boxes.empty());
}

// Walks through the buttons in one session, so the box count is running: one after the refused
// deposit, two after the transfer, and still two at the end.
TEST_F(BankWndTest, ButtonsThatAnswerWithANoticeOrLeaveThePage) {
    dlg.SetSafePasswordFlag(true);
    ShowBank();
    // Inside a room the deposit page stays closed and the page is kept.
    inRoom = true;
    // Showing opened take-out, so a refused click must leave that page open instead of switching
    // first and complaining afterwards.
    ClickButton(bank, bank->Buttons(), CBankWnd::kStorageBtn);
    EXPECT_EQ(bank->ShownPage(), CBankWnd::kTakeOutPage);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].code, MsgBoxCode::Notice);
    EXPECT_EQ(boxes.boxes[0].face, 0);
    EXPECT_EQ(boxes.boxes[0].text, "该功能只能退出房间才能用");
    inRoom = false;
    // The transfer is not open: face 1, and its page stays hidden.
    ClickButton(bank, bank->Buttons(), CBankWnd::kTransferBtn);
    EXPECT_EQ(bank->ShownPage(), CBankWnd::kTakeOutPage);
    // isHidden asks about the page's own state, so the check does not rest on whether the bank
    // around it is visible.
    EXPECT_TRUE(bank->TransferWnd()->isHidden());
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].code, MsgBoxCode::Notice);
    EXPECT_EQ(boxes.boxes[1].face, 1);
    EXPECT_EQ(boxes.boxes[1].text, "该功能暂未开放");
    // The recharge page takes the bank's place.
    ClickButton(bank, bank->Buttons(), CBankWnd::kRechargeBtn);
    EXPECT_FALSE(bank->isVisible());
    ASSERT_NE(dlg.RechargeWnd(), nullptr);
    EXPECT_TRUE(dlg.RechargeWnd()->isVisible());
    // The recharge page has replaced the bank, so the bank must be shown again before its Back
    // button can be pressed.
    ShowBank();
    // Back hides the bank.
    ClickButton(bank, bank->Buttons(), CBankWnd::kBackBtn);
    EXPECT_FALSE(bank->isVisible());
    EXPECT_EQ(boxes.boxes.size(), 2u);
    // None of these buttons is a confirm button, so no request may leave the bank.
    EXPECT_TRUE(sent.empty());
}

// Here the recorder also passes the box on to the real message boxes. It has to be a real box
// because the answer to it, not the showing, opens the set page.
TEST_F(BankWndTest, ShowingWithoutASafePasswordAsksForOneFirst) {
    boxes.forward = &dlg.MsgBoxes();  // on the screen, to be answered
    dlg.SetSafePasswordFlag(false);
    ShowBank();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].code, MsgBoxCode::SetSafePassword);
    EXPECT_EQ(boxes.boxes[0].text, kSetFirst);
    // The answer selects the set page, which now stands where the change page was.
    EXPECT_FALSE(bank->Buttons()->IsButtonVisible(CBankWnd::kChangePsdBtn));
    EXPECT_TRUE(bank->Buttons()->IsButtonVisible(CBankWnd::kSetPsdBtn));
    // A fatal failure inside a helper only returns from the helper; this wrapper stops the test
    // too, so the page checks do not run on an unanswered box.
    ASSERT_NO_FATAL_FAILURE(AccountTest::AnswerBox(dlg.MsgBoxes(), kSetFirst));
    EXPECT_EQ(bank->ShownPage(), CBankWnd::kSetPage);
    EXPECT_EQ(bank->Buttons()->GetButtonState(CBankWnd::kSetPsdBtn), BTN_DISABLED);
}

// The change and set pages share one place, and the safe-password flag decides which of the two is
// offered. If one of them is open when the flag changes, the other takes over; with any other page
// open, only the buttons are exchanged.
TEST_F(BankWndTest, TheSafePasswordStateSwapsTheChangeAndSetPagesInPlace) {
    const struct {
        bool before;
        CBankWnd::Page shown;
        bool after;
        CBankWnd::Page want;
    } cases[] = {
        {false, CBankWnd::kSetPage, true, CBankWnd::kChangePage},
        {true, CBankWnd::kChangePage, false, CBankWnd::kSetPage},
        // Another page: only the buttons swap.
        {false, CBankWnd::kTakeOutPage, true, CBankWnd::kTakeOutPage},
        {true, CBankWnd::kStoragePage, false, CBankWnd::kStoragePage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " " + std::to_string(c.shown));
        dlg.SetSafePasswordFlag(c.before);
        ShowBank();
        // Indexed by the page value. The transfer entry is 0 because no case opens that page: its
        // button answers with a notice.
        const int buttons[] = {CBankWnd::kStorageBtn, CBankWnd::kTakeOutBtn, 0,
                               CBankWnd::kChangePsdBtn, CBankWnd::kSetPsdBtn};
        ClickButton(bank, bank->Buttons(), buttons[c.shown]);
        ASSERT_EQ(bank->ShownPage(), c.shown);
        // Taken before the flag changes and compared afterwards on the same button, even where the
        // swap has hidden that button. In the first case that is the set button, which was
        // disabled by its own click.
        const int state = bank->Buttons()->GetButtonState(buttons[c.shown]);
        dlg.SetSafePasswordFlag(c.after);
        EXPECT_EQ(dlg.HasSafePassword(), c.after);
        EXPECT_EQ(bank->ShownPage(), c.want);
        EXPECT_EQ(bank->Buttons()->IsButtonVisible(CBankWnd::kChangePsdBtn), c.after);
        EXPECT_EQ(bank->Buttons()->IsButtonVisible(CBankWnd::kSetPsdBtn), !c.after);
        // The button states are left as they were.
        EXPECT_EQ(bank->Buttons()->GetButtonState(buttons[c.shown]), state);
        // Each round needs a fresh showing; ShowBank on a bank already on the screen would not
        // start from the same state.
        bank->hide();
    }
}

// The texts must follow the values handed to the main window, with the total worked out from
// carried and bank gold. In 32 bits the second case would wrap to -294967296 and the third to -2.
TEST_F(BankWndTest, PlayerValuesShowTotalBankCarriedAndTheSecondValue) {
    const struct {
        int carried, inBank, second;
        const char *total, *bankText, *carriedText, *secondText;
    } cases[] = {
        {100, 250, 7, "350", "250", "100", "7"},
        // Each near the int32 limit: the total is summed in 64 bits.
        {2000000000, 2000000000, 0, "4000000000", "2000000000", "2000000000", "0"},
        {2147483647, 2147483647, -1, "4294967294", "2147483647", "2147483647", "-1"},
    };
    for (const auto& c : cases) {
        PlayerValueInfo values{};
        values.value2 = c.second;
        values.value3 = c.carried;
        values.value4 = c.inBank;
        dlg.SetBankValues(values);
        EXPECT_EQ(bank->ValueText(CBankWnd::kTotalText).text, c.total);
        EXPECT_EQ(bank->ValueText(CBankWnd::kBankText).text, c.bankText);
        EXPECT_EQ(bank->ValueText(CBankWnd::kCarriedText).text, c.carriedText);
        EXPECT_EQ(bank->ValueText(CBankWnd::kIngotText).text, c.secondText);
    }
    // Drawn in the text colour inside its rectangle.
    ShowBank();
    // The picture still holds the last case's total, 4294967294. After the zero values it must
    // show 0, so the pixels inside the rectangle have to differ.
    const QImage before = Testing::ScreenImage(bank);
    PlayerValueInfo none{};
    dlg.SetBankValues(none);
    const QImage after = Testing::ScreenImage(bank);
    const QRect total = bank->ValueText(CBankWnd::kTotalText).rect.ToQRect();
    int changed = 0;
    for (int y = total.top(); y < total.bottom(); ++y) {
        for (int x = total.left(); x < total.right(); ++x) {
            changed += before.pixel(x, y) != after.pixel(x, y) ? 1 : 0;
        }
    }
    // A single differing pixel is enough; the test asks whether the text is redrawn there, not how
    // it looks.
    EXPECT_GT(changed, 0);
    Testing::SaveScreenIfFailed(bank);
}

// An address is passed to the opener only if it starts as http or https. A file address, a plain
// path, an empty value and a missing key must all open nothing.
TEST_F(BankWndTest, TheFindPasswordLinkOpensWebAddressesOnly) {
    const struct {
        const char* ini;
        std::vector<std::string> opened;
    } cases[] = {
        {"[bank]\r\nfindbankpsdlink=https://example.com/find?a=1\r\n",
         {"https://example.com/find?a=1"}},
        {"[bank]\r\nfindbankpsdlink=http://example.com/\r\n", {"http://example.com/"}},
        {"[bank]\r\nfindbankpsdlink=file:///etc/passwd\r\n", {}},
        {"[bank]\r\nfindbankpsdlink=/usr/bin/xterm\r\n", {}},
        {"[bank]\r\nfindbankpsdlink=\r\n", {}},
        {"[other]\r\nx=1\r\n", {}},
    };
    ShowBank();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        // The file is rewritten while the bank is on the screen, so the link has to be read at the
        // click and not kept from the time the bank was built.
        home.Write("config.ini", c.ini);
        opened.clear();
        ClickButton(bank, bank->Buttons(), CBankWnd::kFindPsdBtn);
        EXPECT_EQ(opened, c.opened);
    }
}

TEST_F(BankWndTest, DepositThroughThePage) {
    dlg.SetSafePasswordFlag(true);
    ShowBank();
    ClickButton(bank, bank->Buttons(), CBankWnd::kStorageBtn);
    CStorageWnd* page = bank->StorageWnd();
    QLineEdit* edit = page->AmountEdit();
    // The bank holds 9, far from the carried 500, so a limit taken from the wrong value would show
    // up in the refusal text.
    SetGold(500, 9);
    const std::string refusal = "存入金币不能大于当前现持金币(500)，请重新输入。";
    const struct {
        const char* typed;
        const char* box;  // "" none
        std::vector<BankRequest> sent;
        const char* left;  // the edit afterwards
    } cases[] = {
        {"", "请输入要存入的金币数。", {}, ""},
        {"0", "请输入要存入的金币数。", {}, "0"},
        {"501", refusal.c_str(), {}, "501"},
        // Read whole, not wrapped round to 100.
        {"4294967396", refusal.c_str(), {}, "4294967396"},
        // Only digits can be typed.
        {"-5x", "", {BankInOutRequest{0, 5, ""}}, ""},
        {"500", "", {BankInOutRequest{0, 500, ""}}, ""},
    };
    // The amount must be at least 1 and at most the carried gold, so 501 is refused and 500
    // passes. The long number is 2^32 + 100, which in 32 bits would look like an acceptable 100.
    // From "-5x" only the 5 gets into the edit. A refusal keeps the text, a sent request empties
    // it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        boxes.boxes.clear();
        sent.clear();
        Type(edit, c.typed);
        ClickButton(page, page->Buttons(), CStorageWnd::kDepositBtn);
        EXPECT_EQ(BoxTexts(), std::string(c.box).empty() ? std::vector<std::string>{}
                                                         : std::vector<std::string>{c.box});
        // A deposit is kind 0 and carries an empty digest, as no password is asked for.
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(edit->text().toStdString(), c.left);
    }
    // "All" puts the carried gold in the edit.
    ClickButton(page, page->Buttons(), CStorageWnd::kAllBtn);
    EXPECT_EQ(edit->text().toStdString(), "500");
}

// Taking out needs a safe password, an amount, the password and enough gold in the bank. The first
// cases each break one rule, and the last meets them all.
TEST_F(BankWndTest, TakeOutThroughThePage) {
    ShowBank();
    CTakeOutWnd* page = bank->TakeOutWnd();
    SetGold(0, 1000);
    // No safe password: told before any other check, even with nothing typed.
    dlg.SetSafePasswordFlag(false);
    // Showing the bank can raise a box of its own; clearing makes sure the one counted below comes
    // from the button.
    boxes.boxes.clear();
    ClickButton(page, page->Buttons(), CTakeOutWnd::kTakeOutBtn);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].code, MsgBoxCode::SetSafePassword);
    EXPECT_EQ(boxes.boxes[0].text, kSetFirst);
    dlg.SetSafePasswordFlag(true);
    // The password edit takes 16 characters at most.
    Type(page->PasswordEdit(), "abcdefghijklmnopq");
    EXPECT_EQ(page->PasswordEdit()->text().toStdString(), "abcdefghijklmnop");
    EXPECT_EQ(page->PasswordEdit()->echoMode(), QLineEdit::Password);
    const std::string refusal = "取出金币超出银行最大金币(1000)\n请重新输入";
    const struct {
        const char *amount, *password, *box;
        std::vector<BankRequest> sent;
        bool emptied;
    } cases[] = {
        {"", "888888", "请输入要取出的金币数。", {}, false},
        {"5", "", "请输入银行密码。", {}, false},
        {"1001", "888888", refusal.c_str(), {}, false},
        {"4294967396", "888888", refusal.c_str(), {}, false},
        {"1000", "888888", "", {BankInOutRequest{1, 1000, kDigest888888}}, true},
    };
    // With 1000 in the bank, 1001 is refused and 1000 passes. 4294967396 is 2^32 + 100 and must
    // not be read as 100. The accepted request is kind 1 and, unlike a deposit, carries the
    // password's digest.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.amount) + "/" + c.password);
        boxes.boxes.clear();
        sent.clear();
        Type(page->AmountEdit(), c.amount);
        Type(page->PasswordEdit(), c.password);
        ClickButton(page, page->Buttons(), CTakeOutWnd::kTakeOutBtn);
        EXPECT_EQ(BoxTexts(), std::string(c.box).empty() ? std::vector<std::string>{}
                                                         : std::vector<std::string>{c.box});
        for (const RecordedBox& box : boxes.boxes) {
            EXPECT_EQ(box.code, MsgBoxCode::Notice);
            EXPECT_EQ(box.face, 0);
        }
        EXPECT_EQ(sent, c.sent);
        // An edit may be empty for two reasons: the request went out, or nothing was typed. In the
        // other cases the typed text must still be there, so the player can correct it.
        EXPECT_EQ(page->AmountEdit()->text().isEmpty(), c.emptied || c.amount[0] == '\0');
        EXPECT_EQ(page->PasswordEdit()->text().isEmpty(), c.emptied || c.password[0] == '\0');
    }
    // The accepted request left the recorded gold alone, so "all" fills in the full 1000 from the
    // bank.
    ClickButton(page, page->Buttons(), CTakeOutWnd::kAllBtn);
    EXPECT_EQ(page->AmountEdit()->text().toStdString(), "1000");
}

// The limits come from the server's settings, and each attempt below is chosen so that one rule
// alone can refuse it.
TEST_F(BankWndTest, TransferThroughThePageAgainstTheServersLimits) {
    dlg.SetSafePasswordFlag(true);
    ShowBank();
    // The bank never shows it; shown here by hand, it works as written.
    CTransferWnd* page = bank->TransferWnd();
    // The pages lie over one another at the same point, so the others are hidden to leave the
    // transfer page as the one on display.
    bank->StorageWnd()->hide();
    bank->TakeOutWnd()->hide();
    page->show();
    EXPECT_EQ(page->Edit(CTransferWnd::kAccountEdit)->maxLength(), 20);
    // Clears both records first, so the checks after a call see the result of that attempt alone.
    // The password is the same each time and is never the reason for a refusal.
    auto transfer = [&](const char* account, const char* repeated, const char* amount) {
        boxes.boxes.clear();
        sent.clear();
        Type(page->Edit(CTransferWnd::kAccountEdit), account);
        Type(page->Edit(CTransferWnd::kRepeatEdit), repeated);
        Type(page->Edit(CTransferWnd::kAmountEdit), amount);
        Type(page->Edit(CTransferWnd::kPasswordEdit), "888888");
        ClickButton(page, page->Buttons(), CTransferWnd::kTransferBtn);
    };
    SetGold(0, 10000);
    // Before the server's settings every limit is 0.
    transfer("10002", "10002", "200");
    // With both limits 0, an amount of 200 is over the largest allowed, so nothing can be sent
    // until the settings arrive.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"赠送金币不得少于 0, 不得大于 0"});
    EXPECT_TRUE(sent.empty());
    BankTransferCfg cfg{};
    cfg.value[0] = 1000;  // least balance
    cfg.value[1] = 5000;  // largest
    cfg.value[2] = 100;   // smallest
    dlg.SetTransferCfg(cfg);
    // The two account entries are compared as text: "0123" and "123" are the same number but still
    // count as different.
    transfer("0123", "123", "200");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"帐号两次输入不同，请重新输入"});
    // Equal entries made of digits, but 2^32 + 100 does not fit an int. It must be refused rather
    // than sent to account 100.
    transfer("4294967396", "4294967396", "200");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"请输入数字帐号"});
    EXPECT_TRUE(sent.empty());
    // The bank holds 10000, so the balance is no obstacle and the refusal of 6000 comes from the
    // largest amount, 5000.
    transfer("10002", "10002", "6000");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"赠送金币不得少于 100, 不得大于 5000"});
    // A refusal keeps the edits.
    EXPECT_EQ(page->Edit(CTransferWnd::kAmountEdit)->text().toStdString(), "6000");
    // Exactly the largest amount is allowed. The account goes out as a number, with the digest in
    // place of the password, and all the edits are emptied.
    transfer("10002", "10002", "5000");
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(sent, (std::vector<BankRequest>{BankTransferRequest{10002, 5000, kDigest888888}}));
    for (size_t i = 0; i < page->EditCount(); ++i) EXPECT_TRUE(page->Edit(i)->text().isEmpty());
    // 200 lies between 100 and 5000, so only the balance can refuse it: 800 is under the least
    // balance of 1000.
    SetGold(0, 800);
    transfer("10002", "10002", "200");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"银行金币不得少于 1000"});
}

// Follows one player from having no safe password to changing it. The steps build on each other:
// the set page must be open when the flag turns true, and the typed new password must survive the
// first refusal on the change page.
TEST_F(BankWndTest, SetAndChangeTheSafePasswordThroughThePages) {
    LobbyTest::LogCapture log(home.Path());
    // A known line, looked for at the end. Without it, a capture that recorded nothing would pass
    // the search for passwords.
    Log("the bank's road starts", LOG_INFO);
    dlg.SetSafePasswordFlag(false);
    ShowBank();
    ClickButton(bank, bank->Buttons(), CBankWnd::kSetPsdBtn);
    CSetBankPsdWnd* set = bank->SetBankPsdWnd();
    ASSERT_TRUE(set->isVisible());
    EXPECT_EQ(dlg.focusWidget(), set->Edit(CSetBankPsdWnd::kNewEdit));
    Type(set->Edit(CSetBankPsdWnd::kNewEdit), "abcdefghijklmnopq");
    EXPECT_EQ(set->Edit(CSetBankPsdWnd::kNewEdit)->text().size(), 16);
    // Two different passwords: told, both edits kept.
    boxes.boxes.clear();
    Type(set->Edit(CSetBankPsdWnd::kNewEdit), "888888");
    Type(set->Edit(CSetBankPsdWnd::kRepeatEdit), "888889");
    ClickButton(set, set->Buttons(), CSetBankPsdWnd::kSetBtn);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"新密码两次输入不同，请重新输入"});
    // Told apart from the short password below, where the edits are emptied: here the player can
    // correct the one that is wrong.
    EXPECT_EQ(set->Edit(CSetBankPsdWnd::kRepeatEdit)->text().toStdString(), "888889");
    // Five characters twice: emptied, then told.
    boxes.boxes.clear();
    // The two entries are equal, so the comparison passes and the length rule, at least 6
    // characters, is what refuses them.
    Type(set->Edit(CSetBankPsdWnd::kNewEdit), "abcde");
    Type(set->Edit(CSetBankPsdWnd::kRepeatEdit), "abcde");
    ClickButton(set, set->Buttons(), CSetBankPsdWnd::kSetBtn);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"密码少于6个字符，请重新输入！"});
    EXPECT_TRUE(set->Edit(CSetBankPsdWnd::kNewEdit)->text().isEmpty());
    EXPECT_TRUE(set->Edit(CSetBankPsdWnd::kRepeatEdit)->text().isEmpty());
    EXPECT_TRUE(sent.empty());
    // Reset empties without a word.
    Type(set->Edit(CSetBankPsdWnd::kNewEdit), "x");
    boxes.boxes.clear();
    ClickButton(set, set->Buttons(), CSetBankPsdWnd::kResetBtn);
    EXPECT_TRUE(set->Edit(CSetBankPsdWnd::kNewEdit)->text().isEmpty());
    EXPECT_TRUE(boxes.boxes.empty());
    // A first password goes with an empty old digest.
    Type(set->Edit(CSetBankPsdWnd::kNewEdit), "888888");
    Type(set->Edit(CSetBankPsdWnd::kRepeatEdit), "888888");
    ClickButton(set, set->Buttons(), CSetBankPsdWnd::kSetBtn);
    // Kind 1 is used for the safe password. The empty old digest says there was none before, and
    // the repeated entry is not part of the request.
    EXPECT_EQ(sent, (std::vector<BankRequest>{ModifyPasswordRequest{1, "", kDigest888888}}));
    // The main window's answer: the change page takes the set page's place.
    dlg.SetSafePasswordFlag(true);
    CChgBankPsdWnd* change = bank->ChgBankPsdWnd();
    // The set page was open when the flag changed, so the change page opens without a click and
    // takes the focus to its first edit.
    EXPECT_TRUE(change->isVisible());
    EXPECT_FALSE(set->isVisible());
    EXPECT_EQ(dlg.focusWidget(), change->Edit(CChgBankPsdWnd::kOldEdit));
    // The old password is asked for now.
    sent.clear();
    boxes.boxes.clear();
    // Seven characters, entered twice alike, satisfy the rules for the new password, so the
    // missing old one is the only thing left to complain about.
    Type(change->Edit(CChgBankPsdWnd::kNewEdit), "abcdefg");
    Type(change->Edit(CChgBankPsdWnd::kRepeatEdit), "abcdefg");
    ClickButton(change, change->Buttons(), CChgBankPsdWnd::kChangeBtn);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"请输入旧的安全密码"});
    // Only the old password is added. The second press succeeds because the refusal kept both new
    // entries.
    Type(change->Edit(CChgBankPsdWnd::kOldEdit), "888888");
    boxes.boxes.clear();
    ClickButton(change, change->Buttons(), CChgBankPsdWnd::kChangeBtn);
    EXPECT_TRUE(boxes.boxes.empty());
    ASSERT_EQ(sent.size(), 1u);
    // Points into the list of sent requests, so the list must not be cleared or added to before
    // the last use of modify below.
    const auto* modify = std::get_if<ModifyPasswordRequest>(&sent[0]);
    ASSERT_NE(modify, nullptr);
    EXPECT_EQ(modify->oldDigest, kDigest888888);
    // Only the length is checked for this digest; its value is taken from the request itself and
    // searched for in the log below.
    EXPECT_EQ(modify->newDigest.size(), 32u);
    for (size_t i = 0; i < change->EditCount(); ++i) {
        EXPECT_TRUE(change->Edit(i)->text().isEmpty());
    }
    // No password and no digest reached the log.
    const std::vector<std::string> texts = log.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "the bank's road starts"), texts.end());
    for (const std::string& text : texts) {
        // Both typed passwords and both digests are searched for as part of each log line, so one
        // embedded in a longer message is found as well.
        for (const std::string& secret : {std::string("888888"), std::string("abcdefg"),
                                          std::string(kDigest888888), modify->newDigest}) {
            EXPECT_EQ(text.find(secret), std::string::npos) << text;
        }
    }
}

// A running bank must take new colours from another skin folder, including pages that are not
// open, such as the set page.
TEST_F(BankWndTest, ASkinSwitchReloadsTheBankAndItsPages) {
    // A second skin: the default one copied, with other colours for the bank.
    std::filesystem::copy(home.File("resource"), home.File("skin2"),
                          std::filesystem::copy_options::recursive);
    // Replaces the copied file whole, so it holds just these three sections. The images stay those
    // of the default skin, which is why the size must be the same after the switch.
    home.Write("skin2/bank/config.ini",
               "[config]\r\ntextclr=1,2,3\r\n[storage]\r\nedittextclr=4,5,6\r\n"
               "editbkgclr=7,8,9\r\n[setbankpsd]\r\neditbkgclr=10,11,12\r\n");
    const QSize size = bank->size();
    // set.lock names the skin folder to use; ApplySkin then has to reload from there while the
    // window stays up.
    home.Write("set.lock", "[lobby]\r\nrespath=skin2\\\r\n");
    dlg.ApplySkin();
    EXPECT_EQ(bank->TextColour(), RGB(1, 2, 3));
    EXPECT_EQ(bank->StorageWnd()->EditTextColour(), RGB(4, 5, 6));
    // Asks the edit itself and not the page's stored colour, so a reload that forgets to recolour
    // the existing edits fails here.
    EXPECT_EQ(bank->StorageWnd()->AmountEdit()->palette().color(QPalette::Base), QColor(7, 8, 9));
    EXPECT_EQ(bank->SetBankPsdWnd()->EditBackgroundColour(), RGB(10, 11, 12));
    EXPECT_EQ(bank->size(), size);
}

}  // namespace
