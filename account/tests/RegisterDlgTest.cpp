// The sign-up window offscreen, with the main window started against the local platform: the
// refusals told in order and never sent, the request of a form that passes, the code drawn at
// every press, the gender pair, the avatar chooser, the reset and the skin switch.
#include <gtest/gtest.h>

#include <QCursor>
#include <QLineEdit>
#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>

#include "account/ChooseHeadDlg.h"
#include "account/RegisterDlg.h"
#include "account/tests/AccountFixture.h"
#include "account/tests/LoginFixture.h"
#include "account/tests/WindowInput.h"
#include "lobby/tests/LobbyFixture.h"
#include "net/LobbyNet.h"
#include "net/Pool.h"
#include "net/tests/NetSupport.h"
#include "protocol/MsgIds.h"
#include "skin/HeadWnd.h"
#include "testing/WindowSystem.h"
#include "testing/peer/ConfigFiles.h"
#include "testing/peer/LocalPlatform.h"
#include "util/Md5.h"
#include "util/ResourceCache.h"

namespace {

using AccountTest::WriteStripFile;
using NetTest::PumpUntil;
using namespace std::chrono_literals;

// Drives a real sign-up window whose owner is a real lobby connected to a platform running in the
// same test. The fixture lays out a skin and four one-colour heads, starts the platform, connects
// the lobby and only then builds the window. Input goes in through the edits, buttons and checks.
// Results come back as recorded message boxes, as sign-ups in the platform's journal, or as pixels
// of the window. The draws queue ties the tests together: the window takes its avatar and then its
// codes from the front, so a test queues a number before the step that uses it.
class TestRegisterDlg : public CRegisterDlg {
  public:
    // Does not call the base, so a press in the drag band only raises the counter.
    void StartDrag() override { ++drags; }
    int drags = 0;
};

// Members are destroyed in reverse order, so the window goes before the lobby it points to, and
// the lobby before the platform it is connected to.
class RegisterDlgTest : public AccountTest::AccountHome {
  protected:
    void SetUp() override {
        ASSERT_TRUE(home.CopyDefaultSkin());
        // One flat colour per head lets a single pixel tell which avatar is drawn.
        for (int i = 0; i < 4; ++i) {
            WriteStripFile(home.File("head/" + std::to_string(i) + ".png"), 20, 20, 1, 1,
                           {HeadColour(i)});
        }
        // Done after the files are written and again in TearDown, so that no test draws heads
        // loaded from another test's folder.
        FreeHeadImages();
        ASSERT_TRUE(platform.Start());
        ASSERT_TRUE(platform.WriteHome(home.Path()));
        // The endpoints come from the running platform, so this follows Start; it comes before
        // OnInitDialog so that the lobby finds the file when it starts.
        home.Write("svr.ini", Peer::SvrIni(platform.GetEndpoints()));
        ASSERT_TRUE(lobby.OnInitDialog());
        lobby.SetMsgBoxTarget(&boxes);
        // This word is what makes the account "myadmin1" fail below.
        lobby.WordFilter().SetWords({"admin"});
        // The connection is made while events run; waiting here lets a test press the sign-up
        // button at once.
        ASSERT_TRUE(PumpUntil([&] { return lobby.Net()->Registry()->GetAuthClient() != nullptr; }));
        dlg = std::make_unique<TestRegisterDlg>();
        dlg->SetOwner(&lobby);
        dlg->SetAccountOwner(&lobby);
        // Hands out the queued numbers in order and 7 once the queue is empty, so an extra draw
        // gives a known value and never reads an empty queue. It captures the fixture, which must
        // outlive the window.
        dlg->SetDrawSource([this] {
            const int value = draws.empty() ? 7 : draws.front();
            if (!draws.empty()) draws.pop_front();
            return value;
        });
        // The owners and the draw source are set before this, so the avatar and the first code
        // already come from the queue.
        dlg->BuildControls(home.File("resource") + "/register\\");
        dlg->show();
    }
    void TearDown() override {
        // The window holds pointers to the lobby, so it goes before the lobby is shut down.
        dlg.reset();
        lobby.OnDestroy();  // closes the gate of cross-thread sends, which the next test needs
        Platform::OpenSendGate();
        FreeHeadImages();
    }
    // Only blue changes: head 0 has 0, head 2 has 80 and head 3 has 120.
    static QColor HeadColour(int i) { return QColor(250, 200, 40 * i); }

