// What the lobby server's player messages and the request results change in the main window:
// the stored record, the texts and buttons, the boxes, and the windows told.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <filesystem>

#include "account/PlayerBaseDataWnd.h"
#include "account/PlayerDataWnd.h"
#include "lobby/tests/LobbyFixture.h"
#include "lobby/tests/ToolButtonDlg.h"
#include "room/RoomField.h"
#include "room/RoomSetDlg.h"
#include "room/RoomSettings.h"
#include "room/RoomWnd2D.h"
#include "room/TableWnd.h"
#include "service/BagDlg.h"
#include "service/BagItems.h"
#include "service/MailStore.h"
#include "service/MailWnd.h"
#include "skin/WaitDlg.h"
#include "testing/ScopedEnv.h"
#include "util/TimeUtil.h"

namespace {

using LobbyTest::MsgBoxRecorder;
using LobbyTest::RecordedBox;

constexpr int kArea = 3;
constexpr int kUser = 1001;
// Close to 1.77 billion, which still fits the 32-bit time fields the tests cast it to, even with
// an hour added.
constexpr int64_t kNow = 1767225600;  // seconds

// The windows' side: every call, as a line.
class WindowsRecorder : public IPlayerWindows {
  public:
    // Gives the same name for whatever id is asked, and leaves the lookup out of calls, so the
    // exact comparisons of calls list only what the window was told to do.
    std::optional<TaskInfo> GetTaskInfo(int id) override {
        TaskInfo info;
        info.id = id;
        info.name = "每日登录";
        return info;
    }
    // The line holds the id, the status and the minutes left, in that order: task 301 with status
    // 4 and one minute left becomes "task 301 4 1".
    void UpdateTaskState(const TaskProgress& t) override {
        calls.push_back("task " + std::to_string(t.taskId) + " " + std::to_string(t.status) + " " +
                        std::to_string(t.minutesLeft));
    }
    void RebuildTaskList() override { calls.push_back("rebuild"); }
    void ClearRechargeEdits() override { calls.push_back("recharge"); }
    void StartSpin(int prize) override { Add("spin", prize, 0); }
    void ShowGiftBag(int left, int top) override { Add("giftbag", left, top); }

    std::vector<std::string> calls;

  private:
    // Writes two numbers for both callers, so StartSpin, which has only a prize, fills the second
    // with 0: prize 4 is recorded as "spin 4 0".
    void Add(const char* what, int a, int b) {
        calls.push_back(std::string(what) + " " + std::to_string(a) + " " + std::to_string(b));
    }
};

class LobbyDlgPlayer : public LobbyTest::LobbyDlgTest {
  protected:
    // Sets up the session by hand instead of logging in. The area and user number must equal the
    // fixture's self member, because the messages are matched against both, and the account names
    // the settings file, UserSet/tester.ini, that several tests look for.
    void SetUp() override {
        LobbyDlgTest::SetUp();
        ASSERT_TRUE(dlg.OnInitDialog());
        dlg.AddToolButtons(home.File("resource/common/btn_cls.png"));
        dlg.SetMsgBoxTarget(&boxes);
        dlg.SetPlayerWindows(&windows);
        // The dialog's clock counts milliseconds while the records carry seconds, hence the factor
        // of 1000. Being fixed, it makes the membership and minutes-left results the same on every
        // run.
        dlg.SetClock([] { return kNow * 1000; });
        SelfPlayerInfo& self = dlg.Self();
        self.areaId = kArea;
        self.userNumber = kUser;
        self.account = "tester";
        // A known value, so that a test can tell whether a server answer replaced it.
        self.digest = "0123456789ABCDEF0123456789ABCDEF";
    }
    // The dialog is closed here rather than left to the member destructors, while the two
    // recorders it was given pointers to still exist. The base fixture is taken down last, the
    // reverse of SetUp.
    void TearDown() override {
        dlg.OnDestroy();
        LobbyDlgTest::TearDown();
    }
    // Builds an otherwise zeroed record. With no member level set it describes a player without
    // membership, so a test that needs a member fills in the level and the end time itself.
    static PlayerBaseInfo Base(int flags, const char* nickname = "牌友") {
        PlayerBaseInfo base{};
        base.nickname = nickname;
        base.flags = flags;
        base.headIndex = 5;
        return base;
    }
    // Only the request and its result code are required. The meaning of value1, value2 and the
    // text depends on the request, as the calls show: a mail id for 26, a lock switch for 11030.
    static ResultInfo Result(int request, int result, int v1 = 0, int v2 = 0,
                             const char* text = "") {
        ResultInfo r{};
        r.requestId = request;
        r.result = result;
        r.value1 = v1;
        r.value2 = v2;
        r.text = text;
        return r;
    }
    IBtnGroup& Buttons() { return *dlg.ButtonGroup(); }
    // A text of the player data page's base-data page.
    std::string DataPageText(CPlayerBaseDataWnd::Item item) const {
        // A missing page gives "(no page)" instead of an empty text. Without that, the test which
        // expects an empty nickname would also pass when the page was never created.
        const CPlayerDataWnd* page = dlg.PlayerDataWnd();
        if (page == nullptr || page->BaseDataWnd() == nullptr) return "(no page)";
        return page->BaseDataWnd()->ItemText(item).text;
    }
    // Keeps the order in which the boxes came, so one comparison checks their number, their texts
    // and their sequence.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const RecordedBox& box : boxes.boxes) texts.push_back(box.text);
        return texts;
    }

