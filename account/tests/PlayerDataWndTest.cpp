// The player data window and its two pages in the main window, built from the default skin,
// offscreen, with a scripted lobby server on loopback: the tabs, the back and safety buttons,
// the avatar chooser, what the base-data page shows, its submit, and the password page's checks
// with what reaches the server.
#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <filesystem>
#include <string>
#include <vector>

#include "account/AccountStore.h"
#include "account/ChgPsdWnd.h"
#include "account/ChooseHeadDlg.h"
#include "account/LoginDlg.h"
#include "account/PlayerBaseDataWnd.h"
#include "account/PlayerDataWnd.h"
#include "account/tests/WindowInput.h"
#include "lobby/tests/LobbyFixture.h"
#include "net/LobbyNet.h"
#include "net/Pool.h"
#include "net/tests/NetSupport.h"
#include "protocol/MsgIds.h"
#include "skin/HeadWnd.h"
#include "testing/ScopedEnv.h"
#include "testing/TcpPeer.h"
#include "testing/WindowSystem.h"
#include "util/SkinIni.h"

namespace {

using AccountTest::ClickButton;
using LobbyTest::RecordedBox;
using LobbyTest::TestLobbyDlg;
using NetTest::Encode;
using NetTest::MessagesOf;
using NetTest::PumpUntil;
using NetTest::ReceivedFrame;

// Written into the config and into the session, and expected again at the head of the requests the
// server receives.
constexpr int kAreaId = 7;
constexpr int kUser = 123456;
// Deliberately not the digest of a password typed in these tests, so a request body shows whether
// it took the session's digest or one made from the edits.
constexpr char kDigest[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr char kUnchanged[] = "个人信息未改动，请重新输入！";
constexpr char kDigest1234567890[] = "DD1FC123F64C55DC15B271FB71D864C1";

// Runs the real main window against two loopback peers, one as the login server and one as the
// lobby server. Tests click the real buttons, then read the page, the recorded message boxes, the
// recorded addresses or the frames the lobby peer received. The window starts without a session; a
// test that needs the lobby link calls LogIn first.
class PlayerDataWndTest : public LobbyTest::LobbyDlgTest {
  protected:
    void SetUp() override {
        LobbyTest::LobbyDlgTest::SetUp();
        // Both peers must listen before the server list is written, because the list takes their
        // port numbers.
        ASSERT_TRUE(auth.Listen());
        ASSERT_TRUE(lobby.Listen());
        WriteConfig("http://h/safe");
        LobbyTest::WriteOneLobbyServer(home, lobby.Port(), auth.Port());
        dlg.SetMsgBoxTarget(&boxes);
        // Addresses are recorded instead of being opened, and true reports success to the window.
        dlg.SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        // The config, the server list, the box recorder and the address opener are all in place
        // before this call, so whatever the start reads or reports already goes to the test's
        // versions.
        ASSERT_TRUE(dlg.OnInitDialog());
        // The window and page pointers are borrowed from the dialog. They are checked here once,
        // so the tests use them without further null checks.
        wnd = dlg.PlayerDataWnd();
        ASSERT_NE(wnd, nullptr);
        base = wnd->BaseDataWnd();
        psd = wnd->ChgPsdWnd();
        ASSERT_NE(base, nullptr);
        ASSERT_NE(psd, nullptr);
        ASSERT_NE(base->Chooser(), nullptr);
        // The main screen, as after the login.
        dlg.setGeometry(0, 0, 1023, 737);
        dlg.show();
    }
    void TearDown() override {
        // GoogleTest calls TearDown even when an ASSERT in SetUp failed, so this can run on a
        // dialog that was not fully started.
        dlg.OnDestroy();
        LobbyTest::LobbyDlgTest::TearDown();
    }
    void WriteConfig(const std::string& usersafe) {
        // The whole file is replaced each time; only the address varies, so a test may call this
        // again in mid-run to change it.
        home.Write("config.ini", "[config]\r\nport=0\r\nclientcnt=0\r\nconnectcnt=20\r\nareaid=" +
                                     std::to_string(kAreaId) +
                                     "\r\n[playerdata]\r\nusersafe=" + usersafe + "\r\n");
    }
    // The session as a login leaves it, the stored base record and the lobby link up.
    void LogIn(const std::string& nickname = "牌友", int head = 1, char gender = '1') {
        // A reference into the dialog: the assignments below change the live session, not a copy.
        SelfPlayerInfo& self = dlg.Self();
        self.areaId = kAreaId;
        self.userNumber = kUser;
        self.account = "tester";
        self.digest = kDigest;
        self.base.account = "tester";
        self.base.nickname = nickname;
        self.base.headIndex = head;
        // Both head fields get the same value, as the profile request carries the head twice.
        self.base.headIndex2 = head;
        self.base.gender = static_cast<uint8_t>(gender);
        // The page needs the same record as the session, since the submit compares what is shown
        // with what is stored.
        dlg.ShowPlayerDataBase(self.base);
        dlg.ConnectLobbySvr();
        CPool& registry = *dlg.Net()->Registry();
        // The connection comes up through the event loop, so the client may not exist yet or may
        // exist unconnected; the wait covers both. An ASSERT here leaves only LogIn, which is why
        // callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(PumpUntil([&] {
            auto client = registry.GetLobbyClient();
            return client && client->IsConnected();
        }));
        dlg.ShowPage(wnd);
    }
    // The messages of one id the lobby server has received, in order.
    std::vector<ReceivedFrame> Received(int id) const {
        std::vector<ReceivedFrame> out;
        // Goes through everything received since the start, so the result grows over a test and
        // earlier requests stay in it. A test that sends several has to count them.
        for (ReceivedFrame& frame : MessagesOf(lobby, 0)) {
            if (frame.type == id) out.push_back(std::move(frame));
        }
        return out;
    }
    // Waits for the first message of an id; everything sent before it has arrived then.
    std::optional<ReceivedFrame> First(int id) const {
        // A wait that runs out gives nullopt, so callers assert the result before they read it.
        if (!PumpUntil([&] { return !Received(id).empty(); })) return std::nullopt;
        return Received(id).front();
    }
    // A click on a head of the chooser's grid.
    void ChooseHead(int index) { AccountTest::ChooseHead(base->Chooser()->HeadWnd(), index); }
    static void Type(QLineEdit* edit, const std::string& text) {
        Testing::ReplaceText(edit, QString::fromStdString(text));
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const RecordedBox& box : boxes.boxes) texts.push_back(box.text);
        return texts;
    }
    QImage Grab(QWidget* widget) {
        const QImage image = Testing::ScreenImage(widget);
        Testing::SaveScreenIfFailed(widget);
        return image;
    }

    // Declared ahead of the dialog, because members are built in order and destroyed in reverse:
    // the setting holds for the dialog's whole life.
    Testing::ScopedEnv keys{"LOBBY_PROTECT_DIR", home.File("keys")};
    Testing::CTcpPeer auth, lobby;
    TestLobbyDlg dlg;
    LobbyTest::MsgBoxRecorder boxes;
    std::vector<std::string> opened;
    CPlayerDataWnd* wnd = nullptr;
    CPlayerBaseDataWnd* base = nullptr;
    CChgPsdWnd* psd = nullptr;
};