    // Replaces the text of all five edits, so nothing typed for an earlier case remains.
    void Fill(const QString& account, const QString& password, const QString& repeat,
              const QString& nickname, const QString& code) {
        const std::pair<QLineEdit*, QString> fields[] = {
            {dlg->AccountEdit(), account}, {dlg->PasswordEdit(), password},
            {dlg->RepeatEdit(), repeat},   {dlg->NicknameEdit(), nickname},
            {dlg->CodeEdit(), code},
        };
        for (const auto& [edit, text] : fields) Testing::ReplaceText(edit, text);
    }
    void ClickButton(int id) { AccountTest::ClickButton(dlg.get(), dlg->Buttons(), id); }
    void ClickCheck(int id) { AccountTest::ClickCheck(dlg.get(), dlg->CheckGroup(), id); }
    // Counts over the whole journal since the platform started, including sign-ups the lobby sends
    // without the window.
    size_t Sent() {
        size_t n = 0;
        for (const Peer::JournalEntry& e : platform.Journal().Entries()) {
            n += e.name == "MSGAUTHREGISTER" ? 1 : 0;
        }
        return n;
    }
    // The first sign-up the platform received; the lobby's events run while it waits.
    std::optional<Peer::JournalEntry> NextRegister() {
        std::optional<Peer::JournalEntry> found;
        PumpUntil([&] {
            // The loop has no break, so if several sign-ups are present the latest is kept;
            // callers have sent a single one when they call this.
            for (const Peer::JournalEntry& e : platform.Journal().Entries()) {
                if (e.name == "MSGAUTHREGISTER") found = e;
            }
            return found.has_value();
        });
        // Empty when the wait ends without a sign-up, so callers assert it before they read a
        // field.
        return found;
    }
    // No refusal told since the first told boxes: the only word may be the server's success,
    // which the events run by the input can bring back at once.
    void ExpectNoRefusalSince(size_t told) const {
        for (size_t i = told; i < boxes.boxes.size(); ++i)
            EXPECT_EQ(boxes.boxes[i].text, "帐号注册成功，请尽快完善资料");
    }
    // An empty text when no box was told makes a comparison fail instead of reading the back of an
    // empty list.
    std::string LastBox() const { return boxes.boxes.empty() ? "" : boxes.boxes.back().text; }