    LobbyTest::ToolButtonDlg dlg;
    MsgBoxRecorder boxes;
    WindowsRecorder windows;
    const UserIdInfo self{kArea, kUser};
};

// The two strangers each differ from the user in one part only: the first has another number in
// the same area, the second the same number in another area. A comparison that looked at just one
// part would let one of them through.
TEST_F(LobbyDlgPlayer, ABaseRecordOfAnotherPlayerChangesNothing) {
    // The text is read beforehand because the window may show something of its own before any
    // record arrives; what counts is that it stays the same.
    const std::string nickname = dlg.Text(CLobbyDlg::kNicknameText).text;
    for (const UserIdInfo other : {UserIdInfo{kArea, kUser + 1}, UserIdInfo{kArea + 1, kUser}}) {
        dlg.OnMSGPLAYERBASEINFO(other, Base(0x100 | 0x02, "别人"));
    }
    EXPECT_EQ(dlg.Self().base, PlayerBaseInfo{});
    EXPECT_EQ(dlg.Text(CLobbyDlg::kNicknameText).text, nickname);
    EXPECT_FALSE(dlg.HasSafePassword());
    // The flags sent above would hide this button if the record were taken as the own one, as the
    // next test shows, so its visibility is a real check and not just the starting state.
    EXPECT_TRUE(Buttons().IsButtonVisible(1003));
    EXPECT_EQ(DataPageText(CPlayerBaseDataWnd::kNicknameItem), "");
    EXPECT_FALSE(std::filesystem::exists(home.File("UserSet/tester.ini")));
}

// Two records are sent in a row, the second without the 0x100 and 0x02 bits of the first. The safe
// password and the buttons must go back, which shows that each record replaces the earlier state
// instead of adding to it.
TEST_F(LobbyDlgPlayer, TheOwnBaseRecordIsStoredShownAndSetsTheMachineButtons) {
    dlg.OnMSGPLAYERBASEINFO(self, Base(0x100 | 0x02 | 0x601));
    EXPECT_EQ(dlg.Self().base.nickname.Str(), "牌友");
    EXPECT_EQ(dlg.Text(CLobbyDlg::kNicknameText).text, "牌友");
    EXPECT_TRUE(dlg.HasSafePassword());
    EXPECT_FALSE(Buttons().IsButtonVisible(1003));
    EXPECT_TRUE(Buttons().IsButtonVisible(1004));
    EXPECT_EQ(DataPageText(CPlayerBaseDataWnd::kNicknameItem), "牌友");
    // Handling the own record also creates the account's settings file. The reminder test further
    // down builds on this, since a file that is already there marks an account as used before.
    EXPECT_TRUE(std::filesystem::exists(home.File("UserSet/tester.ini")));

    dlg.OnMSGPLAYERBASEINFO(self, Base(0x601));
    EXPECT_FALSE(dlg.HasSafePassword());
    EXPECT_TRUE(Buttons().IsButtonVisible(1003));
    EXPECT_FALSE(Buttons().IsButtonVisible(1004));
}