TEST_F(PlayerDataWndTest, BuildsFromTheDefaultSkinAsAHiddenCentrePage) {
    const std::string folder = home.File("resource/playerdata/");
    const std::string config = folder + "config.ini";
    // Expected sizes are read from the skin's own pictures, so only the positions are fixed
    // numbers here.
    const auto size = [&](const char* file) {
        return QImage(QString::fromStdString(folder + file)).size();
    };
    EXPECT_EQ(wnd->parentWidget(), &dlg);
    EXPECT_FALSE(wnd->isVisible());
    EXPECT_EQ(dlg.CentrePage(CLobbyDlg::kPlayerDataPage), wnd);
    EXPECT_EQ(wnd->geometry(), QRect(QPoint(226, 187), size("bkg.png")));
    EXPECT_EQ(base->geometry(), QRect(QPoint(15, 84), size("basedata.png")));
    EXPECT_EQ(psd->geometry(), QRect(QPoint(15, 84), size("chgpsd.png")));
    // The casts give the list one element type; two different page classes could not be deduced
    // together.
    for (QWidget* page : {static_cast<QWidget*>(base), static_cast<QWidget*>(psd)}) {
        EXPECT_TRUE(QRect(QPoint(), wnd->size()).contains(page->geometry()));
    }
    // isHidden is asked rather than isVisible because the parent is still hidden: both pages would
    // answer false to isVisible, while isHidden tells which one was itself hidden.
    EXPECT_FALSE(base->isHidden());
    EXPECT_TRUE(psd->isHidden());
    // The tab of the page now shown is the disabled one, and this is what makes it ignore clicks.
    EXPECT_EQ(wnd->Buttons()->GetButtonState(CPlayerDataWnd::kBaseDataTab), BTN_DISABLED);
    EXPECT_EQ(wnd->Buttons()->GetButtonState(CPlayerDataWnd::kChangePsdTab), BTN_NORMAL);
    // Every button has its picture and lies inside its window.
    for (int id : {1001, 1002, 1011, 1012}) {
        EXPECT_FALSE(wnd->Buttons()->GetButtonSize(id).isEmpty()) << id;
        EXPECT_TRUE(
            QRect(QPoint(), wnd->size()).contains(wnd->Buttons()->GetButtonRect(id).ToQRect()));
    }
    for (int id : {1008, 1009, 1010}) {
        EXPECT_FALSE(base->Buttons()->GetButtonSize(id).isEmpty()) << id;
        EXPECT_TRUE(
            QRect(QPoint(), base->size()).contains(base->Buttons()->GetButtonRect(id).ToQRect()));
    }
    // The two pages share the ids 1009 and 1010. Each has its own button group, so an id means
    // something only together with its page.
    for (int id : {1009, 1010}) {
        EXPECT_FALSE(psd->Buttons()->GetButtonSize(id).isEmpty()) << id;
        EXPECT_TRUE(
            QRect(QPoint(), psd->size()).contains(psd->Buttons()->GetButtonRect(id).ToQRect()));
    }
    EXPECT_EQ(base->TextColour(), IniReadColor("playerbasedata", "textcolor", config));
    // The equality above would also hold if both reads came to 0, so the colour has to be a real
    // one as well.
    EXPECT_NE(base->TextColour(), 0u);
    EXPECT_EQ(base->Chooser()->BackgroundColour(), IniReadColor("choosehead", "bkgcolor", config));
    EXPECT_EQ(base->Chooser()->BorderColour(), IniReadColor("choosehead", "bordercolor", config));
    EXPECT_FALSE(base->BadgeRect().IsEmpty());
    EXPECT_EQ(psd->EditBackgroundColour(), IniReadColor("changepsd", "editbkgcolor", config));
    EXPECT_EQ(psd->EditTextColour(), IniReadColor("changepsd", "edittextcolor", config));
    // The three fields share one column and one size and differ only in their height on the page;
    // the order is that of the Edit values used as the index below.
    const QRect editRects[] = {{312, 34, 165, 16}, {312, 78, 165, 16}, {312, 118, 165, 16}};
    for (size_t i = 0; i < CChgPsdWnd::kEditCount; ++i) {
        QLineEdit* edit = psd->EditCtrl(static_cast<CChgPsdWnd::Edit>(i));
        EXPECT_EQ(edit->geometry(), editRects[i]);
        EXPECT_FALSE(edit->hasFrame());
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        // The same upper bound the password checks keep, where 17 characters are refused.
        EXPECT_EQ(edit->maxLength(), 16);
        EXPECT_EQ(edit->palette().color(QPalette::Base), ToQColor(psd->EditBackgroundColour()));
    }
}