    Peer::CLocalPlatform platform;
    LobbyTest::TestLobbyDlg lobby;
    LobbyTest::MsgBoxRecorder boxes;
    std::deque<int> draws{2, 1234};  // the avatar, then the first code
    std::unique_ptr<TestRegisterDlg> dlg;
};

TEST_F(RegisterDlgTest, BuildsItsLayoutFromTheSkin) {
    const QImage background(QString::fromStdString(home.File("resource/register/bkg.png")));
    EXPECT_EQ(dlg->size(), background.size() + QSize(1, 1));
    EXPECT_EQ(dlg->Buttons()->GetButtonRect(CRegisterDlg::kRegisterBtn).left, 95);
    EXPECT_EQ(dlg->Buttons()->GetButtonRect(CRegisterDlg::kRegisterBtn).top, 425);
    EXPECT_EQ(dlg->Buttons()->GetButtonRect(CRegisterDlg::kChooseBtn).left, 220);
    EXPECT_EQ(dlg->Buttons()->GetButtonRect(CRegisterDlg::kCloseBtn).left, 515);
    // The account edit takes 20 characters although the form refuses more than 16, so a user can
    // type a name that is too long and be told so.
    const struct {
        QLineEdit* edit;
        QRect rect;
        int limit;
        bool password;
    } edits[] = {
        {dlg->AccountEdit(), {110, 82, 165, 20}, 20, false},
        {dlg->PasswordEdit(), {110, 117, 165, 20}, 16, true},
        {dlg->RepeatEdit(), {110, 150, 165, 20}, 16, true},
        {dlg->NicknameEdit(), {110, 185, 165, 20}, 16, false},
        {dlg->CodeEdit(), {120, 372, 55, 20}, 4, false},
    };
    for (const auto& e : edits) {
        EXPECT_EQ(e.edit->geometry(), e.rect);
        EXPECT_EQ(e.edit->maxLength(), e.limit);
        EXPECT_EQ(e.edit->echoMode() == QLineEdit::Password, e.password);
    }
    // The expected colours are read from the skin's own file, so a change of colours in the skin
    // does not break the test.
    const std::string config = home.File("resource/register/config.ini");
    EXPECT_EQ(dlg->CodeTextColour(), IniReadColor("config", "codetextcolor", config));
    EXPECT_EQ(dlg->EditBackgroundColour(), IniReadColor("config", "editbkgcolor", config));
    EXPECT_EQ(dlg->ChooseHeadDlg()->BorderColour(),
              IniReadColor("choosehead", "bordercolor", config));
    EXPECT_TRUE(dlg->CheckGroup()->IsChecked(CRegisterDlg::kFemaleCheck));
    EXPECT_FALSE(dlg->CheckGroup()->IsChecked(CRegisterDlg::kMaleCheck));
    // Avatar and code from the draws; the grid marks the avatar.
    EXPECT_EQ(dlg->HeadIndex(), 2);
    EXPECT_EQ(dlg->Code(), "1234");
    EXPECT_EQ(dlg->ChooseHeadDlg()->HeadWnd()->SelectedIndex(), 2);
    const QImage image = Testing::ScreenImage(dlg.get());
    Testing::SaveScreenIfFailed(dlg.get());
    EXPECT_EQ(image.pixelColor(150, 300), HeadColour(2));  // stretched over the avatar place
    // Searches the 64 by 24 pixels where the code is drawn for its exact colour. The shape of the
    // digits depends on the font, so only a lower bound is checked.
    int codePixels = 0;
    for (int y = 368; y < 392; ++y) {
        for (int x = 203; x < 267; ++x) {
            codePixels += image.pixelColor(x, y) == ToQColor(dlg->CodeTextColour()) ? 1 : 0;
        }
    }
    EXPECT_GT(codePixels, 20);
}

TEST_F(RegisterDlgTest, RefusalsAreToldInOrderAndNeverSentAndEveryPressDrawsACode) {
    // One number for each of the ten cases: the first press replaces 1234 with 5001, the tenth
    // draws 15010.
    draws.insert(draws.end(), {5001, 5002, 5003, 5004, 5005, 5006, 5007, 5008, 5009, 15010});
    // Each row has one faulty entry and the right code, so the text told belongs to that entry
    // alone.
    const struct {
        QString account, password, repeat, nickname;
        const char* text;
    } cases[] = {
        {"abc12", "secret1", "secret1", "中文", "帐号少于6个字符，请重新输入！"},
        {"abcdefghijklmnopq", "secret1", "secret1", "中文", "帐号超过16个字符，请重新输入！"},
        {"ab_cdef", "secret1", "secret1", "中文", "帐号含有非法字符，请重新输入！"},
        {"myadmin1", "secret1", "secret1", "中文", "帐号有非法字符，请重新输入！"},
        {"newbie1", "abcde", "abcde", "中文", "密码少于6个字符，请重新输入！"},
        {"newbie1", "abcde中", "abcde中", "中文", "密码中有中文，请重新输入！"},
        {"newbie1", "abcdef😀", "abcdef😀", "中文", "密码中有中文，请重新输入！"},
        {"newbie1", "secret1", "secret1", "中", "昵称少于4个字符，请重新输入！"},
        {"newbie1", "secret1", "secret1", "a b c d", "昵称含有非法字符，请重新输入！"},
        {"newbie1", "secret1", "secret2", "中文", "两次输入密码不同，请重新输入！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Fill(c.account, c.password, c.repeat, c.nickname, QString::fromStdString(dlg->Code()));
        // The edit took the whole password, Chinese character and emoji included, so the refusal
        // comes from the form's check and not from characters lost in typing.
        EXPECT_EQ(dlg->PasswordEdit()->text(), c.password);
        const std::string before = dlg->Code();
        const size_t told = boxes.boxes.size();
        ClickButton(CRegisterDlg::kRegisterBtn);
        // Exactly one more box: the checks stop at the first refusal.
        ASSERT_EQ(boxes.boxes.size(), told + 1);
        EXPECT_EQ(LastBox(), c.text);
        EXPECT_EQ(boxes.boxes.back().code, MsgBoxCode::Notice);
        EXPECT_EQ(boxes.boxes.back().face, 0);
        EXPECT_EQ(boxes.boxes.back().buttons, MsgBoxButtons::Ok);
        EXPECT_NE(dlg->Code(), before);
        EXPECT_TRUE(dlg->CodeEdit()->text().isEmpty());
    }
    EXPECT_EQ(dlg->Code(), "5010");  // 15010 modulo 10000
    // A mistyped code, then the new one; Enter presses the button.
    draws.insert(draws.end(), {7, 8});
    Fill("newbie1", "secret1", "secret1", "中文", "5011");
    ClickButton(CRegisterDlg::kRegisterBtn);
    EXPECT_EQ(LastBox(), "验证码错误，请重新输入！");
    // Codes are padded with zeros to four digits.
    EXPECT_EQ(dlg->Code(), "0007");
    // Only the code is typed again; that the form now passes shows that the refusal left the other
    // entries in place.
    Testing::ReplaceText(dlg->CodeEdit(), "0007");
    const size_t told = boxes.boxes.size();
    Testing::Key(dlg->CodeEdit(), Qt::Key_Return);
    ExpectNoRefusalSince(told);
    EXPECT_EQ(dlg->RegisteredAccount(), "newbie1");
    const auto sent = NextRegister();
    ASSERT_TRUE(sent);
    EXPECT_EQ(Sent(), 1u);  // no refusal reached the server
    EXPECT_EQ(sent->Field("account"), "newbie1");
    EXPECT_EQ(sent->Field("nickname"), "中文");
    // The field holds the character's number as text, so '0' reads "48" and '1' reads "49".
    EXPECT_EQ(sent->Field("gender"), std::to_string('0'));
    EXPECT_EQ(sent->Field("head"), "2");
    EXPECT_EQ(sent->Field("head2"), "2");
    EXPECT_EQ(sent->Field("digest"), "hidden");
    // The window keeps the entries until the main window reports success.
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->AccountEdit()->text(), "newbie1");
}

TEST_F(RegisterDlgTest, TheGenderChecksActAsAPairAndMaleSendsOne) {
    ClickCheck(CRegisterDlg::kFemaleCheck);  // on already: stays on
    EXPECT_TRUE(dlg->CheckGroup()->IsChecked(CRegisterDlg::kFemaleCheck));
    EXPECT_FALSE(dlg->CheckGroup()->IsChecked(CRegisterDlg::kMaleCheck));
    ClickCheck(CRegisterDlg::kMaleCheck);
    EXPECT_TRUE(dlg->CheckGroup()->IsChecked(CRegisterDlg::kMaleCheck));
    EXPECT_FALSE(dlg->CheckGroup()->IsChecked(CRegisterDlg::kFemaleCheck));
    ClickCheck(CRegisterDlg::kMaleCheck);
    EXPECT_TRUE(dlg->CheckGroup()->IsChecked(CRegisterDlg::kMaleCheck));
    draws.push_back(99);
    // Clicks on the gender checks draw no code, so the first one, 1234, is still valid.
    Fill("newbie2", "secret1", "secret1", "新玩家", "1234");
    ClickButton(CRegisterDlg::kRegisterBtn);
    ExpectNoRefusalSince(0);
    const auto sent = NextRegister();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->Field("gender"), std::to_string('1'));
    // A sign-up of the main window's behind it on the same link: once the platform has that,
    // it has whatever the window sent before.
    lobby.RequestRegister("marker", "标记", "hidden", '0', 1);
    ASSERT_TRUE(PumpUntil([&] {
        const auto entries = platform.Journal().Entries();
        return std::any_of(entries.begin(), entries.end(), [](const Peer::JournalEntry& e) {
            return e.name == "MSGAUTHREGISTER" && e.Field("account") == "marker";
        });
    }));
    // The window's sign-up and the marker; a second one sent by the window would make three.
    EXPECT_EQ(Sent(), 2u);
}