// Membership needs both a level above 0 and an end time after the clock. The three cases hold
// both, then break one at a time: an end an hour ago fails despite level 1, and level 0 fails
// despite an end an hour ahead.
TEST_F(LobbyDlgPlayer, TheRoomSettingsOfferTheTablePasswordToRunningMembersOnly) {
    CTableWnd* view = dlg.TableView();
    ASSERT_NE(view, nullptr);
    CRoomSetDlg* roomSet = view->SetDlg();
    ASSERT_NE(roomSet, nullptr);
    ASSERT_NE(roomSet->CheckGroup(), nullptr);
    const struct {
        const char* name;
        int level;
        int64_t end;
        bool enabled;
    } cases[] = {
        {"member", 1, kNow + 3600, true},
        {"membership over", 1, kNow - 3600, false},
        {"no member", 0, kNow + 3600, false},
    };
    // All cases run on the same dialog, with the enabled one first, so the later two also show
    // that items once enabled are disabled again by a new record.
    for (const auto& c : cases) {
        PlayerBaseInfo base = Base(0x601);
        base.memberLevel = c.level;
        base.memberEndTime = static_cast<int32_t>(c.end);
        dlg.OnMSGPLAYERBASEINFO(self, base);
        EXPECT_EQ(roomSet->CheckGroup()->IsItemEnabled(CRoomSetDlg::kWithVip), c.enabled) << c.name;
        EXPECT_EQ(roomSet->CheckGroup()->IsItemEnabled(CRoomSetDlg::kPasswordOn), c.enabled)
            << c.name;
        // A member's edit follows his saved password switch (off here).
        EXPECT_FALSE(roomSet->PasswordEdit()->isEnabled()) << c.name;
    }
    // The dialog's saved password goes into the stored table preferences (the record reloads
    // the dialog from the file first).
    const Testing::ScopedEnv keys("LOBBY_PROTECT_DIR", home.File("keys"));
    // Starts from what the file already holds and changes only the password switch and the
    // password, so the other preferences are written back as they were.
    RoomSettings saved = ReadRoomSettings(home.File("UserSet/tester.ini"));
    saved.psd = true;
    saved.password = "8888";
    // Must succeed before the member's record is sent, since that record is what makes the dialog
    // read the file. The environment override above stays in force for this write and for that
    // read.
    ASSERT_TRUE(WriteRoomSettings(home.File("UserSet/tester.ini"), saved));
    PlayerBaseInfo member = Base(0x601);
    member.memberLevel = 1;
    member.memberEndTime = static_cast<int32_t>(kNow + 3600);
    // One record carries the password through two steps: from the file into the dialog's edit, and
    // from there into the preferences that dlg.RoomSet() returns. The two checks below look at one
    // step each.
    dlg.OnMSGPLAYERBASEINFO(self, member);
    EXPECT_EQ(roomSet->PasswordEdit()->text().toStdString(), "8888");
    EXPECT_EQ(dlg.RoomSet().text.Str(), "8888");
}