TEST_F(PlayerDataWndTest, ASkinSwitchTakesTheNewFolderAndKeepsTheSizes) {
    // Another skin: the default one with other colours and a smaller background.
    namespace fs = std::filesystem;
    // The full copy keeps every other picture available, so only the config and the background
    // replaced below differ between the two skins.
    fs::copy(home.File("resource"), home.File("other"), fs::copy_options::recursive);
    home.Write("other/playerdata/config.ini",
               "[playerbasedata]\r\ntextcolor=1,2,3\r\n[changepsd]\r\neditbkgcolor=4,5,6\r\n"
               "edittextcolor=7,8,9\r\n[choosehead]\r\nbkgcolor=10,11,12\r\n"
               "bordercolor=13,14,15\r\n");
    QImage small(100, 100, QImage::Format_ARGB32);
    small.fill(QColor(1, 200, 1));
    ASSERT_TRUE(small.save(QString::fromStdString(home.File("other/playerdata/bkg.png"))));
    // Taken before the switch: the new background is only 100 by 100, and a window that took its
    // size from it would shrink.
    const QSize before = wnd->size();
    // Puts a text on the page under the old skin, so the check after the switch shows that items
    // already set are recoloured too, not just later ones.
    base->SetGender('1');
    // The folder is handed over with its trailing separator, here a backslash after a path written
    // with forward slashes.
    wnd->ReloadSkin(home.File("other/playerdata") + "\\");
    EXPECT_EQ(wnd->size(), before);
    EXPECT_EQ(base->TextColour(), RGB(1, 2, 3));
    EXPECT_EQ(base->ItemText(CPlayerBaseDataWnd::kGenderItem).colour, RGB(1, 2, 3));
    EXPECT_EQ(psd->EditBackgroundColour(), RGB(4, 5, 6));
    EXPECT_EQ(psd->EditTextColour(), RGB(7, 8, 9));
    EXPECT_EQ(psd->EditCtrl(CChgPsdWnd::kNewEdit)->palette().color(QPalette::Base),
              QColor(4, 5, 6));
    EXPECT_EQ(base->Chooser()->BackgroundColour(), RGB(10, 11, 12));
    EXPECT_EQ(base->Chooser()->BorderColour(), RGB(13, 14, 15));
    dlg.ShowPage(wnd);
    // The point lies inside the 100 by 100 picture and above the pages, which begin at y 84, so
    // the window's own background is what is seen there.
    EXPECT_EQ(Grab(wnd).pixel(50, 20), QColor(1, 200, 1).rgb());
}

