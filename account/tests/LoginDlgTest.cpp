/*
 * Drives a login window with simulated mouse and key input and checks what comes out of it:
 * commands to its owner, message boxes, painted pixels and the remembered accounts in set.lock. A
 * test first writes what the window is built from (skin, config.ini, remembered accounts) and then
 * calls Open(), because the window reads these as it is built; many tests open a new window for
 * each row of a case table. Input goes to the edits, the buttons or the drop list, and the answers
 * are read back from the fixture's recorders: owner for login commands, boxes for message boxes,
 * opened for web addresses. The recorders outlive the window, so loops that check them clear them
 * on each pass. The drop list's timing runs on the fixture's clock, now, which a test moves by
 * hand.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <string>
#include <vector>

#include "account/LoginDlg.h"
#include "account/tests/LoginFixture.h"
#include "data/UserSet.h"
#include "platform/Process.h"
#include "platform/WebLink.h"
#include "skin/HtmlView.h"
#include "skin/TextTipDlg.h"
#include "skin/tests/LinkBoxCheck.h"
#include "testing/HttpHost.h"
#include "testing/ScopedEnv.h"
#include "testing/WindowSystem.h"
#include "util/Md5.h"

namespace AccountTest {
namespace {

// Two different digests, so that the one sent at a login tells which slot it was read from. They
// are not tied to the accounts their names suggest: some tests store kDigestAbc for "xyz" or
// "new".
const std::string kDigestAbc = SaltedPasswordDigest("abc-secret");
const std::string kDigestAbd = SaltedPasswordDigest("abd-secret");

class LoginDlgTest : public LoginDlgFixture {};

TEST_F(LoginDlgTest, BuildsFromTheDefaultSkin) {
    CLoginDlg& login = Open();
    const QImage background(QString::fromStdString(home.File("resource/login/bkg.png")));
    ASSERT_FALSE(background.isNull());
    // The window is one pixel wider and higher than its background picture: a picture of 480 x 310
    // would give 481 x 311.
    EXPECT_EQ(login.size(), background.size() + QSize(1, 1));
    struct Place {
        int id;
        int x, y;
        bool visible;
    };
    // Buttons 1002 and 1003 share the place (340, 233) and take turns: 1002 starts a login, 1003
    // stands there while one is under way. The hidden one has its full rectangle all the same,
    // which is why emptiness and visibility are checked apart.
    for (const Place& p :
         {Place{1001, 456, 3, true}, Place{1005, 304, 209, true}, Place{1004, 340, 193, true},
          Place{1002, 340, 233, true}, Place{1003, 340, 233, false}}) {
        const Rect r = login.Buttons()->GetButtonRect(p.id);
        EXPECT_EQ(QPoint(r.left, r.top), QPoint(p.x, p.y)) << p.id;
        EXPECT_FALSE(r.IsEmpty()) << p.id;
        EXPECT_EQ(login.Buttons()->IsButtonVisible(p.id), p.visible) << p.id;
    }
    EXPECT_EQ(login.AccountEdit()->geometry(), QRect(150, 204, 145, 18));
    EXPECT_EQ(login.PasswordEdit()->geometry(), QRect(150, 244, 145, 18));
    EXPECT_EQ(login.PasswordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(login.AccountEdit()->maxLength(), 16);
    EXPECT_EQ(login.CheckGroup()->GetItemRect(500), (Rect{150, 277, 230, 295}));
    EXPECT_FALSE(login.CheckGroup()->IsChecked(500));
    EXPECT_EQ(login.FindLink().text, "找回密码");
    EXPECT_EQ(login.FindLink().rect, (Rect{255, 278, 315, 293}));
    ASSERT_NE(login.FindLink().font, nullptr);
    EXPECT_TRUE(login.FindLink().font->underline());
    EXPECT_EQ(login.AdvertView()->geometry(), QRect(6, 25, 468, 154));
    EXPECT_FALSE(login.AdvertView()->isVisible());
    // The drop list: 180 x 25, hidden, with delete buttons from the skin.
    EXPECT_EQ(login.UserNameDlg()->size(), QSize(180, 25));
    EXPECT_FALSE(login.UserNameDlg()->isVisible());
    EXPECT_NE(login.UserNameDlg()->DeleteImage(), nullptr);
    // The default skin gives every colour, and text stands out from the edit background.
    EXPECT_NE(login.EditTextColour(), login.EditBackgroundColour());
    // The skin's colours reach the edits through their palettes: Base is what lies behind the
    // text, Text the letters.
    EXPECT_EQ(login.AccountEdit()->palette().color(QPalette::Base),
              ToQColor(login.EditBackgroundColour()));
    EXPECT_EQ(login.AccountEdit()->palette().color(QPalette::Text),
              ToQColor(login.EditTextColour()));
    Testing::SaveScreenIfFailed(&login);
}

TEST_F(LoginDlgTest, PaintsBackgroundLinkButtonsAndCheckFromTheSkin) {
    const LoginColours colours;
    // Strips in this skin give a colour to each state, so a single pixel tells both which picture
    // was drawn and in which state.
    WriteLoginSkin(home, "flat", colours);
    home.Write("config.ini", "[login]\r\nfindlink=https://example.com/find\r\n");
    CLoginDlg& login = Open("flat");
    EXPECT_EQ(login.size(), QSize(481, 311));
    const QImage before = Testing::ScreenImage(&login);
    EXPECT_EQ(before.pixelColor(100, 150), colours.background);
    // The points lie a few pixels inside the items: (460, 8) is (4, 5) into the close button at
    // (456, 3), and (345, 240) is (5, 7) into the login button at (340, 233). Index 0 is the first
    // frame of a strip, the button at rest.
    EXPECT_EQ(before.pixelColor(460, 8), colours.close[0]);
    EXPECT_EQ(before.pixelColor(306, 212), colours.dropButton[0]);
    EXPECT_EQ(before.pixelColor(345, 200), colours.regist[0]);
    EXPECT_EQ(before.pixelColor(345, 240), colours.login[0]);
    EXPECT_EQ(before.pixelColor(152, 280), colours.check[0]);
    // The link's text in the skin's text colour, somewhere in its rectangle.
    bool linkDrawn = false;
    // Where the glyphs fall depends on the font, so the scan asks for one pixel of the full text
    // colour anywhere in the link's rectangle, 255 to 314 across and 278 to 292 down.
    for (int y = 278; y < 293 && !linkDrawn; ++y) {
        for (int x = 255; x < 315; ++x) {
            if (before.pixelColor(x, y) == Colour(colours.textColour)) linkDrawn = true;
        }
    }
    EXPECT_TRUE(linkDrawn);
    // Logging in swaps the login button for the logging-in one.
    TypeInto(login.AccountEdit(), "someone");
    TypeInto(login.PasswordEdit(), "pw");
    // The owner merely records the command and gives no answer, so the window stays in the
    // logging-in state and can be painted in it.
    ClickButton(1002);
    const QImage after = Testing::ScreenImage(&login);
    // The same point as for the login button above, since both buttons share one place.
    EXPECT_EQ(after.pixelColor(345, 240), colours.loggingIn[0]);
    Testing::SaveScreenIfFailed(&login);
}

TEST_F(LoginDlgTest, CompletesTypedAccountsFromTheRememberedOnes) {
    struct Case {
        const char* what;
        std::vector<RememberedAccount> remembered;
        // What is typed, key by key (Home, Left and Backspace by name).
        std::vector<std::string> keys;
        // What the edits show after the last key. The password is the mask: six stars stand for a
        // remembered digest whatever the password's length, and an empty edit means that the
        // account has none.
        std::string account, selected, password;
        int caret;
        bool digest;
    };
    // One account has a digest and the other has none, so the password edit shows which of them
    // was matched.
    const std::vector<RememberedAccount> abcAbd = {{"abc", kDigestAbc}, {"abd", ""}};
    // In the first case "ab" fits both accounts and slot 0 wins: the text becomes "abc" with "c"
    // selected, so a next key would replace the "c". Backspace there removes the selected "c", and
    // "ab" must stay as it is, or the completed part could never be deleted. In the caret case "b"
    // matches nothing, Home goes to the front and "a" makes "ab", which is completed to "abc"; the
    // caret stays at 1, after the typed "a", with nothing selected.
    const std::vector<Case> cases = {
        {"completes with the rest selected and the digest filled in",
         abcAbd,
         {"a", "b"},
         "abc",
         "c",
         "******",
         3,
         true},
        {"the first match in slot order",
         {{"abd", ""}, {"abc", kDigestAbc}},
         {"a", "b"},
         "abd",
         "d",
         "",
         3,
         false},
        {"a typed full name", abcAbd, {"a", "b", "d"}, "abd", "", "", 3, false},
        {"Backspace after completing does not complete again",
         abcAbd,
         {"a", "b", "Backspace"},
         "ab",
         "",
         "",
         2,
         false},
        {"a caret inside the text leaves no selection",
         abcAbd,
         {"b", "Home", "a"},
         "abc",
         "",
         "******",
         1,
         true},
        {"case-sensitive", abcAbd, {"A", "b"}, "Ab", "", "", 2, false},
        {"no remembered account begins the text", abcAbd, {"x"}, "x", "", "", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The remembered accounts live in this file, so it is removed to keep the accounts of the
        // case before out of this one.
        std::filesystem::remove(SetLock());
        Remember(c.remembered);
        CLoginDlg& login = Open();
        // Slot 0 is filled in at start; start from an empty edit.
        QLineEdit* edit = login.AccountEdit();
        Testing::ReplaceText(edit, "");
        ASSERT_EQ(AccountText(), "");
        // Home and Backspace go in as key presses and anything else as typed text, so a case can
        // move the caret or delete between two letters.
        for (const std::string& key : c.keys) {
            if (key == "Home") {
                Testing::Key(edit, Qt::Key_Home);
            } else if (key == "Backspace") {
                Testing::Key(edit, Qt::Key_Backspace);
            } else {
                Testing::Type(edit, QString::fromStdString(key));
            }
        }
        EXPECT_EQ(AccountText(), c.account);
        EXPECT_EQ(SelectedText(), c.selected);
        // After a completion the caret stands at the end of the whole name, not after the typed
        // part: 3 for "abc" when "ab" was typed.
        EXPECT_EQ(edit->cursorPosition(), c.caret);
        EXPECT_EQ(PasswordText(), c.password);
        EXPECT_EQ(login.HasStoredDigest(), c.digest);
    }
}

TEST_F(LoginDlgTest, ShowsTheNewestRememberedAccountAndSendsItsDigestAsStored) {
    // The order given is the slot order: "abc" goes to slot 0, the newest, which is the one filled
    // in at start.
    Remember({{"abc", kDigestAbc}, {"abd", kDigestAbd}});
    CLoginDlg& login = Open();
    EXPECT_EQ(AccountText(), "abc");
    EXPECT_EQ(PasswordText(), "******");
    EXPECT_EQ(login.CurrentAccount(), "abc");
    ASSERT_EQ(login.UserNameDlg()->Lines().Lines().size(), 2u);
    EXPECT_EQ(login.UserNameDlg()->Lines().Lines()[1].account, "abd");
    EXPECT_EQ(login.UserNameDlg()->height(), 45);
    TypeInto(login.PasswordEdit(), "");  // the click that puts the caret there
    Testing::Key(login.PasswordEdit(), Qt::Key_Return);
    const auto logins = owner.Logins();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].login.account, "abc");
    // The stored digest goes out unchanged. Had the window hashed what the edit shows, this would
    // be the digest of six stars.
    EXPECT_EQ(logins[0].login.passwordDigest, kDigestAbc);
    EXPECT_EQ(login.State(), CLoginDlg::LoginState::LoggingIn);
}

TEST_F(LoginDlgTest, SendsTheSaltedDigestOfATypedPasswordOnceWhileLoggingIn) {
    CLoginDlg& login = Open();
    TypeInto(login.AccountEdit(), "player1");
    // Chinese characters beside plain letters, because the two have different bytes in UTF-8 and
    // in the ANSI encoding, and the digest depends on which bytes are hashed.
    TypeInto(login.PasswordEdit(), "密码pw");
    Testing::Key(login.PasswordEdit(), Qt::Key_Return);
    EXPECT_FALSE(login.Buttons()->IsButtonVisible(1002));
    EXPECT_TRUE(login.Buttons()->IsButtonVisible(1003));
    // Enter again, in either edit or the window, and the button: nothing more is sent.
    Testing::Key(login.PasswordEdit(), Qt::Key_Return);
    // Typing nothing leaves the text alone and just moves the focus to this edit. Key_Enter in the
    // next step is the keypad's key, a different code from Key_Return.
    TypeInto(login.AccountEdit(), "");
    Testing::Key(login.AccountEdit(), Qt::Key_Enter);
    KeyToWindow(Qt::Key_Return);
    auto logins = owner.Logins();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].login.account, "player1");
    // Worked out here by hand instead of through SaltedPasswordDigest, so that a change to the
    // salt, its place after the password or the conversion to ANSI fails this test. Accounts
    // already registered depend on all three.
    EXPECT_EQ(logins[0].login.passwordDigest, Md5Hex(Utf8ToAnsi("密码pw") + "@vlm"));
    // Refused: the second click sends the same digest without reading the edit again.
    login.ResetLoginButton();
    EXPECT_TRUE(login.Buttons()->IsButtonVisible(1002));
    EXPECT_FALSE(login.Buttons()->IsButtonVisible(1003));
    // Set straight, as no typing can: no change notice, the edit is not typed in.
    login.PasswordEdit()->setText("not read");
    ClickButton(1002);
    logins = owner.Logins();
    ASSERT_EQ(logins.size(), 2u);
    // The edit now says "not read", whose digest would differ. Equal digests show that the one
    // kept from the first login was sent again.
    EXPECT_EQ(logins[1].login.passwordDigest, logins[0].login.passwordDigest);
    // Typing in the password edit discards the kept digest.
    login.ResetLoginButton();
    TypeInto(login.PasswordEdit(), "x");
    EXPECT_FALSE(login.HasStoredDigest());
    ClickButton(1002);
    logins = owner.Logins();
    ASSERT_EQ(logins.size(), 3u);
    // The edit still held the text set above, so one typed "x" makes it "not readx". With the kept
    // digest dropped, that whole text is hashed.
    EXPECT_EQ(logins[2].login.passwordDigest, SaltedPasswordDigest("not readx"));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(LoginDlgTest, AnEmptyAccountOrPasswordIsToldAndNothingIsSent) {
    struct Case {
        const char* account;
        const char* password;
        const char* told;
    };
    // Each case leaves one edit empty and fills the other, so the text told must name the one that
    // is missing.
    for (const Case& c : {Case{"", "pw", "请输入帐号"}, Case{"someone", "", "请输入密码"}}) {
        SCOPED_TRACE(c.told);
        // Both recorders belong to the fixture and would still hold the box and the messages of
        // the case before.
        boxes.boxes.clear();
        owner.msgs.clear();
        CLoginDlg& login = Open();
        TypeInto(login.AccountEdit(), c.account);
        TypeInto(login.PasswordEdit(), c.password);
        ClickButton(1002);
        EXPECT_TRUE(owner.Logins().empty());
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, c.told);
        EXPECT_EQ(boxes.boxes[0].code, MsgBoxCode::Notice);
        EXPECT_EQ(boxes.boxes[0].face, 0);
        EXPECT_EQ(boxes.boxes[0].buttons, MsgBoxButtons::Ok);
        // Back to idle with the edits as they were.
        EXPECT_EQ(login.State(), CLoginDlg::LoginState::Idle);
        EXPECT_TRUE(login.Buttons()->IsButtonVisible(1002));
        EXPECT_FALSE(login.Buttons()->IsButtonVisible(1003));
        EXPECT_EQ(AccountText(), c.account);
        EXPECT_EQ(PasswordText(), c.password);
    }
}

TEST_F(LoginDlgTest, WithoutAMainWindowNothingIsToldAndNothingIsSent) {
    // Set before Open(), so that the window never has a main window to turn to.
    withoutLobby = true;
    CLoginDlg& login = Open();
    // Both edits are empty, which with a main window would be answered by a box. Here the click
    // ends in Idle again without one, so the button can be used once more.
    ClickButton(1002);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(owner.Logins().empty());
    EXPECT_EQ(login.State(), CLoginDlg::LoginState::Idle);
}

TEST_F(LoginDlgTest, ADisabledLoginButtonLogsNothingIn) {
    CLoginDlg& login = Open();
    TypeInto(login.AccountEdit(), "someone");
    TypeInto(login.PasswordEdit(), "pw");
    // State 3 is the disabled one. Enter in an edit does not pass through the button, so the login
    // itself has to look at the button's state for the key to do nothing.
    login.Buttons()->SetButtonState(1002, 3);
    Testing::Key(login.PasswordEdit(), Qt::Key_Return);
    EXPECT_TRUE(owner.Logins().empty());
    EXPECT_EQ(login.State(), CLoginDlg::LoginState::Idle);
}

TEST_F(LoginDlgTest, ButtonsAndKeysSendTheirCommands) {
    // act does one thing to the window, and sent lists the wParam of each WM_LOBBY_LOGIN message
    // that follows, in order. The values are the ids of the buttons: Escape and the system's close
    // send 1001, just as the close button does.
    struct Case {
        const char* what;
        std::function<void(CLoginDlg&)> act;
        std::vector<WPARAM> sent;
    };
    const std::vector<Case> cases = {
        {"close button", [this](CLoginDlg&) { ClickButton(1001); }, {1001}},
        {"Escape in the account edit",
         [](CLoginDlg& d) {
             // Puts the focus in the edit without changing its text, so that Escape is pressed
             // there and has to find its way to the window.
             TypeInto(d.AccountEdit(), "");
             Testing::Key(d.AccountEdit(), Qt::Key_Escape);
         },
         {1001}},
        {"Escape in the window", [this](CLoginDlg&) { KeyToWindow(Qt::Key_Escape); }, {1001}},
        {"register button", [this](CLoginDlg&) { ClickButton(1004); }, {1004}},
        {"the system's close",
         [](CLoginDlg& d) {
             // A close request as the window system delivers it. The window turns it into the
             // close command and stays on the screen, as the visibility check in the loop
             // requires.
             QWindowSystemInterface::handleCloseEvent(d.windowHandle());
             Testing::Settle();
         },
         {1001}},
        // Straight to the handler: that button shows only while a login is under way, and
        // the login would send its own command first.
        {"logging-in button", [](CLoginDlg& d) { d.OnBtnClick(1003); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        owner.msgs.clear();
        CLoginDlg& login = Open();
        c.act(login);
        std::vector<WPARAM> sent;
        for (const OwnerRecorder::Msg& m : owner.msgs) {
            EXPECT_EQ(m.id, WM_LOBBY_LOGIN);
            sent.push_back(m.wParam);
        }
        EXPECT_EQ(sent, c.sent);
        EXPECT_TRUE(login.isVisible());  // hiding it is the main window's business
    }
}

TEST_F(LoginDlgTest, APressDragsTheWindowOnlyInTheTopBandOffTheButtons) {
    struct Case {
        QPoint at;
        int drags;
    };
    // At x = 200 a press on rows 0 to 30 starts a drag and one on row 31 does not. (460, 8) lies
    // inside that band but on the close button, which takes the press for itself.
    for (const Case& c : {Case{{200, 0}, 1}, Case{{200, 30}, 1}, Case{{200, 31}, 0},
                          Case{{460, 8}, 0}, Case{{100, 150}, 0}}) {
        // A new window for each case, so drags counts from 0: the second case expects 1 again, not
        // 2.
        TestLoginDlg& login = Open();
        Testing::Press(&login, c.at);
        Testing::Release(&login, c.at);
        EXPECT_EQ(login.drags, c.drags) << c.at.x() << "," << c.at.y();
    }
}

TEST_F(LoginDlgTest, TheRememberCheckFollowsTheAccountsSettingsFile) {
    // Through the safe file name: "../x" must not read UserSet/../x.ini.
    home.Write("UserSet/abc.ini", "[login]\r\nremember=1\r\n");
    home.Write("UserSet/abd.ini", "[login]\r\nremember=0\r\n");
    home.Write("x.ini", "[login]\r\nremember=1\r\n");
    // The dots of the name are written as %2E, so "../x" becomes the name of a file inside UserSet
    // and does not climb out of it. The home folder's x.ini, written above, is what a plain
    // joining of the paths would read.
    const std::string unsafe = UserSetPath(home.Path(), "../x");
    ASSERT_NE(unsafe.find("%2E"), std::string::npos);
    // home.Write takes a path below the home folder, so the home part is cut off the full path.
    home.Write(unsafe.substr(home.Path().size()), "[login]\r\nremember=1\r\n");
    // "zzz" has no settings file, so the check of the window as opened comes from none of the
    // files written here.
    Remember({{"zzz", ""}});
    CLoginDlg& login = Open();
    struct Case {
        const char* account;
        bool checked;
    };
    // "abe" has no file and reads as off. It stands right before "../x", so the check must really
    // switch on for that name and cannot be left over from the account before.
    for (const Case& c : {Case{"abc", true}, Case{"abd", false}, Case{"abe", false},
                          Case{"../x", true}, Case{"abc", true}}) {
        login.SetAccountText(c.account);
        EXPECT_EQ(login.CheckGroup()->IsChecked(500), c.checked) << c.account;
    }
    // With the encoded file gone, x.ini in the home folder still says remember=1. The check was on
    // for "abc", so it must go off now; if it stayed on, the file outside UserSet had been read or
    // the old state kept.
    std::filesystem::remove(unsafe);
    login.SetAccountText("../x");
    EXPECT_FALSE(login.CheckGroup()->IsChecked(500)) << "read outside UserSet";
}

TEST_F(LoginDlgTest, SavesWithTheRememberCheckAndReadsItBackAfterARestart) {
    Remember({{"abd", kDigestAbd}, {"abc", kDigestAbc}});
    CLoginDlg& login = Open();
    // Check off: the account moves to slot 0 and its old digest is dropped.
    ASSERT_FALSE(login.CheckGroup()->IsChecked(500));
    // Before the save the slots are "abd", "abc"; after it they are "abc", "abd". The account is
    // moved, not added a second time, and "abd" takes its own digest along to slot 1.
    login.SaveAccounts("abc", kDigestAbc);
    EXPECT_EQ(User("username0"), "abc");
    EXPECT_EQ(User("password0"), "");
    EXPECT_EQ(User("username1"), "abd");
    EXPECT_NE(User("password1"), "");
    // The drop list is not changed by a save.
    EXPECT_EQ(login.UserNameDlg()->Lines().Lines()[0].account, "abd");
    // Check on: the digest is remembered, protected.
    AccountTest::ClickCheck(&login, login.CheckGroup(), 500);
    ASSERT_TRUE(login.CheckGroup()->IsChecked(500));
    login.SaveAccounts("new", kDigestAbc);
    EXPECT_TRUE(HasAllUserKeys());
    // The digest may not stand in the file as plain text, since the digest alone is enough to log
    // in: it is what the window sends.
    EXPECT_EQ(home.Read("set.lock").find(kDigestAbc), std::string::npos);
    // A new window reads it back.
    CLoginDlg& again = Open();
    // From here on the fixture's helpers read and click the new window, not the one that did the
    // saving.
    EXPECT_EQ(AccountText(), "new");
    EXPECT_EQ(PasswordText(), "******");
    ClickButton(1002);
    const auto logins = owner.Logins();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].login.account, "new");
    EXPECT_EQ(logins[0].login.passwordDigest, kDigestAbc);
    // Saving "new" pushed the others down by one: "new", "abc", "abd".
    EXPECT_EQ(again.Accounts().Slot(2).account, "abd");
}

TEST_F(LoginDlgTest, ATamperedRememberedDigestReadsAsNone) {
    Remember({{"abc", kDigestAbc}});
    std::string bytes = home.Read("set.lock");
    // The key with its equals sign is 10 characters long, so 20 past its start is the character at
    // index 10 of the stored value, well inside it.
    const size_t at = bytes.find("password0=") + 20;
    // Picks a character that surely differs from the one there; writing a fixed one could leave
    // the value as it was.
    bytes[at] = bytes[at] == '0' ? '1' : '0';
    home.Write("set.lock", bytes);
    CLoginDlg& login = Open();
    // The name is stored apart from the digest and is still filled in. Just the password is lost,
    // and the login then asks for it as for an account without a digest.
    EXPECT_EQ(AccountText(), "abc");
    EXPECT_EQ(PasswordText(), "");
    EXPECT_FALSE(login.HasStoredDigest());
    ClickButton(1002);
    EXPECT_TRUE(owner.Logins().empty());
    ASSERT_EQ(BoxTexts(), std::vector<std::string>{"请输入密码"});
}

TEST_F(LoginDlgTest, AnAccountChosenInTheDropListIsFilledIn) {
    Remember({{"abc", ""}, {"abd", kDigestAbd}});
    CLoginDlg& login = Open();
    // The drop list's message as its click sends it (the click itself:
    // TheDropListChoosesAndDeletesThroughTheLoginWindow).
    const std::string name = "abd";
    // In wParam, 1 means chosen and 2 deleted; lParam carries a pointer to the account's name, so
    // the string must live until the call returns.
    login.OnMessage(WM_ACCOUNTLIST_NOTIFY, 1, reinterpret_cast<LPARAM>(name.c_str()));
    EXPECT_EQ(AccountText(), "abd");
    EXPECT_EQ(login.AccountEdit()->cursorPosition(), 3);
    EXPECT_EQ(SelectedText(), "");
    EXPECT_TRUE(login.AccountEdit()->hasFocus());
    EXPECT_EQ(login.CurrentAccount(), "abd");
    EXPECT_EQ(PasswordText(), "******");
    ClickButton(1002);
    ASSERT_EQ(owner.Logins().size(), 1u);
    EXPECT_EQ(owner.Logins()[0].login.passwordDigest, kDigestAbd);
    // A name without a digest leaves the password to be typed.
    login.ResetLoginButton();
    const std::string plain = "abc";
    // "abc" has no digest, so the one of "abd" kept by the window must go too; otherwise the next
    // login would send "abc" with the digest of another account.
    login.OnMessage(WM_ACCOUNTLIST_NOTIFY, 1, reinterpret_cast<LPARAM>(plain.c_str()));
    EXPECT_EQ(AccountText(), "abc");
    EXPECT_EQ(PasswordText(), "");
    EXPECT_FALSE(login.HasStoredDigest());
}

TEST_F(LoginDlgTest, DeletingAnAccountForgetsItAndFillsInTheNewestLeft) {
    struct Case {
        const char* what;
        std::string shown;    // typed over the edit before the deletion ("" keeps slot 0)
        std::string deleted;  // the name deleted
        std::vector<std::string> left;
        std::string account, password;
    };
    // The slots start as "abc" without a digest, then "abd" and "xyz" with one. Deleting "abc"
    // moves "abd" to slot 0, and its stars appear. Deleting "abd" closes the gap, so "xyz" moves
    // from slot 2 to slot 1 while "abc" stays filled in. Unused slots at the end read as empty
    // names.
    const std::vector<Case> cases = {
        {"the account shown", "", "abc", {"abd", "xyz", "", "", ""}, "abd", "******"},
        {"another account", "", "xyz", {"abc", "abd", "", "", ""}, "abc", ""},
        {"the newest without a digest", "", "abd", {"abc", "xyz", "", "", ""}, "abc", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(SetLock());
        Remember({{"abc", ""}, {"abd", kDigestAbd}, {"xyz", kDigestAbc}});
        CLoginDlg& login = Open();
        // The drop list's message as its delete button sends it.
        login.OnMessage(WM_ACCOUNTLIST_NOTIFY, 2, reinterpret_cast<LPARAM>(c.deleted.c_str()));
        std::vector<std::string> left;
        for (int i = 0; i < 5; ++i) left.push_back(User("username" + std::to_string(i)));
        EXPECT_EQ(left, c.left);
        // Emptied slots keep their keys in the file; a deletion clears the values and does not
        // remove the lines.
        EXPECT_TRUE(HasAllUserKeys());
        EXPECT_EQ(AccountText(), c.account);
        EXPECT_EQ(PasswordText(), c.password);
        EXPECT_EQ(login.CurrentAccount(), c.account);
        EXPECT_EQ(login.AccountEdit()->cursorPosition(), static_cast<int>(c.account.size()));
    }
}

TEST_F(LoginDlgTest, DeletingTheLastAccountEmptiesBothEdits) {
    Remember({{"abc", kDigestAbc}});
    CLoginDlg& login = Open();
    // The drop list's message as its delete button sends it.
    login.OnMessage(WM_ACCOUNTLIST_NOTIFY, 2, reinterpret_cast<LPARAM>("abc"));
    EXPECT_EQ(AccountText(), "");
    EXPECT_EQ(PasswordText(), "");
    EXPECT_FALSE(login.HasStoredDigest());
    EXPECT_EQ(User("username0"), "");
    EXPECT_TRUE(HasAllUserKeys());
}

TEST_F(LoginDlgTest, TheDropListButtonOpensClosesAndRespectsTheFocusLoss) {
    Remember({{"abc", ""}, {"abd", ""}});
    CLoginDlg& login = Open();
    CUserNameDlg* list = login.UserNameDlg();
    login.move(100, 80);
    ClickButton(1005);
    ASSERT_TRUE(list->isVisible());
    // The list opens at a fixed offset from the window's corner, which puts it right under the
    // account edit: that edit ends at 204 + 18 = 222, and the list begins at 224.
    EXPECT_EQ(list->pos(), QPoint(100 + 143, 80 + 224));
    EXPECT_EQ(list->size(), QSize(180, 45));
    // The list hides when it loses the activation, so it must really have it before the steps that
    // take it away.
    ASSERT_TRUE(QTest::qWaitForWindowActive(list));
    // A second click with the list still focused closes it.
    ClickButton(1005);
    EXPECT_FALSE(list->isVisible());
    // The click on the button takes the focus first: the list hides and notes the time; the
    // click that follows within 150 ms leaves it closed, a later one opens it.
    struct Case {
        int64_t after;
        bool open;
    };
    // after is how far the clock moves between the hiding and the click. 150 still counts as the
    // same click and 151 does not. With -5 the clock has been set back, and the list stays closed
    // as well.
    for (const Case& c : {Case{0, false}, Case{150, false}, Case{-5, false}, Case{151, true}}) {
        SCOPED_TRACE(c.after);
        // On the first pass the clock has not moved since the button closed the list, and this
        // click must still open it: a closing by the button does not start the 150 ms wait.
        if (!list->isVisible()) ClickButton(1005);
        list->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(list));
        // The clock stands still while the real focus change is waited for, so the time noted by
        // the list can be compared exactly.
        const int64_t hiddenAt = now;
        login.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }, 5000));
        EXPECT_EQ(list->HideTimeMs(), hiddenAt);
        now += c.after;
        ClickButton(1005);
        EXPECT_EQ(list->isVisible(), c.open);
        // Moves well past the 150 ms, so that the click at the top of the next pass opens the
        // list.
        now += 1000;
    }
}

TEST_F(LoginDlgTest, TheFindPasswordLinkOpensWebAddressesOnARelease) {
    struct Case {
        const char* link;
        bool opens;
    };
    // An address opens when it starts with http or https. Other schemes and a bare path are
    // dropped, since the address comes from a settings file and could otherwise start a program or
    // show a local file.
    for (const Case& c : {Case{"https://example.com/find?x=1", true},
                          Case{"http://example.com/f", true}, Case{"file:///etc/passwd", false},
                          Case{"javascript:alert(1)", false}, Case{"/usr/bin/xterm", false}}) {
        SCOPED_TRACE(c.link);
        opened.clear();
        home.Write("config.ini", std::string("[login]\r\nfindlink=") + c.link + "\r\n");
        CLoginDlg& login = Open();
        Testing::MoveTo(&login, QPoint(100, 150));
        EXPECT_EQ(login.cursor().shape(), Qt::ArrowCursor);
        Testing::MoveTo(&login, QPoint(260, 285));
        // The hand shows for all the links listed, also for those that a click will not open: the
        // scheme is looked at on the click, not on the move.
        EXPECT_EQ(login.cursor().shape(), Qt::PointingHandCursor);
        Click(&login, QPoint(260, 285));
        Click(&login, QPoint(315, 285));  // the right edge lies outside
        // Two clicks were made and at most one address is expected. The rectangle runs from 255 up
        // to but not including 315, so the second click falls beside it.
        EXPECT_EQ(opened, c.opens ? std::vector<std::string>{c.link} : std::vector<std::string>{});
    }
}

TEST_F(LoginDlgTest, AFindPasswordLinkWithNoBrowserToOpenItTellsItsAddress) {
    // A computer without xdg-open or a browser named in the environment.
    const Testing::ScopedEnv path("PATH", home.File("nothing"));
    const Testing::ScopedEnv browser("BROWSER", "");
    const Testing::ScopedEnv defaultBrowser("DEFAULT_BROWSER", "");
    // Comes after the three variables are set, so that the opener works from these values and not
    // from those the process started with.
    Platform::ForgetStartEnvironment();
    home.Write("config.ini", "[login]\r\nfindlink=https://example.com/find?x=1\r\n");
    CLoginDlg& login = Open();
    // Replaces the fixture's recording opener by the real one, which finds nothing to run here and
    // so leads to the box with the address.
    login.SetUrlOpener([](const std::string& url) { return Platform::OpenWebUrl(url); });
    Testing::MoveTo(&login, QPoint(260, 285));
    Click(&login, QPoint(260, 285));
    SkinTest::ExpectLinkBoxGivesAddress("https://example.com/find?x=1");
}

TEST_F(LoginDlgTest, WithoutAFindLinkThereIsNoHandAndNothingOpens) {
    CLoginDlg& login = Open();
    // The point that shows the hand in the tests above. The link's rectangle is there without an
    // address too, so the address must be looked at as well.
    Testing::MoveTo(&login, QPoint(260, 285));
    EXPECT_EQ(login.cursor().shape(), Qt::ArrowCursor);
    Click(&login, QPoint(260, 285));
    EXPECT_TRUE(opened.empty());
}

TEST_F(LoginDlgTest, HoveringTheCloseButtonShowsItsTip) {
    CTextTipDlg tip;
    tip.InitTextTip(RGB(0, 0, 0), RGB(255, 255, 255), RGB(0, 0, 0));
    // Without fading the tip is shown and hidden at once, so the visibility checks right after a
    // move do not race with an animation.
    tip.SetFadeMs(0);
    g_TextTipDlg = &tip;
    CLoginDlg& login = Open();
    // Starts off the buttons, so that the next move enters the close button and begins the hover
    // time.
    Testing::MoveTo(&login, QPoint(100, 150));
    Testing::MoveTo(&login, QPoint(462, 10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip.isVisible(); }, 3000));
    EXPECT_EQ(tip.Item().text, "关闭");
    // Off the buttons the tip goes; over another button none comes.
    Testing::MoveTo(&login, QPoint(100, 150));
    EXPECT_FALSE(tip.isVisible());
    Testing::MoveTo(&login, QPoint(350, 240));
    // Longer than the rest that would show it, begun after the move.
    ASSERT_TRUE(Testing::HandleTimersDueWithin(CLoginDlg::kHoverMs * 3 / 2));
    EXPECT_FALSE(tip.isVisible());
    Testing::MoveTo(&login, QPoint(462, 10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip.isVisible(); }, 3000));
    Testing::LeaveAll();
    EXPECT_FALSE(tip.isVisible());
    // The global points at an object of this test body, while the window belongs to the fixture
    // and lives on after it. Cleared here, it cannot lead to a tip that is gone.
    g_TextTipDlg = nullptr;
}

TEST_F(LoginDlgTest, TheDropListChoosesAndDeletesThroughTheLoginWindow) {
    // The account in the middle is the one with a digest, so that a digest left behind in its slot
    // would show up when the next account moves there.
    Remember({{"abc", ""}, {"abd", kDigestAbd}, {"xyz", ""}});
    CLoginDlg& login = Open();
    CUserNameDlg* list = login.UserNameDlg();
    ClickButton(1005);
    ASSERT_TRUE(list->isVisible());
    // The delete button of the second line: forgotten in the file, the list stays open.
    Click(list, QPoint(165, 32));
    EXPECT_TRUE(list->isVisible());
    // The lines below moved up, so the same height, 32, now hits "xyz" in the next click.
    ASSERT_EQ(list->Lines().Lines().size(), 2u);
    EXPECT_EQ(User("username1"), "xyz");
    EXPECT_EQ(User("username2"), "");
    // Choosing the line now second fills it in and closes the list.
    Click(list, QPoint(60, 32));
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(AccountText(), "xyz");
    // "xyz" sits in the slot that "abd" had. An empty password edit shows that the digest went
    // away together with its name.
    EXPECT_EQ(PasswordText(), "");
}

TEST_F(LoginDlgTest, TheAdvertPageOfTheSkinLoadsWhenShownAndFollowsASkinSwitch) {
    QTemporaryDir pages;
    Testing::CHttpHost host(pages.path().toStdString());
    ASSERT_TRUE(host.Start());
    host.PutFile("/advert.html", "<html><body>advert</body></html>");
    host.PutFile("/advert2.html", "<html><body>advert 2</body></html>");
    // The key ends in the skin's name: "resource" is the default skin's folder and "second" the
    // skin switched to below, so each skin has a page of its own.
    home.Write("config.ini", "[login]\r\nadvertlink_resource=" + host.Url("/advert.html") +
                                 "\r\nadvertlink_second=" + host.Url("/advert2.html") + "\r\n");
    // Waits up to 30 seconds, enough for the web engine to start. It looks through the requests
    // from the beginning, so it can show that a page was loaded once but not that it was loaded
    // again.
    auto requested = [&](const std::string& path) {
        return QTest::qWaitFor(
            [&] {
                for (const auto& request : host.Requests()) {
                    if (request.path == path) return true;
                }
                return false;
            },
            30000);
    };
    CLoginDlg& login = Open();
    EXPECT_FALSE(login.AdvertView()->isVisible());
    // Hidden, the view holds the address and nothing of the web engine.
    EXPECT_EQ(login.AdvertView()->url().toString().toStdString(), host.Url("/advert.html"));
    // No engine before the window is shown: it is costly to start, and a login window that stays
    // hidden has no need of it.
    EXPECT_EQ(login.AdvertView()->Engine(), nullptr);
    login.ShowAdvertView();
    EXPECT_TRUE(login.AdvertView()->isVisible());
    EXPECT_TRUE(requested("/advert.html"));
    // The owner takes the new skin's name before the windows reload.
    WriteLoginSkin(home, "second");
    lobby.skinName = "second";
    login.ReloadSkin(home.File("second") + "/login\\");
    EXPECT_TRUE(requested("/advert2.html"));
    // Hidden as the lobby hides it once the login is accepted, the page goes with the engine's
    // view; shown again, the window loads it again.
    login.hide();
    EXPECT_EQ(login.AdvertView()->Engine(), nullptr);
    EXPECT_EQ(login.AdvertView()->url().toString().toStdString(), host.Url("/advert2.html"));
    // "/advert2.html" was already requested by the skin switch. Counting from here makes sure that
    // the request found below is a new one.
    const size_t before = host.Requests().size();
    login.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return login.AdvertView()->Engine() != nullptr; }, 30000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // One copy for each look, so the loop's end and the entries belong together even when
            // the host takes another request meanwhile.
            const auto all = host.Requests();
            for (size_t i = before; i < all.size(); ++i) {
                if (all[i].path == "/advert2.html") return true;
            }
            return false;
        },
        30000));
}

TEST_F(LoginDlgTest, AnAdvertAddressThatIsNoWebPageIsNotLoaded) {
    // The key is the right one for the default skin, so an empty address in the view means that
    // this one was refused, not that none was found.
    home.Write("config.ini", "[login]\r\nadvertlink_resource=file:///etc/passwd\r\n");
    CLoginDlg& login = Open();
    // The view takes or refuses the address as the window is built (it holds a web page's at
    // once, as the test of the advert page shows).
    EXPECT_TRUE(login.AdvertView()->url().isEmpty());
}

TEST_F(LoginDlgTest, ASkinSwitchReplacesImagesAndColoursButKeepsTheSize) {
    WriteLoginSkin(home, "flat");
    CLoginDlg& login = Open("flat");
    LoginColours second;
    second.background = QColor(90, 10, 10);
    second.login = {{1, 100, 1}, {2, 100, 2}, {3, 100, 3}, {4, 100, 4}};
    second.check = {{5, 5, 99}};
    second.textColour = "7,77,177";
    second.editText = "9,9,9";
    second.editBackground = "222,222,111";
    second.listBackground = "33,66,99";
    WriteLoginSkin(home, "second", second);
    // Must come after WriteLoginSkin, to put a smaller background in place of that skin's own. The
    // window stays at 481 x 311, and the point (100, 150) checked below still lies within the 300
    // x 200 picture.
    WriteStripFile(home.File("second") + "/login/bkg.png", 300, 200, 1, 1, {second.background});
    login.ReloadSkin(home.File("second") + "/login\\");
    EXPECT_EQ(login.size(), QSize(481, 311));
    const QImage image = Testing::ScreenImage(&login);
    EXPECT_EQ(image.pixelColor(100, 150), second.background);
    EXPECT_EQ(image.pixelColor(345, 240), second.login[0]);
    EXPECT_EQ(image.pixelColor(152, 280), second.check[0]);
    EXPECT_EQ(login.FindLink().colour, RGB(7, 77, 177));
    EXPECT_EQ(login.AccountEdit()->palette().color(QPalette::Text), QColor(9, 9, 9));
    EXPECT_EQ(login.PasswordEdit()->palette().color(QPalette::Base), QColor(222, 222, 111));
    // The list is hidden until its button is clicked, so it is shown here to be painted; (90, 12)
    // is about the middle of its 180 x 25.
    login.UserNameDlg()->show();
    EXPECT_EQ(Testing::ScreenImage(login.UserNameDlg()).pixelColor(90, 12), QColor(33, 66, 99));
    Testing::SaveScreenIfFailed(&login);
}

}  // namespace
}  // namespace AccountTest