TEST_F(LobbyDlgPlayer, TheSecurityReminderComesWithTheSecondRecordOfAFirstUseAndOnlyOnce) {
    // The complete set is 0x601. With 0x600 only the lowest bit is missing and the authentication
    // text comes. With 0x200 both that bit and 0x400 are missing and the security text comes, so
    // that one takes precedence. 0x401 lacks just 0x200 and gets the same text. A nullptr stands
    // for no reminder.
    const std::pair<int, const char*> cases[] = {
        {0x600, "您还没有实名认证，赶快去认证吧"},
        {0x200, "您的帐号安全信息不全,去完善吧"},
        {0x401, "您的帐号安全信息不全,去完善吧"},
        {0x601, nullptr},
    };
    for (const auto& [flags, text] : cases) {
        SCOPED_TRACE(flags);
        // Each case needs its own dialog, because the reminder comes once per dialog and a second
        // case on the same one would stay silent.
        LobbyTest::ToolButtonDlg fresh;
        ASSERT_TRUE(fresh.OnInitDialog());
        MsgBoxRecorder recorder;
        fresh.SetMsgBoxTarget(&recorder);
        fresh.Self().areaId = kArea;
        fresh.Self().userNumber = kUser;
        // The flags make the account name unique, 0x600 giving "first1536". An account shared
        // between cases would find the settings file left by the one before and no longer count as
        // a first use.
        fresh.Self().account = "first" + std::to_string(flags);
        // Sends three records although the second already brings the reminder: the count of one
        // box below then also shows that the third does not repeat it.
        for (int i = 0; i < 3; ++i) fresh.OnMSGPLAYERBASEINFO(self, Base(flags));
        if (text == nullptr) {
            EXPECT_TRUE(recorder.boxes.empty());
        } else {
            ASSERT_EQ(recorder.boxes.size(), 1u);
            EXPECT_EQ(recorder.boxes[0].code, MsgBoxCode::SafetyReminder);
            EXPECT_EQ(recorder.boxes[0].face, 0);
            EXPECT_EQ(recorder.boxes[0].buttons, MsgBoxButtons::OkCancel);
            EXPECT_EQ(recorder.boxes[0].text, text);
        }
        fresh.OnDestroy();
    }
    // An account whose settings file was there: no reminder.
    dlg.LoadUserSet();
    // A second dialog for the same account, taking over the session of the first. It gets the
    // flags 0x600, which did bring a box above, so the existing settings file is the only thing
    // that can keep it quiet.
    LobbyTest::ToolButtonDlg again;
    ASSERT_TRUE(again.OnInitDialog());
    again.SetMsgBoxTarget(&boxes);
    again.Self() = dlg.Self();
    for (int i = 0; i < 2; ++i) again.OnMSGPLAYERBASEINFO(self, Base(0x600));
    EXPECT_TRUE(boxes.boxes.empty());
    again.OnDestroy();
}

TEST_F(LobbyDlgPlayer, ValuesAreShownAndCarriedGoldAboveHalfABillionWarns) {
    // The first two values sit on either side of the limit: 500000001 warns, 500000000 itself does
    // not. The last one, 52000, stays stored and is what the check after the loop expects, so a
    // case added here belongs before it.
    const std::pair<int, bool> cases[] = {{500000001, true}, {500000000, false}, {52000, false}};
    for (const auto& [gold, warns] : cases) {
        boxes.boxes.clear();
        // Of the seven values the second is shown as ingots, the third as gold and the fourth as
        // the bank's sum. They all differ, so a mix-up between the texts would show.
        dlg.OnMSGPLAYERVALUE(self, PlayerValueInfo{1, 20, gold, 100000, 5, 6, 7});
        EXPECT_EQ(dlg.Self().value.value3, gold);
        EXPECT_EQ(dlg.Text(CLobbyDlg::kGoldText).text, std::to_string(gold));
        EXPECT_EQ(dlg.Text(CLobbyDlg::kIngotText).text, "20");
        EXPECT_EQ(dlg.Text(CLobbyDlg::kBankText).text, "100000");
        EXPECT_EQ(DataPageText(CPlayerBaseDataWnd::kGoldItem), std::to_string(gold));
        ASSERT_EQ(boxes.boxes.size(), warns ? 1u : 0u) << gold;
        if (warns) {
            EXPECT_EQ(boxes.boxes[0].code, MsgBoxCode::GoldOverLimit);
        }
    }
    // Another player's values are not the own.
    dlg.OnMSGPLAYERVALUE(UserIdInfo{kArea, 7}, PlayerValueInfo{0, 0, 9, 9, 0, 0, 0});
    EXPECT_EQ(dlg.Self().value.value3, 52000);
}

// The title for time 0 is kept and only compared with the later one. No title or level number is
// spelled out, so the test holds for any level table in which the larger time reaches a higher
// title and a level above 0.
TEST_F(LobbyDlgPlayer, TheOnlineTimeGivesTheLevelTitle) {
    dlg.OnMSGONLINETIME(0);
    const std::string start = dlg.Text(CLobbyDlg::kLevelText).text;
    dlg.OnMSGONLINETIME(60 * 100000);
    EXPECT_EQ(dlg.Self().base.onlineTime, 60 * 100000);
    EXPECT_NE(dlg.Text(CLobbyDlg::kLevelText).text, start);
    EXPECT_EQ(dlg.Level().title, dlg.Text(CLobbyDlg::kLevelText).text);
    EXPECT_GT(dlg.Level().level, 0);
}