TEST_F(PlayerDataWndTest, TabsSwitchThePagesAndTheCurrentTabIgnoresClicks) {
    dlg.ShowPage(wnd);
    IBtnGroup* tabs = wnd->Buttons();
    // The steps run on from one another without a reset. Each tab is also clicked while it is
    // already current, where a plain toggle would show the wrong page.
    const struct {
        int click;
        bool baseShown;
    } steps[] = {
        {CPlayerDataWnd::kBaseDataTab, true},  // the current tab: nothing changes
        {CPlayerDataWnd::kChangePsdTab, false}, {CPlayerDataWnd::kChangePsdTab, false},
        {CPlayerDataWnd::kBaseDataTab, true},   {CPlayerDataWnd::kChangePsdTab, false},
    };
    for (const auto& step : steps) {
        ClickButton(wnd, tabs, step.click);
        // Visibility can be asked directly here because the window itself is shown; both pages are
        // checked at each step, so two pages shown together would fail.
        EXPECT_EQ(base->isVisible(), step.baseShown) << step.click;
        EXPECT_EQ(psd->isVisible(), !step.baseShown) << step.click;
        EXPECT_EQ(tabs->GetButtonState(CPlayerDataWnd::kBaseDataTab),
                  step.baseShown ? BTN_DISABLED : BTN_NORMAL);
        EXPECT_EQ(tabs->GetButtonState(CPlayerDataWnd::kChangePsdTab),
                  step.baseShown ? BTN_NORMAL : BTN_DISABLED);
    }
    // The password page takes the focus in its current-password edit.
    EXPECT_EQ(dlg.focusWidget(), psd->EditCtrl(CChgPsdWnd::kCurrentEdit));
    // The tab survives hiding and showing the window.
    dlg.ShowPage(dlg.CentrePage(CLobbyDlg::kRoomPage));
    dlg.ShowPage(wnd);
    EXPECT_TRUE(psd->isVisible());
}

TEST_F(PlayerDataWndTest, TheChooserOpensBesideTheHeadAndHidesWithThePageOrTheWindow) {
    dlg.ShowPage(wnd);
    CChooseHeadDlg* chooser = base->Chooser();
    const QSize chooserSize = chooser->size();
    ClickButton(base, base->Buttons(), CPlayerBaseDataWnd::kModifyBtn);
    ASSERT_TRUE(chooser->isVisible());
    // 129 is the first column right of the head picture, which reaches x 128, and 5 is the gap.
    // The chooser's position is in screen coordinates, so the page's point has to be mapped before
    // comparing.
    EXPECT_EQ(chooser->pos(), base->mapToGlobal(QPoint(129 + 5, 0)));
    EXPECT_EQ(chooser->size(), chooserSize);
    // The same button closes the open chooser, without a choice being made.
    ClickButton(base, base->Buttons(), CPlayerBaseDataWnd::kModifyBtn);
    EXPECT_FALSE(chooser->isVisible());

    // Hiding the page (the other tab) and hiding the window (another centre page) close it.
    const struct {
        const char* what;
        std::function<void()> hide;
    } hides[] = {
        {"page", [&] { ClickButton(wnd, wnd->Buttons(), CPlayerDataWnd::kChangePsdTab); }},
        {"window", [&] { dlg.ShowPage(dlg.CentrePage(CLobbyDlg::kRoomPage)); }},
    };
    // Each round first brings back the window and the base-data tab, since the "page" case leaves
    // the password tab showing. In the first round that tab is already current and the click
    // changes nothing.
    for (const auto& h : hides) {
        dlg.ShowPage(wnd);
        ClickButton(wnd, wnd->Buttons(), CPlayerDataWnd::kBaseDataTab);
        ClickButton(base, base->Buttons(), CPlayerBaseDataWnd::kModifyBtn);
        ASSERT_TRUE(chooser->isVisible()) << h.what;
        h.hide();
        EXPECT_FALSE(chooser->isVisible()) << h.what;
    }
}