TEST_F(RegisterDlgTest, TheChooserOpensBesideTheCursorAndItsHeadBecomesTheAvatar) {
    ClickButton(CRegisterDlg::kChooseBtn);
    const QPoint cursor = QCursor::pos();  // where the click left the pointer
    CChooseHeadDlg* chooser = dlg->ChooseHeadDlg();
    ASSERT_TRUE(chooser->isVisible());
    // 20 pixels to the right of the pointer and centred on it in height: 265 / 2 is 132, so a
    // pointer at y 300 puts the top at 168.
    EXPECT_EQ(chooser->pos(), QPoint(cursor.x() + 20, cursor.y() - 265 / 2));
    EXPECT_EQ(chooser->size(), QSize(244, 265));
    // A head click (in the cells of the default frames) becomes the avatar.
    CHeadWnd* grid = chooser->HeadWnd();
    Testing::ScreenImage(grid);  // a paint lays the cells out
    // Head 3 is found from the column count: with two columns it is in column 1 of row 1, with
    // four in column 3 of row 0. The click goes to the middle of the cell.
    const int columns = grid->Layout().columns;
    AccountTest::ClickAt(grid, QPoint(3 % columns * grid->CellWidth() + grid->CellWidth() / 2,
                                      3 / columns * grid->CellHeight() + grid->CellHeight() / 2));
    EXPECT_FALSE(chooser->isVisible());
    EXPECT_EQ(dlg->HeadIndex(), 3);
    EXPECT_EQ(Testing::ScreenImage(dlg.get()).pixelColor(150, 300), HeadColour(3));
    // The button toggles; hiding the window hides the chooser.
    ClickButton(CRegisterDlg::kChooseBtn);
    ClickButton(CRegisterDlg::kChooseBtn);
    EXPECT_FALSE(chooser->isVisible());
    ClickButton(CRegisterDlg::kChooseBtn);
    dlg->hide();
    EXPECT_FALSE(chooser->isVisible());
}