TEST_F(LobbyDlgPlayer, ItemsWithACountGoToTheBagAndExpiryTextsBesideThem) {
    CBagDlg* bag = dlg.BagDlg();
    ASSERT_NE(bag, nullptr);
    // The bag may hold entries of its own from the start, so the expected order is built from what
    // is there, with the one new item at the end.
    const std::vector<int> before = bag->Items().Order();
    PlayerItemList list{};
    // Four entries are filled but the count says three. Only 121, with a count of 2, enters the
    // bag; 122 has no count and leaves just its expiry text, 123 has a negative count, and 124
    // lies beyond the list's end and must not be read.
    list.count = 3;
    list.items[0] = {121, 0, 0, 2, 0, 0};
    list.items[1] = {122, 0, 0, 0, 0, static_cast<int32_t>(kNow)};  // expiry, no count
    list.items[2] = {123, 0, 0, -1, 0, 0};
    list.items[3] = {124, 0, 0, 9, 0, 0};  // after the count
    dlg.OnMSGPLAYERITEMINFO(list);
    std::vector<int> expected = before;
    expected.push_back(121);
    EXPECT_EQ(bag->Items().Order(), expected);
    EXPECT_EQ(bag->GetPropCount(121), 2);
    EXPECT_EQ(bag->GetPropCount(122), 0);
    EXPECT_EQ(bag->Items().Validity(122), FormatDateTime(static_cast<int32_t>(kNow)));
    EXPECT_EQ(bag->GetPropCount(124), 0);
    // A negative count handles none.
    list.count = -1;
    // Changing the count from 2 to 5 makes the next check meaningful: if the list were handled in
    // spite of its negative length, the bag would no longer hold 2.
    list.items[0].value3 = 5;
    dlg.OnMSGPLAYERITEMINFO(list);
    EXPECT_EQ(bag->GetPropCount(121), 2);
}

TEST_F(LobbyDlgPlayer, MailsAreFiledOnTheMailPageAndTheirAttachmentsClearedWhenGranted) {
    ASSERT_NE(dlg.MailWnd(), nullptr);
    std::filesystem::create_directories(home.File("mail"));  // the program's folder
    dlg.MailBox()->LoadMailStore("tester");
    PlayerMailList list{};
    list.count = 1;
    list.mails[0].mailId = 501;
    list.mails[0].title = "欢迎";
    list.mails[0].content = "正文";
    // Two parts separated by a comma. The first gives item 200 with a count of 3; the second holds
    // no numbers and still counts as an attachment, which is why itemCount is 2 below.
    list.mails[0].attachment = "1:200:3,a:b:c:d";
    dlg.OnMSGPLAYERMAILINFO(list);
    const CMailStore& store = dlg.MailWnd()->Store();
    ASSERT_EQ(store.Mails().size(), 1u);
    // This reference points into the store's list and is used only until the next mail arrives.
    // Adding one may move the entries, so the later checks ask the store again.
    const MailInfo& mail = store.Mails()[0].header;
    EXPECT_EQ(mail.title, "欢迎");
    EXPECT_EQ(mail.itemCount, 2);
    EXPECT_EQ(mail.items[0], (MailItem{200, 3}));
    EXPECT_TRUE(std::filesystem::exists(store.BodyPath(501)));
    EXPECT_TRUE(std::filesystem::exists(store.HeaderPath(501)));

    // Request 26 answers for a claimed attachment and names the mail in value1. Result 0 empties
    // that mail's attachments, while the refusal further down, sent for mail 502, must not.
    dlg.OnMSGRESULT(Result(26, 0, 501), 0);
    EXPECT_EQ(store.Mails()[0].header.itemCount, 0);
    EXPECT_EQ(Texts(), std::vector<std::string>{"领取附件成功，请在背包中查收"});
    // A refusal leaves the attachments.
    list.mails[0].mailId = 502;
    dlg.OnMSGPLAYERMAILINFO(list);
    dlg.OnMSGRESULT(Result(26, 100071, 502), 0);
    // Ends the test if the new mail is not at the front, since the next line reads entry 0 and
    // would otherwise look at mail 501, whose attachments are already gone.
    ASSERT_EQ(store.Find(502), 0) << "newest first";
    EXPECT_EQ(store.Mails()[0].header.itemCount, 2);
}