TEST_F(PlayerDataWndTest, BackShowsTheRoomPageAndSafetyOpensOnlyAWebAddressForTheAccount) {
    dlg.ShowPage(wnd);
    ClickButton(wnd, wnd->Buttons(), CPlayerDataWnd::kBackBtn);
    EXPECT_FALSE(wnd->isVisible());
    ASSERT_NE(dlg.CentrePage(CLobbyDlg::kRoomPage), nullptr);
    EXPECT_TRUE(dlg.CentrePage(CLobbyDlg::kRoomPage)->isVisible());

    // An empty list means the click must open nothing: this holds for an address that is not a web
    // address and for a missing one.
    const struct {
        const char* usersafe;
        const char* account;
        std::vector<std::string> opened;
    } cases[] = {
        {"http://h/safe", "a&b", {"http://h/safe?username=a%26b"}},
        // The account of the moment of the click.
        {"https://h/safe", "tester", {"https://h/safe?username=tester"}},
        {"file:///etc/passwd", "tester", {}},
        {"", "tester", {}},
    };
    for (const auto& c : cases) {
        // Config and account change while the same window lives on, so a link built once at the
        // start would fail the later rows.
        WriteConfig(c.usersafe);
        dlg.Self().account = c.account;
        // Without this the list would still hold the addresses of earlier rows.
        opened.clear();
        dlg.ShowPage(wnd);
        ClickButton(wnd, wnd->Buttons(), CPlayerDataWnd::kSafeBtn);
        EXPECT_EQ(opened, c.opened) << c.usersafe;
    }
}

TEST_F(PlayerDataWndTest, TheBaseDataPageShowsTheRecordAndTheBadgeCell) {
    dlg.Self().areaId = kAreaId;
    dlg.Self().userNumber = kUser;
    PlayerBaseInfo record{};
    record.account = "tester";
    record.nickname = "牌友";
    record.gender = '0';
    record.headIndex = 6;
    record.memberLevel = 2;
    record.memberEndTime = 1000;  // long past: the flag is set
    // The session gets the record as well as the page, because the count-down below works from the
    // session's member fields.
    dlg.Self().base = record;
    // The clock stands still at 2000000, so the end times used here fall clearly on one side of
    // it: 1000 before, 3000000 after.
    dlg.SetClock([] { return int64_t{2000} * 1000; });
    dlg.ShowPlayerDataBase(record);
    PlayerValueInfo values{};
    // Three different values, so that two exchanged items on the page would show.
    values.value1 = 11;
    values.value2 = 22;
    values.value3 = 33;
    dlg.ShowPlayerDataValues(values);
    const struct {
        CPlayerBaseDataWnd::Item item;
        const char* text;
    } texts[] = {
        {CPlayerBaseDataWnd::kAccountItem, "tester"},
        {CPlayerBaseDataWnd::kUserIdItem, "123456"},  // of (7 << 32) + 123456
        {CPlayerBaseDataWnd::kNicknameItem, "牌友"},
        {CPlayerBaseDataWnd::kGenderItem, "女"},
        {CPlayerBaseDataWnd::kFirstValueItem, "11"},
        {CPlayerBaseDataWnd::kIngotItem, "22"},
        {CPlayerBaseDataWnd::kGoldItem, "33"},
    };
    for (const auto& t : texts) EXPECT_EQ(base->ItemText(t.item).text, t.text) << t.text;
    // The stored 6 lies outside the four heads and is brought into range: 6 modulo 4 is 2. The
    // chooser must mark that same head.
    EXPECT_EQ(base->HeadIndex(), 2);
    EXPECT_EQ(base->Chooser()->HeadWnd()->SelectedIndex(), 2);
    // The picture of the head shown (stored 6: head 2), stretched into the head's place.
    for (int i = 0; i < 4; ++i) {
        // Each flat picture differs in its green part, 40 times its number, so head 2 is
        // recognised by 80.
        LobbyTest::WriteFlat(home.File("head/" + std::to_string(i) + ".png"), 20, 20,
                             QColor(250, 40 * i, 10));
    }
    // Comes after the new files are written and before the page is drawn, so the drawing does not
    // rest on head pictures loaded earlier.
    FreeHeadImages();
    dlg.ShowPage(wnd);
    const QImage shown = Grab(base);
    // Two opposite corners and the middle of an 88 by 88 place. The picture is only 20 by 20, so
    // an unstretched one would miss at least one of the points.
    for (const QPoint at : {QPoint(41, 56), QPoint(84, 99), QPoint(128, 143)}) {
        EXPECT_EQ(shown.pixel(at), QColor(250, 80, 10).rgb()) << at.x();
    }

    // The member badge: the main window's count-down gives the page level and flag.
    const std::string common = home.File("resource/common/");
    const QImage vip = QImage(QString::fromStdString(common + "vipa.png"))
                           .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage background =
        QImage(QString::fromStdString(home.File("resource/playerdata/basedata.png")))
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The badge picture is a sheet of three columns for the levels and two rows for the flag.
    const int w = vip.width() / 3;
    const int h = vip.height() / 2;
    const struct {
        int level;
        bool expired;
        std::optional<QPoint> cell;
    } badges[] = {{2, true, QPoint(2, 1)}, {0, false, QPoint(0, 0)}, {3, false, std::nullopt}};
    dlg.ShowPage(wnd);
    for (const auto& b : badges) {
        // The session is changed directly and the timer's handler called by hand, so the test need
        // not wait for a real tick.
        dlg.Self().base.memberLevel = b.level;
        dlg.Self().base.memberEndTime = b.expired ? 1000 : 3000000;
        dlg.OnCountdownTimer();
        EXPECT_EQ(base->VipLevel(), b.level);
        EXPECT_EQ(base->VipFlag(), b.expired ? 1 : 0);
        const QImage shot = Grab(base);
        // Each pixel of the badge's place is the cell's, or the background's without a cell.
        int wrong = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const QPoint at = base->BadgeRect().ToQRect().topLeft() + QPoint(x, y);
                // The cell's origin in the sheet is column times width and row times height: level
                // 2 with the flag set starts at 2w, h. Without a cell the bare background is
                // expected, so a badge left over from the previous row would be caught.
                const QRgb want = b.cell ? vip.pixel(b.cell->x() * w + x, b.cell->y() * h + y)
                                         : background.pixel(at);
                // A cell's transparent pixel shows the background.
                const QRgb expected = qAlpha(want) == 255 ? want : background.pixel(at);
                // Half-transparent pixels are left out, because their colour is a blend that
                // neither picture holds by itself.
                if (qAlpha(want) != 0 && qAlpha(want) != 255) continue;
                // Counted rather than checked one by one, so a wrong badge gives one failure and
                // not one for every pixel.
                wrong += shot.pixel(at) != expected ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0) << b.level;
    }
}