TEST_F(RegisterDlgTest, CloseAndEscapeResetAndHideButKeepTheAvatar) {
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Esc" : "close button");
        dlg->show();
        // A single number per round, meant for the code that the reset draws. A reset that drew an
        // avatar first would use it up, and the checks of code and avatar would fail.
        draws.push_back(escape ? 4444 : 3333);
        Fill("someone", "secret1", "secret1", "中文", "12");
        ClickCheck(CRegisterDlg::kMaleCheck);
        if (escape) {
            // Puts the focus in an edit, so Escape has to work while the user is typing.
            Testing::Click(dlg->AccountEdit());
            Testing::Key(dlg->AccountEdit(), Qt::Key_Escape);
        } else {
            ClickButton(CRegisterDlg::kCloseBtn);
        }
        EXPECT_FALSE(dlg->isVisible());
        for (QLineEdit* edit : {dlg->AccountEdit(), dlg->PasswordEdit(), dlg->RepeatEdit(),
                                dlg->NicknameEdit(), dlg->CodeEdit()}) {
            EXPECT_TRUE(edit->text().isEmpty());
        }
        EXPECT_TRUE(dlg->CheckGroup()->IsChecked(CRegisterDlg::kFemaleCheck));
        EXPECT_FALSE(dlg->CheckGroup()->IsChecked(CRegisterDlg::kMaleCheck));
        EXPECT_EQ(dlg->Code(), escape ? "4444" : "3333");
        EXPECT_EQ(dlg->HeadIndex(), 2);
    }
    EXPECT_EQ(Sent(), 0u);
}

TEST_F(RegisterDlgTest, DragsOnlyFromTheTopBandAndAClickOnTheCodeDrawsANewOne) {
    const struct {
        QPoint at;
        // A running total that is not reset between cases. It stays at 1 for y 31, just below the
        // band, and for the press on the close button, then the last press makes it 2.
        int drags;
    } cases[] = {{{200, 30}, 1}, {{200, 31}, 1}, {{520, 15}, 1}, {{10, 5}, 2}};
    for (const auto& c : cases) {
        dlg->show();  // the close button of the third case hid it
        Testing::Press(dlg.get(), c.at);
        Testing::Release(dlg.get(), c.at);
        EXPECT_EQ(dlg->drags, c.drags) << c.at.x() << "," << c.at.y();
    }
    dlg->show();
    draws.push_back(8765);
    // This point lies on the code, which shows the hand; x 100 at the same height is beside it and
    // gets the arrow back.
    Testing::MoveTo(dlg.get(), {230, 380});
    EXPECT_EQ(dlg->cursor().shape(), Qt::PointingHandCursor);
    Testing::Press(dlg.get(), {230, 380});
    Testing::Release(dlg.get(), {230, 380});
    EXPECT_EQ(dlg->Code(), "8765");
    Testing::MoveTo(dlg.get(), {100, 380});
    EXPECT_EQ(dlg->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(RegisterDlgTest, ASkinSwitchReadsTheColoursAndReloadsTheChooser) {
    const std::string skin2 = home.File("skin2") + "/";
    // A full copy keeps every picture, so only the colours written next differ from the first
    // skin.
    std::filesystem::copy(home.File("resource"), skin2, std::filesystem::copy_options::recursive);
    home.Write("skin2/register/config.ini",
               "[config]\r\nedittextcolor=1,2,3\r\neditbkgcolor=4,5,6\r\ntextcolor=7,8,9\r\n"
               "codetextcolor=10,11,12\r\n[choosehead]\r\nbkgcolor=13,14,15\r\n"
               "bordercolor=16,17,18\r\n");
    dlg->ReloadSkin(skin2 + "register\\");
    EXPECT_EQ(dlg->EditTextColour(), RGB(1, 2, 3));
    // Read from the edit's palette, so the colour must have reached the control and not just the
    // window's own field.
    EXPECT_EQ(dlg->AccountEdit()->palette().color(QPalette::Base), QColor(4, 5, 6));
    EXPECT_EQ(dlg->TextColour(), RGB(7, 8, 9));
    EXPECT_EQ(dlg->CodeItem().colour, RGB(10, 11, 12));
    EXPECT_EQ(dlg->ChooseHeadDlg()->BackgroundColour(), RGB(13, 14, 15));
    EXPECT_EQ(dlg->ChooseHeadDlg()->BorderColour(), RGB(16, 17, 18));
}

}  // namespace