// Entry 2 of a task's numbers is its id, 4 its end time in seconds and 5 its status. The time left
// is rounded down to whole minutes: 119 seconds give 1, 3600 give 60. The task list is rebuilt
// once, after both tasks have been passed on.
TEST_F(LobbyDlgPlayer, TasksGoToTheTaskWindowWithTheirStatusAndTimeLeft) {
    PlayerTaskList list{};
    list.count = 2;
    list.tasks[0].base[2] = 301;
    list.tasks[0].base[4] = static_cast<int32_t>(kNow + 119);
    list.tasks[0].base[5] = 4;
    list.tasks[1].base[2] = 302;
    list.tasks[1].base[4] = static_cast<int32_t>(kNow + 3600);
    list.tasks[1].base[5] = 1;
    dlg.OnMSGPLAYERTASKINFO(list);
    EXPECT_EQ(windows.calls,
              (std::vector<std::string>{"task 301 4 1", "task 302 1 60", "rebuild"}));
    EXPECT_EQ(dlg.Records().Tasks().at(301).status, 4);
}

// The message names two rooms of which only 1001 was added. Its count goes from 1 to 12, while
// 4242 must not appear in the store just because a count for it came.
TEST_F(LobbyDlgPlayer, OnlineCountsUpdateTheTotalAndTheKnownRoomsOnly) {
    RoomInfo room;
    room.roomid = 1001;
    room.online = 1;
    ASSERT_TRUE(dlg.AddRoomInfo(1001, room));
    OnlineInfo online{};
    online.total = 128;
    online.count = 2;
    online.entries[0] = {1001, 12};
    online.entries[1] = {4242, 30};
    dlg.OnMSGONLINE(online);
    EXPECT_EQ(dlg.Text(CLobbyDlg::kOnlineCountText).text, "在线人数：128");
    EXPECT_EQ(dlg.GetRoomInfo(1001).online, 12);
    EXPECT_FALSE(dlg.RoomStore().HasRoom(4242));
}

TEST_F(LobbyDlgPlayer, TheFirstLoginOfTheDayShowsTheGiftBagAfterHalfASecond) {
    dlg.OnMSGLSDAYFIRSTLOGIN(DayFirstLoginInfo{0, 0});
    EXPECT_FALSE(dlg.Timers().IsSet(CLobbyDlg::IDT_LOBBY_DAILYWND));
    dlg.OnMSGLSDAYFIRSTLOGIN(DayFirstLoginInfo{1, 0});
    EXPECT_EQ(dlg.Timers().Interval(CLobbyDlg::IDT_LOBBY_DAILYWND), 500);
    // The window moves after the timer was set, so the expected place, 340 to the right of and 330
    // below the new corner at (100, 50), shows that the position is read when the timer fires.
    dlg.move(100, 50);
    // The timer is fired by hand, which spares the half second of waiting. It must be gone
    // afterwards, or the gift bag would be shown again with each further interval.
    dlg.OnTimer(CLobbyDlg::IDT_LOBBY_DAILYWND);
    EXPECT_EQ(windows.calls, std::vector<std::string>{"giftbag 440 380"});
    EXPECT_FALSE(dlg.Timers().IsSet(CLobbyDlg::IDT_LOBBY_DAILYWND));
}

TEST_F(LobbyDlgPlayer, TheTransferLimitsHideTheWaitWindowAndTheAllowanceIsKept) {
    ASSERT_NE(theWaitDlg, nullptr);
    dlg.ShowWait("正在加载数据");
    ASSERT_TRUE(theWaitDlg->isVisible());
    const BankTransferCfg cfg{{10000, 1000000, 100, 0, 5, 0}};
    dlg.OnMSGBANKTRANSFERCFG(cfg);
    EXPECT_FALSE(theWaitDlg->isVisible());
    EXPECT_EQ(dlg.TransferCfg(), cfg);
    dlg.OnMSGLSSINGUPCFG(AllowanceCfg{2000, 3});
    EXPECT_EQ(dlg.Allowance(), (AllowanceCfg{2000, 3}));
    // A claim counts down; the threshold names the refusal.
    dlg.OnMSGRESULT(Result(11091, 0, 3000, 1), 0);
    EXPECT_EQ(dlg.Allowance().value2, 2);
    dlg.OnMSGRESULT(Result(11091, 111052), 0);
    EXPECT_EQ(dlg.Allowance().value2, 2);
    EXPECT_EQ(Texts(),
              (std::vector<std::string>{"第1次成功3000金币", "很抱歉，金币少于2000才能领取低保"}));
}