TEST_F(PlayerDataWndTest, SubmitSendsOnlyARealChangeOfTheHead) {
    // Stored head 5 is shown as 1: the untouched page has nothing to send.
    ASSERT_NO_FATAL_FAILURE(LogIn("牌友", 5, '1'));
    EXPECT_EQ(base->HeadIndex(), 1);
    // The shown 1 differs from the stored 5 as a number, yet it must count as unchanged.
    ClickButton(base, base->Buttons(), CPlayerBaseDataWnd::kOkBtn);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kUnchanged});
    // A choice in the chooser: shown, not sent, and the chooser hides.
    ClickButton(base, base->Buttons(), CPlayerBaseDataWnd::kModifyBtn);
    ASSERT_NO_FATAL_FAILURE(ChooseHead(2));
    EXPECT_EQ(base->HeadIndex(), 2);
    EXPECT_FALSE(base->Chooser()->isVisible());
    ClickButton(base, base->Buttons(), CPlayerBaseDataWnd::kOkBtn);
    // The first change the server gets is this one: the untouched OK and the choice sent nothing.
    const auto sent = First(MSGLSMODIFYINFO);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->type, MSGLSMODIFYINFO);
    // The request repeats the whole profile, with nickname and gender as stored and the new head
    // in both head fields. The digest is the session's, as no password is typed on this page.
    EXPECT_EQ(sent->body, Encode(WriteModifyInfoReq,
                                 ModifyInfoReq{kAreaId, kUser, kDigest, "牌友", '1', 2, 2}));
    // Still the single box of the untouched submit: sending a change tells the player nothing
    // until the answer comes.
    EXPECT_EQ(boxes.boxes.size(), 1u);
    for (const RecordedBox& box : boxes.boxes) {
        EXPECT_EQ(box.code, MsgBoxCode::Notice);
        EXPECT_EQ(box.buttons, MsgBoxButtons::Ok);
    }
}

