// The room state's match, chat, item and loot handlers and the room requests' answers.
#include <gtest/gtest.h>

#include "lobby/tests/RoomStateFixture.h"

namespace {

using RoomTest::Count;
using RoomTest::CountPrefix;
using RoomTest::IdOf;
using RoomTest::IndexOf;
using RoomTest::Journal;
using RoomTest::kArea;
using RoomTest::kMatchRoom;
using RoomTest::kNoTableRoom;
using RoomTest::kTableRoom;
using RoomTest::kUser;
using RoomTest::Player;
using RoomTest::RoomStateTest;

constexpr int kItem = 17;      // a match item of matchtype 0
constexpr int kOtherItem = 9;  // a match item of matchtype 1

// Fills the entry by position, so the order of MatchEntry's members matters. The fixed 2, 3 and 4
// come back as online, lefttime and starttime in the match list test.
MatchEntry Entry(int item, int match, int status, int flags, int signups = 0) {
    return MatchEntry{item, match, static_cast<int16_t>(status), signups, 2, 3, 4, flags};
}

// The list starts zeroed, so count serves as the next free index and ends as the number of
// entries. The caller keeps that number within the array.
MatchList ListOf(std::initializer_list<MatchEntry> entries) {
    MatchList list{};
    for (const MatchEntry& e : entries) list.matches[list.count++] = e;
    return list;
}

// Built like ListOf; an empty argument gives count 0, which stands for a user signed up to no
// match.
MatchIdList IdsOf(std::initializer_list<int> ids) {
    MatchIdList list{};
    for (int id : ids) list.ids[list.count++] = id;
    return list;
}

class RoomMatchTest : public RoomStateTest {
  protected:
    // The base SetUp has to be called by hand, since this one overrides it; without it the three
    // basic rooms and the views would be missing. The two rooms added here are the templates that
    // the tests' matches belong to.
    void SetUp() override {
        RoomStateTest::SetUp();
        ASSERT_TRUE(rooms.AddRoomInfo(kItem, RoomTest::Room(kItem, ROOMTYPE_MATCH, 0)));
        ASSERT_TRUE(rooms.AddRoomInfo(kOtherItem, RoomTest::Room(kOtherItem, ROOMTYPE_MATCH, 1)));
    }
};

TEST(ShowRule, ByStatusFlagsAndSignUp) {
    struct Case {
        int status, flags;
        bool signedUp, shown;
    };
    // Status 0 and 4 hide a match even with all three bits set and a sign-up. Status 1 follows bit
    // 0 and status 3 bit 2, whatever the sign-up. At status 2, flags 2 shows the match to a user
    // who is not signed up, while with flags 5, where bit 1 is clear, the two rows differ by the
    // sign-up alone.
    const Case cases[] = {
        {0, 7, true, false}, {1, 1, false, true}, {1, 6, true, false},
        {2, 2, false, true}, {2, 5, true, true},  {2, 5, false, false},
        {3, 4, false, true}, {3, 3, true, false}, {4, 7, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CRoomState::ShowsMatch(c.status, c.flags, c.signedUp), c.shown)
            << c.status << " " << c.flags << " " << c.signedUp;
    }
}

// Matches 1702 and 1703 have the same status and flags, so just the id list tells them apart: 1703
// is in it and is stored, 1702 is not. Match 1701 fails by status 0 despite flags 7, and 1704
// passes by status 1 with bit 0.
TEST_F(RoomMatchTest, MatchListStoresWhatTheRuleShows) {
    state.OnMSGSSMATCHLIST(kItem,
                           ListOf({Entry(kItem, 1701, 0, 7), Entry(kItem, 1702, 2, 1),
                                   Entry(kItem, 1703, 2, 1), Entry(kItem, 1704, 1, 1, 12)}),
                           IdsOf({1703}));
    EXPECT_FALSE(rooms.HasRoom(1701));
    EXPECT_FALSE(rooms.HasRoom(1702));
    ASSERT_TRUE(rooms.HasRoom(1703));
    EXPECT_TRUE(rooms.GetRoomInfo(1703).bsignup);
    const RoomInfo open = rooms.GetRoomInfo(1704);
    EXPECT_EQ(open.roomid, 1704);
    EXPECT_EQ(open.signups, 12);
    EXPECT_EQ(open.online, 2);
    EXPECT_EQ(open.lefttime, 3);
    EXPECT_EQ(open.starttime, 4);
    EXPECT_FALSE(open.bsignup);
    // The entry carries no name; the match takes it from the room stored under its item.
    EXPECT_EQ(open.roomname, rooms.GetRoomInfo(kItem).roomname);
    // The item's list keeps the order of the message and leaves out the hidden matches.
    EXPECT_EQ(rooms.GetMatchList(kItem), (std::vector<int32_t>{1703, 1704}));
    EXPECT_EQ(Count(j, "pages ShowPage 2 0"), 1);

    // A second list replaces the first.
    state.OnMSGSSMATCHLIST(kItem, ListOf({Entry(kItem, 1705, 1, 1)}), IdsOf({}));
    // Replacing removes the old matches from the store as well as from the item's list, so no room
    // is left that the list no longer names.
    EXPECT_FALSE(rooms.HasRoom(1703));
    EXPECT_FALSE(rooms.HasRoom(1704));
    EXPECT_EQ(rooms.GetMatchList(kItem), (std::vector<int32_t>{1705}));
    EXPECT_TRUE(rooms.HasRoom(kItem));  // the template stays
}

// The user is signed up to 1701 when it ends, which lets the test see that the next match does not
// inherit the sign-up.
TEST_F(RoomMatchTest, EndedMatchOfMatchtypeZeroMakesTheNextOne) {
    state.OnMSGSSMATCHLIST(kItem, ListOf({Entry(kItem, 1701, 1, 1)}), IdsOf({1701}));
    j.clear();
    state.OnMSGSSMATCHSTATUS(ListOf({Entry(kItem, 1701, 3, 0, 30)}));
    // The ended match stays in the store with its new status, although the item's list below no
    // longer names it.
    const RoomInfo ended = rooms.GetRoomInfo(1701);
    EXPECT_EQ(ended.status, 3);
    // The next match has the id 100017, which is 100000 + 17 for item 17. It starts at status 1
    // but takes the 30 sign-ups from the message about the ended one.
    const RoomInfo next = rooms.GetRoomInfo(100017);
    EXPECT_EQ(next.roomid, 100017);
    EXPECT_EQ(next.status, 1);
    EXPECT_FALSE(next.bsignup);
    EXPECT_EQ(next.signups, 30);
    EXPECT_EQ(rooms.GetMatchList(kItem), (std::vector<int32_t>{100017}));
    // The list's members changed, so the page is loaded anew, and a mere status refresh does not
    // come on top.
    EXPECT_EQ(j, (Journal{"pages LoadMatches"}));
}

// The rows run in order on one store: the first needs 901 from the list above, and the second
// removes it. A change of the list's members gives LoadMatches, anything else RefreshStatus.
TEST_F(RoomMatchTest, StatusOfMatchesOfOtherMatchtypes) {
    state.OnMSGSSMATCHLIST(kOtherItem, ListOf({Entry(kOtherItem, 901, 1, 1)}), IdsOf({}));
    j.clear();
    struct Case {
        const char* name;
        MatchEntry entry;
        bool stored;
        const char* page;
    };
    // Flags 6 are bits 1 and 2, so 901 at status 1 lacks bit 0 and goes. Match 903 was not stored
    // before and is added at status 1 even though its flags are 0.
    const Case cases[] = {
        {"still shown", Entry(kOtherItem, 901, 1, 1, 8), true, "pages RefreshStatus"},
        {"status 1 without bit 0: dropped", Entry(kOtherItem, 901, 1, 6), false,
         "pages LoadMatches"},
        {"unknown, ended: nothing", Entry(kOtherItem, 902, 3, 7), false, "pages RefreshStatus"},
        {"unknown, open: added", Entry(kOtherItem, 903, 1, 0, 5), true, "pages LoadMatches"},
    };
    for (const Case& c : cases) {
        // The comparison below is with the whole journal, so each row has to start with an empty
        // one.
        j.clear();
        state.OnMSGSSMATCHSTATUS(ListOf({c.entry}));
        EXPECT_EQ(rooms.HasRoom(c.entry.roomId), c.stored) << c.name;
        EXPECT_EQ(j, (Journal{c.page})) << c.name;
    }
    // Checked after the loop, when 903 from the last row is the one match left.
    EXPECT_EQ(rooms.GetRoomInfo(903).signups, 5);
    EXPECT_EQ(rooms.GetMatchList(kOtherItem), (std::vector<int32_t>{903}));
}

// Match 20 has a game window, so its module hears of the new count too. The page is refreshed once
// for the whole message, not once per entry.
TEST_F(RoomMatchTest, SignUpCountsOfStoredMatchesOnly) {
    Open(kMatchRoom);
    SignUpNumberList list{};
    list.count = 2;
    list.entries[0] = SignUpNumberEntry{kItem, kMatchRoom, 17};
    list.entries[1] = SignUpNumberEntry{kItem, 7777, 3};
    state.OnMSGSSSIGNUPNUMBER(list);
    EXPECT_EQ(rooms.GetRoomInfo(kMatchRoom).signups, 17);
    // A count for an id that is not stored must not create a room.
    EXPECT_FALSE(rooms.HasRoom(7777));
    EXPECT_EQ(j, (Journal{"module 20 UpdateRoomInfo 17", "pages RefreshStatus"}));
}

TEST_F(RoomMatchTest, JoiningAStartedMatch) {
    // This is a copy, so setting bsignup below has no effect until UpdateRoomInfo writes it back.
    RoomInfo match = rooms.GetRoomInfo(kMatchRoom);
    state.OnMSGSSJOINMS(4444);        // none
    state.OnMSGSSJOINMS(kMatchRoom);  // not signed up
    match.bsignup = true;
    ASSERT_TRUE(rooms.UpdateRoomInfo(kMatchRoom, match));
    host.clients[kMatchRoom] = true;
    state.OnMSGSSJOINMS(kMatchRoom);  // connected already
    // One check covers the three calls above, each stopped by a different condition: no such
    // match, no sign-up, a client that is already connected.
    EXPECT_TRUE(j.empty());
    // With the connection gone and the sign-up kept, nothing holds the reconnection back any more.
    host.clients.clear();
    state.OnMSGSSJOINMS(kMatchRoom);
    EXPECT_EQ(j, (Journal{"host ReconnectGameClient 20"}));
}

// In the answer the third value is 1 for a sign-up and 0 for a withdrawal, and the fourth is the
// result code, 0 for success.
TEST_F(RoomMatchTest, SignUpAndWithdrawalAnswers) {
    state.OnMSGSSMATCHLIST(kItem, ListOf({Entry(kItem, 1701, 1, 1)}), IdsOf({}));
    state.OpenGameDlg(1701);
    struct Case {
        const char* name;
        MatchIOResult answer;
        const char* box;
        bool signedUp;
    };
    // The order of the rows carries the sign-up along: set by the first, kept by the refused
    // withdrawal, cleared by the third, and still clear after the refused sign-up. Code 999 has no
    // text of its own and gets the general one.
    const Case cases[] = {
        {"signed up", {{kItem, 1701, 1, 0, 0, 0}}, "box 3 0 1 报名成功 0", true},
        {"withdrawal refused",
         {{kItem, 1701, 0, 999, 0, 0}},
         "box 3 0 1 退赛失败，其他错误 0",
         true},
        {"withdrawn", {{kItem, 1701, 0, 0, 0, 0}}, "box 3 0 1 退赛成功 0", false},
        {"sign-up refused",
         {{kItem, 1701, 1, 112104, 0, 0}},
         "box 3 0 1 报名失败，报名费不够 0",
         false},
    };
    for (const Case& c : cases) {
        j.clear();
        state.OnMSGSSRESMATCHIO(c.answer);
        EXPECT_EQ(Count(j, c.box), 1) << c.name;
        EXPECT_EQ(rooms.GetRoomInfo(1701).bsignup, c.signedUp) << c.name;
    }
    EXPECT_EQ(state.GetGameDlg(1701), nullptr);  // the withdrawal closed it
}

TEST_F(RoomMatchTest, AnswerForAnUnstoredMatch) {
    // Matchtype 0: the match is made.
    state.OnMSGSSRESMATCHIO(MatchIOResult{{kItem, 1710, 1, 0, 0, 0}});
    // The match was not in any list, yet a successful sign-up stores it with status 1 and has the
    // page loaded to show it.
    ASSERT_TRUE(rooms.HasRoom(1710));
    EXPECT_TRUE(rooms.GetRoomInfo(1710).bsignup);
    EXPECT_EQ(rooms.GetRoomInfo(1710).status, 1);
    EXPECT_EQ(Count(j, "pages LoadMatches"), 1);
    // Another matchtype: the text only; the template keeps its flag.
    j.clear();
    state.OnMSGSSRESMATCHIO(MatchIOResult{{kOtherItem, 910, 1, 0, 0, 0}});
    EXPECT_EQ(Count(j, "box 3 0 1 报名成功 0"), 1);
    // The template must not take the sign-up of a match that could not be found, or the item
    // itself would count as signed up.
    EXPECT_FALSE(rooms.GetRoomInfo(kOtherItem).bsignup);
    EXPECT_FALSE(rooms.HasRoom(910));
}

TEST(MatchIOText, Table) {
    struct Case {
        int result;
        bool signUp;
        int roomtype;
        const char* text;
    };
    // The flag picks the first half of the text and the code the second. Code 113005 also depends
    // on the room type: 0 speaks of a match, 2 of a room. The last row has an unlisted code and
    // gets the general text.
    const Case cases[] = {
        {100005, true, 0, "报名失败，不在IP白名单列表中"},
        {112100, true, 0, "报名失败，报名人数满"},
        {112110, false, 0, "退赛失败，不允许退赛"},
        {112111, false, 0, "退赛失败，未报名"},
        {113005, true, 0, "报名失败，不合法的比赛"},
        {113005, true, 2, "报名失败，不合法的房间"},
        {113006, false, 0, "退赛失败，请先退出财富房间再试"},
        {1, true, 0, "报名失败，其他错误"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CRoomState::MatchIOText(c.result, c.signUp, c.roomtype), c.text) << c.result;
    }
}

// The values come back in the OnChatMsg line: value1 and value2 make 3:1001, value3 and value4
// make 3:1002, and value5 is the 4 after the sender.
ChatInfo Line(int kind, const char* text) {
    ChatInfo line{};
    line.roomId = 99;  // not used
    line.kind = kind;
    line.value1 = 1001;
    line.value2 = 3;
    line.value3 = 1002;
    line.value4 = 3;
    line.value5 = 4;
    line.sender = "张三";
    line.text = text;
    return line;
}

TEST_F(RoomMatchTest, ChatLinesByKind) {
    Open(kTableRoom);
    Open(kMatchRoom);
    // The host masks this word, so 好坏话 must arrive as 好*话 in the windows, the side panel and the
    // notice line alike.
    host.word = "坏";
    struct Case {
        int kind;
        std::vector<int> windows;
        const char* panel;  // "" for none
        bool notice;
    };
    // Kinds 0 to 3 reach both open windows although the message names room 7; kinds 4 to 6 stay in
    // room 7. Kind 2 alone also sets the notice line, and kind 6 leaves the side panel out.
    const Case cases[] = {
        {0, {kTableRoom, kMatchRoom}, "[系统]：好*话", false},
        {1, {kTableRoom, kMatchRoom}, "[张三]：好*话", false},
        {2, {kTableRoom, kMatchRoom}, "[系统]：好*话", true},
        {3, {kTableRoom, kMatchRoom}, "[大喇叭][张三]：好*话", false},
        {4, {kTableRoom}, "[小喇叭][张三]：好*话", false},
        {5, {kTableRoom}, "[张三]：好*话", false},
        {6, {kTableRoom}, "", false},
    };
    for (const Case& c : cases) {
        j.clear();
        state.OnMSGCHAT(kTableRoom, Line(c.kind, "好坏话"));
        // Both rooms are checked for each kind, so a line in a window that should not get it fails
        // as well.
        for (int room : {kTableRoom, kMatchRoom}) {
            const bool gets = std::count(c.windows.begin(), c.windows.end(), room) != 0;
            EXPECT_EQ(Count(j, "game " + std::to_string(room) + " OnChatMsg " +
                                   std::to_string(c.kind) + " 张三 4 好*话 3:1001 3:1002"),
                      gets ? 1 : 0)
                << c.kind << " " << room;
        }
        // The count by prefix rules out a second line with another text, which the exact match
        // below would miss.
        EXPECT_EQ(CountPrefix(j, "panel AppendChat"), *c.panel ? 1 : 0) << c.kind;
        if (*c.panel) {
            EXPECT_EQ(Count(j, std::string("panel AppendChat ") + c.panel), 1) << c.kind;
        }
        EXPECT_EQ(Count(j, "lobby SetNoticeOnce 好*话"), c.notice ? 1 : 0) << c.kind;
    }
    // The notice line does not depend on the side panel.
    state.SetViews(RoomViews{&factory, &field, nullptr, &pages, &lobby});
    j.clear();
    state.OnMSGCHAT(kTableRoom, Line(2, "开赛"));
    EXPECT_EQ(Count(j, "lobby SetNoticeOnce 开赛"), 1);
}

// Both areas are kArea; the order is actor, item, action, count, target.
PropActInfo Act(int actor, int item, int action, int count, int target) {
    return PropActInfo{{kArea, actor, item, action, count, kArea, target}};
}

TEST_F(RoomMatchTest, ItemActions) {
    Open(kTableRoom);
    Store(kTableRoom, Player(kUser, 1, 0));
    Store(kTableRoom, Player(30, 1, 1));
    j.clear();
    // The path goes up two folders from the game's dialogs, so games\ddz\dlg\..\..\prop\1.mp3 is
    // games\prop\1.mp3.
    auto sound = [](int item) {
        return "game 7 PlaySound " + GetExeDir() + "games\\ddz\\dlg\\..\\..\\prop\\" +
               std::to_string(item) + ".mp3";
    };
    struct Case {
        const char* name;
        PropActInfo act;
        Journal want;
    };
    // The bag follows the user's own part: with action 1 or 2 he loses items as the actor, and
    // with action 2 he gains them as the target. A use also reaches the module and plays a sound,
    // except for item 23, which just shows its box. Actions between other players or of an
    // unlisted kind leave no line.
    const Case cases[] = {
        {"the user gets items", Act(kUser, 5, 0, 2, 30), {"lobby AddProp 5 2"}},
        {"another player gets items", Act(30, 5, 3, 2, kUser), {}},
        {"the reset card",
         Act(kUser, 23, 1, 1, kUser),
         {"lobby SubProp 23 1", "box 3 0 1 负分清零卡使用成功 0"}},
        {"flowers from another player",
         Act(30, 1, 1, 1, kUser),
         {"game 7 AddColoredLine 7 [p30]向[p1001]献上了一束鲜花",
          "module 7 OnPropUsed 3:30 3:1001 1", sound(1)}},
        {"item 9: no line",
         Act(kUser, 9, 1, 1, 30),
         {"lobby SubProp 9 1", "module 7 OnPropUsed 3:1001 3:30 9", sound(9)}},
        {"given to the user", Act(30, 4, 2, 3, kUser), {"lobby AddProp 4 3"}},
        {"given by the user", Act(kUser, 4, 2, 3, 30), {"lobby SubProp 4 3"}},
        {"another action", Act(kUser, 4, 7, 3, 30), {}},
    };
    for (const Case& c : cases) {
        j.clear();
        state.OnMSGREFRESHPLAYERITEM(kTableRoom, c.act);
        EXPECT_EQ(j, c.want) << c.name;
    }
    // Without the bag the reset card's box still shows.
    lobby.bag = false;
    j.clear();
    state.OnMSGREFRESHPLAYERITEM(kTableRoom, Act(kUser, 23, 1, 1, kUser));
    // No SubProp line may appear without the bag, but the box must not depend on it.
    EXPECT_EQ(j, (Journal{"box 3 0 1 负分清零卡使用成功 0"}));
}

// The side panel gets the text with the system prefix, the game window without it, and the module
// is told last.
TEST_F(RoomMatchTest, LootNoticeOnlyForARoomWithAGameWindow) {
    LootItemInfo notice{kTableRoom, "掉落了金币"};
    state.OnMSGSYSLOOTITEM(notice);
    EXPECT_TRUE(j.empty());
    Open(kTableRoom);
    state.OnMSGSYSLOOTITEM(notice);
    EXPECT_EQ(j, (Journal{"panel AppendChat [系统]：掉落了金币",
                          "game 7 AddColoredLine 0 掉落了金币", "module 7 OnSystemLoot"}));
}

// The room passed beside the message decides, not the one inside it. The second call names room 8,
// which has no window, so it leaves no line.
TEST_F(RoomMatchTest, GameMessagesReachTheModuleOfTheHeadersRoom) {
    Open(kTableRoom);
    GameMsgInfo msg{};
    msg.roomId = kNoTableRoom;  // not used
    msg.length = 3;
    state.OnMSGGAMEMSG(kTableRoom, msg);
    state.OnMSGGAMEMSG(kNoTableRoom, msg);
    EXPECT_EQ(j, (Journal{"module 7 OnGameMsg 3"}));
}

// The fourth member stays 0; the defaults let a row name just the values its answer uses.
ResultInfo Result(int request, int result, int value1 = 0, int value3 = 0, const char* text = "") {
    return ResultInfo{request, result, value1, 0, value3, text};
}

TEST_F(RoomMatchTest, EnteringAnswered) {
    // Open is not used here, because the answer itself has to make the game window; the client is
    // marked as connected by hand.
    host.clients[kTableRoom] = true;
    EXPECT_TRUE(state.OnRoomResult(kTableRoom, Result(13010, 0)));
    const int players = IndexOf(j, "host RequestGetDate 7 13060");
    const int tables = IndexOf(j, "host RequestGetDate 7 13050");
    // IndexOf gives a negative number for a missing line. With this bound the comparisons below
    // prove that each line is there as well as its order: players, then tables, then the page.
    ASSERT_GE(players, 0);
    EXPECT_GT(tables, players);
    EXPECT_GT(IndexOf(j, "pages ShowPage 3 7"), tables);
    EXPECT_EQ(CountPrefix(j, "box"), 0);
    EXPECT_NE(state.GetGameDlg(kTableRoom), nullptr);

    j.clear();
    // A match room asks for neither list and shows its window at once; a text that comes with a
    // successful answer appears in a box.
    EXPECT_TRUE(state.OnRoomResult(kMatchRoom, Result(13010, 0, 0, 0, "比赛即将开始")));
    EXPECT_EQ(CountPrefix(j, "host RequestGetDate"), 0);
    EXPECT_EQ(Count(j, "game 20 show"), 1);
    EXPECT_EQ(Count(j, "box 3 1 1 比赛即将开始 0"), 1);
}

TEST_F(RoomMatchTest, EnteringRefused) {
    struct Case {
        const char* name;
        int room;
        ResultInfo result;
        int bankGold;
        const char* box;
        const char* close;
    };
    // With code 113016 the bank decides: 0 gives the plain box, 10 the one that offers to take
    // gold out. Code 113006 looks up the room in value1, so 8 becomes 房间8. Code 113005 is worded
    // by room type, and a refused match closes its client where the other rooms hide the side
    // panel.
    const Case cases[] = {
        {"no gold, empty bank", kTableRoom, Result(13010, 113016), 0, "box 13 1 6 金币余额不足 0",
         "panel hide"},
        {"no gold, gold in the bank", kNoTableRoom, Result(13010, 113016), 10,
         "box 13 0 129 余额不足，请取出银行金币再试 0", "panel hide"},
        {"already in a room", kTableRoom, Result(13010, 113006, kNoTableRoom), 0,
         "box 3 1 1 已经在<房间8>房间中 0", "panel hide"},
        {"no such match", kMatchRoom, Result(13010, 113005), 0, "box 3 1 1 比赛不存在 0",
         "host CloseGameClient 20"},
        {"no such room", kTableRoom, Result(13010, 113005), 0, "box 3 1 1 不合法的房间 0",
         "panel hide"},
        {"another reason", kTableRoom, Result(13010, 5), 0, "box 3 1 1 进入房间失败，reason = 5 0",
         "panel hide"},
    };
    for (const Case& c : cases) {
        j.clear();
        host.bankGold = c.bankGold;
        EXPECT_TRUE(state.OnRoomResult(c.room, c.result));
        EXPECT_EQ(Count(j, "host HideWait"), 1) << c.name;
        EXPECT_EQ(Count(j, c.box), 1) << c.name;
        // Together with the exact match above, this proves that the expected box is the sole one.
        EXPECT_EQ(CountPrefix(j, "box"), 1) << c.name;
        EXPECT_EQ(Count(j, c.close), 1) << c.name;
    }
    j.clear();
    state.OnRoomResult(kTableRoom, Result(13010, 113041));
    EXPECT_EQ(Count(j, "host StopLobbyReconnects"), 1);
}

TEST_F(RoomMatchTest, SeatPlayerActAndReadyAnswers) {
    Open(kTableRoom);
    struct Case {
        int request, result, value1, value3;
        const char* text;
        const char* box;  // "" for none
    };
    // An unlisted code shows its number for requests 13080 and 13130, but nothing for 13110. The
    // row with 113050 takes the player's name from the answer's text.
    const Case cases[] = {
        {13080, 0, 0, 0, "", ""},
        {13080, 113012, 0, 0, "", "box 3 1 1 座位已经有人了 0"},
        {13080, 113023, 0, 0, "", "box 3 1 1 本桌限制相同IP玩家不能一起游戏 0"},
        {13080, 113016, 0, 0, "", "box 13 1 6 金币余额不足 0"},
        {13080, 4, 0, 0, "", "box 3 1 1 坐下失败，未知错误 reason = 4 0"},
        {13110, 113040, 0, 0, "", "box 3 1 1 玩家设置拒绝任何人邀请 0"},
        {13110, 113050, 0, 0, "李四", "box 3 1 1 玩家[李四]使用了防踢卡 0"},
        {13110, 5, 0, 0, "", ""},
        {13130, 0, 0, 0, "", ""},
        {13130, 113043, 0, 0, "", "box 3 1 1 被强制离开 0"},
        {13130, 7, 0, 0, "", "box 3 1 1 其他错误 reason = 7 0"},
    };
    for (const Case& c : cases) {
        j.clear();
        EXPECT_TRUE(state.OnRoomResult(kTableRoom,
                                       Result(c.request, c.result, c.value1, c.value3, c.text)));
        EXPECT_EQ(CountPrefix(j, "box"), *c.box ? 1 : 0) << c.request << " " << c.result;
        if (*c.box) {
            EXPECT_EQ(Count(j, c.box), 1) << c.request << " " << c.result;
        }
        // A failed 13130 is the one case here that makes the user leave the room; the others leave
        // him where he is.
        const bool leaves = c.request == 13130 && c.result != 0;
        EXPECT_EQ(Count(j, "host PostLeaveRoom 7 2"), leaves ? 1 : 0);
    }
    // False tells the caller that the request is none of those handled here.
    EXPECT_FALSE(state.OnRoomResult(kTableRoom, Result(31, 0)));

    j.clear();
    // The room comes from value1 and the 15 seconds in the text from value3. The user is taken out
    // of the game and the window hidden before the box shows.
    state.OnRoomResult(kTableRoom, Result(13080, 113019, kTableRoom, 15));
    EXPECT_EQ(j, (Journal{"game 7 PlayerLeaveGame 3:1001", "game 7 StopMusicGroup", "game 7 hide",
                          "box 3 1 1 您在15秒内没准备，系统重新配桌 0"}));
}

}  // namespace