TEST_F(LobbyDlgPlayer, ResultsTakeTheirActionsAndShowTheirBoxes) {
    struct Case {
        const char* name;
        ResultInfo result;
        std::vector<std::string> calls;
        const char* text;  // nullptr: no box
        int face;
    };
    // The cases share one dialog and run in order. Only "lock" touches the machine buttons, and
    // the checks after the loop rely on its effect surviving all the later answers. The task's
    // name in the reward text comes from WindowsRecorder::GetTaskInfo.
    const Case cases[] = {
        {"lock", Result(11030, 0, 1), {}, "帐号锁定成功！", 0},
        {"card activated",
         Result(11120, 0, 0, 0, "GIT"),
         {"recharge"},
         "激活成功，请到邮件查收",
         0},
        {"card refused", Result(11120, 100001), {}, "充值失败，请重新输入卡密", 1},
        {"wheel", Result(11130, 0, 4), {"spin 4 0"}, nullptr, 0},
        {"profile refused", Result(11020, 110013), {}, "修改失败，昵称长度不合法", 1},
        {"task reward",
         Result(120, 0, 301, 3),
         {},
         "恭喜，任务：每日登录 \n已完成,请在邮箱查收奖励",
         0},
        {"take out", Result(31, 0, 1, 500), {}, "取出500金币成功", 0},
        {"item used: told elsewhere", Result(100, 0), {}, nullptr, 0},
        {"item refused", Result(100, 100053), {}, "道具使用失败，道具数量不足", 1},
        {"safe password of no kind 1", Result(30, 100033, 0), {}, nullptr, 0},
        {"not a listed request", Result(20, 0, 1, 2, "x"), {}, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windows.calls.clear();
        boxes.boxes.clear();
        // Taken before each answer to compare the digest afterwards. The comparison is reached
        // only by the cases that show a box.
        const SelfPlayerInfo before = dlg.Self();
        dlg.OnMSGRESULT(c.result, 0);
        EXPECT_EQ(windows.calls, c.calls);
        ASSERT_EQ(boxes.boxes.size(), c.text ? 1u : 0u);
        if (c.text == nullptr) continue;
        EXPECT_EQ(boxes.boxes[0].code, MsgBoxCode::Notice);
        EXPECT_EQ(boxes.boxes[0].face, c.face);
        EXPECT_EQ(boxes.boxes[0].buttons, MsgBoxButtons::Ok);
        EXPECT_EQ(boxes.boxes[0].text, c.text);
        EXPECT_EQ(dlg.Self().digest, before.digest);
    }
    // The lock answer moved the buttons; the release moves them back.
    EXPECT_FALSE(Buttons().IsButtonVisible(1003));
    EXPECT_TRUE(Buttons().IsButtonVisible(1004));
    // The same request with value1 at 0 instead of 1 reports a release, and both buttons must
    // change back together.
    dlg.OnMSGRESULT(Result(11030, 0, 0), 0);
    EXPECT_TRUE(Buttons().IsButtonVisible(1003));
    EXPECT_FALSE(Buttons().IsButtonVisible(1004));
}

TEST_F(LobbyDlgPlayer, AnAcceptedProfileChangeIsStoredAndASafePasswordSet) {
    // One answer carries the whole profile: value1 is the head, stored in both head fields, value2
    // the gender as a character code, and the text the nickname.
    dlg.OnMSGRESULT(Result(11020, 0, 6, '0', "新名字"), 0);
    EXPECT_EQ(dlg.Self().base.headIndex, 6);
    EXPECT_EQ(dlg.Self().base.headIndex2, 6);
    EXPECT_EQ(dlg.Self().base.gender, '0');
    EXPECT_EQ(dlg.Self().base.nickname.Str(), "新名字");
    ASSERT_FALSE(dlg.HasSafePassword());
    // Request 30 covers both passwords, and value1 tells them apart: 1 is the safe password, so
    // the window now knows that one exists. The next test uses 0 for the login password.
    dlg.OnMSGRESULT(Result(30, 0, 1), 0);
    EXPECT_TRUE(dlg.HasSafePassword());
}

TEST_F(LobbyDlgPlayer, AnAnswerToNoPasswordChangeKeepsTheDigest) {
    // Nothing was asked: the answer's text is not a digest to take.
    dlg.OnMSGRESULT(Result(30, 0, 0, 0, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"), 0);
    EXPECT_EQ(dlg.Self().digest, "0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(Texts(), std::vector<std::string>{"修改登陆密码成功！"});
}

TEST_F(LobbyDlgPlayer, TheGameServersAnswersAreTheRooms) {
    RoomInfo room;
    room.roomid = 7;
    room.roomtype = 2;
    ASSERT_TRUE(dlg.AddRoomInfo(7, room));
    // The second argument names the room whose server answered. The lobby server's results in the
    // tests above pass 0 there.
    dlg.OnMSGRESULT(Result(13010, 113000), 7);
    dlg.OnMSGRESULT(Result(13110, 113040), 7);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"账号验证失败", "玩家设置拒绝任何人邀请"}));
}

TEST_F(LobbyDlgPlayer, GameRecordsAndGoldReachThePlayersOfTheRooms) {
    RoomInfo room;
    room.roomid = 7;
    room.roomtype = 2;
    ASSERT_TRUE(dlg.AddRoomInfo(7, room));
    const UserIdInfo other{kArea, 2002};
    // The key of a player in the rooms: the area in the upper 32 bits and the number in the lower,
    // here 3 and 2002. Widening the area to 64 bits before the shift is needed, as an int cannot
    // be shifted that far.
    const int64_t otherId = (int64_t{kArea} << 32) | 2002;
    RoomPlayerInfo player{};
    player.areaId = kArea;
    player.userNumber = 2002;
    player.game.value9 = 7;
    player.game.tableIndex = 0;
    player.game.seatIndex = 1;
    player.game.status = 1;
    dlg.Rooms().SetRoomPlayer(7, otherId, player);
    ASSERT_NE(dlg.TableView(), nullptr);
    CRoomWnd2D* field = dlg.TableView()->Field();
    ASSERT_NE(field, nullptr);
    // The third argument is the room the field shows. It is 7 here, the room of the message below,
    // and 8 in the second half, which is the only difference between the two runs.
    field->Init(2, 2, 7, 3);
    field->SeatPlayer(otherId, "别人", 0, false, 1, false, 0, 1);

    PlayerGameInfo game = player.game;
    game.status = 3;
    game.score = 40;
    // Has to reach two places: the stored record of the player in room 7 and the seat on the field
    // that shows this room.
    dlg.OnMSGPLAYERGAMEINFO(other, game, 7);
    EXPECT_EQ(dlg.GetRoomPlayer(7, otherId).game.status, 3);
    EXPECT_EQ(dlg.GetRoomPlayer(7, otherId).game.score, 40);
    EXPECT_EQ(field->Field().Tables()[0].seats[1].status, 3) << "the ready mark";
    // The field of another room is not told.
    field->Init(2, 2, 8, 3);
    // Init starts the field afresh, so the player is seated again with status 1. That he still has
    // 1 after the same message proves the field was left alone, since the store already says 3.
    field->SeatPlayer(otherId, "别人", 0, false, 1, false, 0, 1);
    dlg.OnMSGPLAYERGAMEINFO(other, game, 7);
    EXPECT_EQ(field->Field().Tables()[0].seats[1].status, 1);

    // Anyone's values carry his gold into the rooms; only the own change the own values.
    dlg.OnMSGPLAYERVALUE(other, PlayerValueInfo{0, 0, 777, 0, 0, 9, 0});
    EXPECT_EQ(dlg.GetRoomPlayer(7, otherId).value4, 777);
    EXPECT_EQ(dlg.GetRoomPlayer(7, otherId).value5, 9);
    EXPECT_EQ(dlg.Self().value, PlayerValueInfo{});
}

}  // namespace