TEST_F(PlayerDataWndTest, AStoredNicknameWithAFilteredWordBlocksEverySubmit) {
    // The word is set before the login, so the filter is ready when the page receives the nickname
    // and when it is submitted.
    dlg.WordFilter().SetWords({"坏"});
    ASSERT_NO_FATAL_FAILURE(LogIn("坏人", 1, '1'));
    ClickButton(base, base->Buttons(), CPlayerBaseDataWnd::kOkBtn);
    ClickButton(base, base->Buttons(), CPlayerBaseDataWnd::kModifyBtn);
    ASSERT_NO_FATAL_FAILURE(ChooseHead(3));
    ClickButton(base, base->Buttons(), CPlayerBaseDataWnd::kOkBtn);
    // One notice for each OK: the first with nothing changed, the second with head 3 chosen. A new
    // head does not get round the nickname check.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>(2, "昵称有非法字符，请重新输入！"));
    // The page's nickname is not masked by the test.
    EXPECT_EQ(base->ItemText(CPlayerBaseDataWnd::kNicknameItem).text, "坏人");
    // The reset puts the stored head back; a marker request sent afterwards finds no change
    // before it.
    ClickButton(base, base->Buttons(), CPlayerBaseDataWnd::kResetBtn);
    EXPECT_EQ(base->HeadIndex(), 1);
    EXPECT_EQ(base->Chooser()->HeadWnd()->SelectedIndex(), 1);
    // Both requests would travel over the same ordered link, so once this one has arrived, a
    // profile change sent earlier would have to be there too.
    dlg.RequestModifyPassword(0, "A", "B");
    ASSERT_TRUE(First(MSGMODIFYPASSWORD));
    EXPECT_TRUE(Received(MSGLSMODIFYINFO).empty());
}

TEST_F(PlayerDataWndTest, ThePasswordPageChecksThenSendsKindZeroWithBothDigests) {
    ASSERT_NO_FATAL_FAILURE(LogIn());
    ClickButton(wnd, wnd->Buttons(), CPlayerDataWnd::kChangePsdTab);
    QLineEdit* current = psd->EditCtrl(CChgPsdWnd::kCurrentEdit);
    QLineEdit* fresh = psd->EditCtrl(CChgPsdWnd::kNewEdit);
    QLineEdit* repeat = psd->EditCtrl(CChgPsdWnd::kRepeatEdit);
    const struct {
        const char *current, *fresh, *repeat;
        const char* box;  // null: sent
        bool emptied;
    } cases[] = {
        {"", "", "", "请输入新密码。", false},
        {"", "abcdefgh", "abcdefgh", "请输入当前密码。", false},
        {"123456", "abcdefgh", "abcdefgx", "新密码两次输入不同，请重新输入", false},
        {"abcdefgh", "abcdefgh", "abcdefgh", "新旧密码不能相同，请重新输入", false},
        {"123456", "abcde", "abcde", "密码少于6个字符，请重新输入！", true},
        {"123456", "12345678", "12345678", "密码过于简单，请重新输入！", true},
        {"123456", "1234567890", "1234567890", nullptr, true},
    };
    // The rows share one page, and each types over all three edits, so text kept after a refused
    // attempt does not leak into the next.
    for (const auto& c : cases) {
        boxes.boxes.clear();
        Type(current, c.current);
        Type(fresh, c.fresh);
        Type(repeat, c.repeat);
        ClickButton(psd, psd->Buttons(), CChgPsdWnd::kOkBtn);
        EXPECT_EQ(BoxTexts(), c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{})
            << c.fresh;
        // Edits count as emptied either because the page cleared them or because nothing was
        // typed, as in the first row. The second row has an empty current password but a new one,
        // so its text must survive the notice.
        EXPECT_EQ(current->text().isEmpty() && fresh->text().isEmpty() && repeat->text().isEmpty(),
                  c.emptied || (std::string(c.current).empty() && std::string(c.fresh).empty()))
            << c.fresh;
    }
    // Only the last case reached the server: the first change it got.
    const auto sent = First(MSGMODIFYPASSWORD);
    ASSERT_TRUE(sent);
    // The third field is the kind, 0 for the login password. The old digest is made from the typed
    // "123456" and not taken from the session, whose digest is a different one here.
    EXPECT_EQ(sent->body,
              Encode(WriteModifyPasswordReq,
                     ModifyPasswordReq{kAreaId, kUser, 0, "307E3FB721B517DC6E9EBDDD0E65FF1A",
                                       kDigest1234567890}));
    // The reset button empties the edits.
    Type(current, "x");
    Type(fresh, "y");
    ClickButton(psd, psd->Buttons(), CChgPsdWnd::kResetBtn);
    EXPECT_TRUE(current->text().isEmpty());
    EXPECT_TRUE(fresh->text().isEmpty());
}

TEST_F(PlayerDataWndTest, TheAnswersToAProfileChangeStoreOrRevertIt) {
    ASSERT_NO_FATAL_FAILURE(LogIn("牌友", 1, '1'));
    // The refused answers have to come first. The successful one stores head 2, after which
    // choosing head 2 again would be no change and nothing would be sent.
    const struct {
        int result;
        const char* box;
        int storedHead;  // afterwards
        int shownHead;
    } cases[] = {
        {110011, "修改失败，注册昵称已经存在", 1, 1},
        {110013, "修改失败，昵称长度不合法", 1, 1},
        {0, "修改资料成功", 2, 2},
    };
    size_t sent = 0;
    for (const auto& c : cases) {
        boxes.boxes.clear();
        ClickButton(base, base->Buttons(), CPlayerBaseDataWnd::kModifyBtn);
        ASSERT_NO_FATAL_FAILURE(ChooseHead(2));
        ClickButton(base, base->Buttons(), CPlayerBaseDataWnd::kOkBtn);
        ++sent;
        // Received counts from the start of the test, so the total is compared with the number of
        // submits. Waiting for it also makes sure the answer below follows its request.
        ASSERT_TRUE(PumpUntil([&] { return Received(MSGLSMODIFYINFO).size() == sent; }));
        // The server's answer echoes head, gender and nickname.
        ResultInfo answer{MSGLSMODIFYINFO, c.result, 2, '1', 0, "牌友"};
        lobby.Send(0, NetTest::Frame(MSGRESULT, Encode(WriteResultInfo, answer)));
        ASSERT_TRUE(PumpUntil([&] { return !boxes.boxes.empty(); })) << c.result;
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.box});
        // A refusal leaves the stored head at 1 and takes the page back from the chosen 2 to 1,
        // while success moves the stored head to 2. The page and the chooser's mark must agree in
        // both cases.
        EXPECT_EQ(dlg.Self().base.headIndex, c.storedHead) << c.result;
        EXPECT_EQ(base->HeadIndex(), c.shownHead) << c.result;
        EXPECT_EQ(base->Chooser()->HeadWnd()->SelectedIndex(), c.shownHead) << c.result;
    }
}

TEST_F(PlayerDataWndTest, AChangedLoginPasswordKeepsTheDigestThePageSentNotTheAnswersText) {
    ASSERT_NO_FATAL_FAILURE(LogIn());
    // The player asked the login window to remember his password.
    CLoginDlg* login = dlg.LoginDlg();
    // The remembered password is kept in the account file, so this choice is what lets the last
    // checks find the new digest there.
    AccountTest::ClickCheck(login, login->CheckGroup(), CLoginDlg::kRememberCheck);
    ASSERT_TRUE(login->CheckGroup()->IsChecked(CLoginDlg::kRememberCheck));
    ClickButton(wnd, wnd->Buttons(), CPlayerDataWnd::kChangePsdTab);
    Type(psd->EditCtrl(CChgPsdWnd::kCurrentEdit), "123456");
    Type(psd->EditCtrl(CChgPsdWnd::kNewEdit), "1234567890");
    Type(psd->EditCtrl(CChgPsdWnd::kRepeatEdit), "1234567890");
    ClickButton(psd, psd->Buttons(), CChgPsdWnd::kOkBtn);
    // The answer may be sent only after the request is out, since the digest to keep is the one
    // belonging to that request.
    ASSERT_TRUE(First(MSGMODIFYPASSWORD));
    // A hostile success answer names another digest.
    ResultInfo answer{MSGMODIFYPASSWORD, 0, 0, 0, 0, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"};
    // The success box is the signal that the answer has been handled; session and file are read
    // only after it.
    lobby.Send(0, NetTest::Frame(MSGRESULT, Encode(WriteResultInfo, answer)));
    ASSERT_TRUE(PumpUntil([&] { return !boxes.boxes.empty(); }));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"修改登陆密码成功！"});
    EXPECT_EQ(dlg.Self().digest, kDigest1234567890);
    // A second store reads the file from disk, so the check covers what was really written and not
    // just what the dialog holds in memory.
    CAccountStore store(home.File("set.lock"));
    store.Load();
    EXPECT_EQ(store.Slot(0).account, "tester");
    EXPECT_EQ(store.Slot(0).passwordDigest, kDigest1234567890);
}

}  // namespace
