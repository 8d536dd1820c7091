/*
 * Drives the room state through its message handlers and direct calls, then compares the journal
 * that the recorders of the views and of the host write. Players are stored first, since seat
 * changes, gold and notices act on stored records and unknown players are ignored. The journal is
 * shared by all recorders, so its order shows how calls to different views follow each other; a
 * test clears it once its preparation is done. Several tests run a table of cases on one room
 * state, where a row starts from what the row before left.
 */
#include <gtest/gtest.h>

#include "lobby/RoomState.h"
#include "lobby/tests/RoomStateFixture.h"

namespace {

using RoomTest::Change;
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
using RoomTest::Name;
using RoomTest::Player;
using RoomTest::RoomStateTest;

// A lookup that finds nothing answers with a zeroed record whose table and seat are -1, as 0 is a
// valid table. Records are kept per room, so player 5 stored in room 7 is still unknown in room 8.
TEST_F(RoomStateTest, UnknownPlayerIsADefaultRecord) {
    const RoomPlayerInfo none = state.GetRoomPlayer(kTableRoom, IdOf(5));
    EXPECT_EQ(none.areaId, 0);
    EXPECT_EQ(none.userNumber, 0);
    EXPECT_EQ(none.game.tableIndex, -1);
    EXPECT_EQ(none.game.seatIndex, -1);
    Store(kTableRoom, Player(5, 2, 1));
    EXPECT_EQ(state.GetRoomPlayer(kNoTableRoom, IdOf(5)).userNumber, 0);
    EXPECT_EQ(state.GetRoomPlayer(kTableRoom, IdOf(5)).game.tableIndex, 2);
}

// The gold is value4 and value5. The journal is not cleared between the steps, so the final count
// of 1 proves that neither the match room nor another player's record added a line.
TEST_F(RoomStateTest, OwnRecordInARoomWithTablesCarriesTheGold) {
    RoomPlayerInfo me = Player(kUser, -1, -1);
    me.value4 = 777;
    me.value5 = 9;
    Store(kTableRoom, me);
    EXPECT_EQ(Count(j, "host SetOwnGold 777 9"), 1);
    state.SetRoomPlayer(kMatchRoom, IdOf(kUser), me);
    Store(kTableRoom, Player(5, -1, -1));
    EXPECT_EQ(CountPrefix(j, "host SetOwnGold"), 1);
}

// value2 is the number of the page, counted from 1, and value3 the number of pages. Rows are set
// as the pages arrive, but the repaint waits for the page whose number equals the total.
TEST_F(RoomStateTest, PlayerListOfThreePagesRepaintsOnTheThird) {
    RoomPlayerList pagesOf[3]{};
    for (int page = 0; page < 3; ++page) {
        pagesOf[page].value2 = page + 1;
        pagesOf[page].value3 = 3;
        pagesOf[page].count = 2;
        pagesOf[page].players[0] = Player(10 + page, page, 0, page == 1 ? 4 : 3);
        pagesOf[page].players[1] = Player(20 + page, page, 1, 5);  // watching
    }
    // This replaces watcher 22, so the list holds watchers 20 and 21 and one player whose table
    // does not exist.
    pagesOf[2].players[1] = Player(40, 99, 0);  // table out of range
    for (int page = 0; page < 3; ++page) {
        state.OnMSGPLAYERLIST(kTableRoom, pagesOf[page]);
        if (page < 2) {
            EXPECT_EQ(Count(j, "field RebuildField"), 0) << page;
            EXPECT_EQ(Count(j, "panel RepaintPlayers"), 0) << page;
        }
    }
    EXPECT_EQ(Count(j, "field RebuildField"), 1);
    EXPECT_EQ(Count(j, "panel RepaintPlayers"), 1);
    // After the name come value1, value3, the status, a flag, the table and the seat: player 11
    // has status 4 at table 1, seat 0. One player with status 4 is enough to make table 1 busy.
    EXPECT_EQ(Count(j, "field SeatPlayer 3:11 p11 1 1 4 0 1 0"), 1);
    EXPECT_EQ(Count(j, "field SetTableStatus 1 2"), 1);  // busy
    EXPECT_EQ(Count(j, "field SetTableStatus 0 1"), 1);
    // Of the six players just 10, 11 and 12 are seated, while all six get a row in the side panel.
    EXPECT_EQ(CountPrefix(j, "field SeatPlayer"), 3);  // no watcher, nothing out of range
    EXPECT_EQ(CountPrefix(j, "panel SetPlayerRow"), 6);
    // Stored and listed, not seated.
    EXPECT_EQ(state.GetRoomPlayer(kTableRoom, IdOf(20)).game.status, 5);
    EXPECT_EQ(panel.rows.count(IdOf(20)), 1u);
    EXPECT_EQ(state.GetRoomPlayer(kTableRoom, IdOf(40)).userNumber, 40);
}

TEST_F(RoomStateTest, MatchRoomListEmptiesTheChatPaneOnPageOneOnly) {
    Open(kMatchRoom);
    // The user must be stored before the list comes, since his table 2 decides which players the
    // module hears about.
    Store(kMatchRoom, Player(kUser, 2, 0, 1, kMatchRoom));
    j.clear();
    RoomPlayerList list{};
    list.value3 = 2;
    list.count = 2;
    list.players[0] = Player(50, 2, 1, 1, kMatchRoom);  // the user's table
    list.players[1] = Player(51, 4, 1, 1, kMatchRoom);
    list.value2 = 1;
    state.OnMSGPLAYERLIST(kMatchRoom, list);
    list.value2 = 2;
    list.players[0] = Player(52, 1, 1, 1, kMatchRoom);
    state.OnMSGPLAYERLIST(kMatchRoom, list);
    EXPECT_EQ(Count(j, Game(kMatchRoom, "ClearPlayerRows")), 1);
    // Index 0 means that the clearing comes before any row is added; clearing again on page two
    // would lose the rows of page one.
    EXPECT_EQ(IndexOf(j, Game(kMatchRoom, "ClearPlayerRows")), 0);
    // Two pages of two players give four lines; player 51 comes in both and is counted twice.
    EXPECT_EQ(CountPrefix(j, Game(kMatchRoom, "AddPlayerRow")), 4);
    // Just player 50 shares table 2 with the user; 51 sits at table 4 and 52 at table 1.
    EXPECT_EQ(Count(j, Module(kMatchRoom, "UpdatePlayer 3:50")), 1);
    EXPECT_EQ(CountPrefix(j, Module(kMatchRoom, "UpdatePlayer")), 1);
    EXPECT_EQ(CountPrefix(j, "field"), 0);
}

// The wait window closes first, and the field is rebuilt once after the last table, then marked as
// loaded. An empty name is still set, so that an old one cannot stay, and the stake 50 becomes
// 50底. Table 10 is outside the field and leaves no line.
TEST_F(RoomStateTest, TableListSetsEveryTableInRangeAndLoadsTheField) {
    TableList list{};
    list.count = 3;
    list.tables[0] = TableInfo{0, 0, 1, "一号", 0, 0, 50, 0};
    list.tables[1] = TableInfo{4, 0, 0, "", 0, 0, 1, 0};
    list.tables[2] = TableInfo{10, 0, 1, "", 0, 0, 1, 0};  // out of range
    state.OnMSGTABLELIST(list);
    const Journal want = {"host HideWait",
                          "field SetTableLocked 0 1 0",
                          "field SetTableName 0 一号",
                          "field SetTableStake 0 50底",
                          "field SetTableLocked 4 0 0",
                          "field SetTableName 4 ",
                          "field SetTableStake 4 1底",
                          "field RebuildField",
                          "field SetTablesLoaded"};
    EXPECT_EQ(j, want);
}

// Of the three calls just the first draws: the second names table 10, outside the field, and the
// third comes for a room without tables.
TEST_F(RoomStateTest, TableStatusOnlyInATableRoomAndInRange) {
    state.OnMSGTABLESTATUS(kTableRoom, TableStatusInfo{kTableRoom, 2, 2});
    state.OnMSGTABLESTATUS(kTableRoom, TableStatusInfo{kTableRoom, 10, 2});
    state.OnMSGTABLESTATUS(kNoTableRoom, TableStatusInfo{kNoTableRoom, 2, 2});
    EXPECT_EQ(j, (Journal{"field SetTableStatus 2 2", "field DrawTable 2"}));
}

// The user comes to table 3 as a watcher. Players 30 and 31 sit there and have to join the game
// window along with him, while 32 at table 2 must stay out.
TEST_F(RoomStateTest, UserTakesTableThreeSeatOne) {
    Open(kTableRoom);
    Store(kTableRoom, Player(kUser, -1, -1));
    Store(kTableRoom, Player(30, 3, 0));
    Store(kTableRoom, Player(31, 3, 2));
    Store(kTableRoom, Player(32, 2, 1));
    j.clear();
    state.OnMSGPLAYERCHANGESEAT(kTableRoom, Change(kUser, -1, -1, 3, 1, true));
    const int start = IndexOf(j, Game(kTableRoom, "StopMusicGroup"));
    ASSERT_GE(start, 0);
    // Cuts out the six lines from StopMusicGroup on. This fixes their order without fixing the
    // lines of the other views before and after: the window is emptied and the module reset before
    // the new table is entered.
    const Journal head(j.begin() + start, j.begin() + start + 6);
    const Journal wantHead = {
        Game(kTableRoom, "StopMusicGroup"), Game(kTableRoom, "ClearPlayerRows"),
        Module(kTableRoom, "ResetTable"),   Game(kTableRoom, "show"),
        Game(kTableRoom, "ClearChatText"),  Module(kTableRoom, "EnterTable 3 1 1")};
    // EnterTable carries the table, the seat and, as the last value, the watching flag.
    EXPECT_EQ(head, wantHead);
    for (int number : {kUser, 30, 31}) {
        EXPECT_EQ(Count(j, Module(kTableRoom, "PlayerJoinGame " + Name(number))), 1) << number;
        EXPECT_EQ(Count(j, Game(kTableRoom, "AddPlayerRow " + Name(number))), 1) << number;
    }
    EXPECT_EQ(CountPrefix(j, Module(kTableRoom, "PlayerJoinGame")), 3);
    EXPECT_EQ(state.GetRoomPlayer(kTableRoom, IdOf(kUser)).game.tableIndex, 3);
    // A watcher takes no seat in the table field, but he still gets his row in the side panel.
    EXPECT_EQ(Count(j, "field SeatPlayer 3:1001 p1001 1 1 1 1 3 1"), 0);  // he watches
    EXPECT_EQ(Count(j, "panel SetPlayerRow 3:1001"), 1);
}

TEST_F(RoomStateTest, OtherPlayersSeatChangesReachTheGameWindowByTable) {
    Open(kTableRoom);
    Store(kTableRoom, Player(kUser, 3, 1));
    Store(kTableRoom, Player(30, 3, 0));
    Store(kTableRoom, Player(33, 5, 0));
    j.clear();
    struct Case {
        const char* name;
        SeatChangeInfo change;
        Journal game;  // the game window's and module's lines
    };
    // The rows build on each other: 33 comes to table 3, seat 2 in the second row and stands up
    // from there in the third. The user stays at table 3 throughout, so a change that touches this
    // table reaches his game window.
    const Case cases[] = {
        {"leaves the user's table for another",
         Change(30, 3, 0, 5, 2),
         {Game(kTableRoom, "PlayerLeaveGame 3:30")}},
        {"comes to the user's table",
         Change(33, 5, 0, 3, 2),
         {Game(kTableRoom, "UpdatePlayer 3:33"), Game(kTableRoom, "PlayerJoinGame 3:33"),
          Game(kTableRoom, "AddPlayerRow 3:33")}},
        {"stands up at the user's table",
         Change(33, 3, 2, -1, -1),
         {Game(kTableRoom, "PlayerLeaveGame 3:33")}},
        {"an unknown player", Change(77, 3, 0, 3, 3), {}},
    };
    for (const Case& c : cases) {
        j.clear();
        state.OnMSGPLAYERCHANGESEAT(kTableRoom, c.change);
        Journal game;
        for (const std::string& line : j) {
            // rfind with position 0 matches at the start alone, so lines of other views that
            // merely contain the word are not taken.
            if (line.rfind("game ", 0) == 0 || line.rfind("module ", 0) == 0) game.push_back(line);
        }
        EXPECT_EQ(game, c.game) << c.name;
    }
    // The journal was cleared before the last row, so this speaks of the unknown player alone: no
    // side panel or field line either, and no record made for him.
    EXPECT_TRUE(j.empty());  // the unknown player changed nothing
    EXPECT_EQ(state.GetRoomPlayer(kTableRoom, IdOf(77)).userNumber, 0);
    EXPECT_EQ(state.GetRoomPlayer(kTableRoom, IdOf(30)).game.tableIndex, 5);
}

// No game window is open, and player 30 is the one who moves in all rows.
TEST_F(RoomStateTest, TableFieldFollowsSeatChanges) {
    Store(kTableRoom, Player(30, 1, 0));
    SeatChangeInfo locked = Change(30, 1, 0, 2, 3);
    // flag2 marks the new table as locked; it shows up in the SeatPlayer line and again in
    // SetTableLocked.
    locked.flag2 = 1;
    struct Case {
        const char* name;
        SeatChangeInfo change;
        Journal field;
    };
    // Standing up and watching both clear the seat and set nothing new. Seat 9 does not exist at
    // table 4, so the player is removed and not seated, but the table's lock is still set because
    // the table itself is in range.
    const Case cases[] = {
        {"sits at a locked table",
         locked,
         {"field SeatPlayer 3:30 p30 0 0 1 1 2 3", "field SetTableLocked 2 1 1"}},
        {"stands up", Change(30, 2, 3, -1, -1), {"field RemovePlayer 3:30"}},
        {"watches: his seat is cleared", Change(30, 2, 3, 4, 0, true), {"field RemovePlayer 3:30"}},
        {"a seat out of range",
         Change(30, 4, 0, 4, 9),
         {"field RemovePlayer 3:30", "field SetTableLocked 4 0 1"}},
    };
    for (const Case& c : cases) {
        j.clear();
        state.OnMSGPLAYERCHANGESEAT(kTableRoom, c.change);
        Journal got;
        for (const std::string& line : j) {
            if (line.rfind("field ", 0) == 0) got.push_back(line);
        }
        EXPECT_EQ(got, c.field) << c.name;
    }
}

// In a match room the place is kept in alt, so the change has to write the new table and seat
// there; the lookup of table 1 then finds player 60 beside the user.
TEST_F(RoomStateTest, SeatChangeInAMatchRoomKeepsTheNewTableAndSeat) {
    Open(kMatchRoom);
    Store(kMatchRoom, Player(kUser, 1, 0, 1, kMatchRoom));
    Store(kMatchRoom, Player(60, 0, 0, 1, kMatchRoom));
    SeatChangeInfo change = Change(60, 0, 0, 1, 2);
    change.roomId = kMatchRoom;
    state.OnMSGPLAYERCHANGESEAT(kMatchRoom, change);
    const RoomPlayerInfo moved = state.GetRoomPlayer(kMatchRoom, IdOf(60));
    EXPECT_EQ(moved.alt.value[4], 1);
    EXPECT_EQ(moved.alt.value[5], 2);
    EXPECT_EQ(state.GetTablePlayers(kMatchRoom, 1), (std::vector<int64_t>{IdOf(60), IdOf(kUser)}));
    EXPECT_EQ(Count(j, Game(kMatchRoom, "PlayerJoinGame 3:60")), 1);
    // Joining the user's table adds a row to the window in a room with tables, but not here.
    EXPECT_EQ(Count(j, Game(kMatchRoom, "AddPlayerRow 3:60")), 0);  // not in match rooms
}

TEST_F(RoomStateTest, WatcherWhoLeavesKeepsHisNewPlaceInTheStore) {
    Store(kTableRoom, Player(30, 2, 1, 5));
    // The second and third values are the table and the seat, the last two the area and number of
    // the player.
    WatcherLeaveInfo info{{0, 6, 3, 0, 0, kArea, 30}};
    state.OnMSGWATCHERLEAVE(kTableRoom, info);
    const RoomPlayerInfo p = state.GetRoomPlayer(kTableRoom, IdOf(30));
    EXPECT_EQ(p.game.tableIndex, 6);
    EXPECT_EQ(p.game.seatIndex, 3);
    // The row counts tables from 1, so table 6 is shown as 7.
    EXPECT_EQ(panel.rows.at(IdOf(30))[7], "7");
    j.clear();
    state.OnMSGWATCHERLEAVE(kTableRoom, WatcherLeaveInfo{{0, 1, 1, 0, 0, kArea, 99}});
    // Player 99 is not stored, so the message changes neither the store nor a view.
    EXPECT_TRUE(j.empty());
}

TEST_F(RoomStateTest, PlayerWhoLeftIsNoLongerAGhostAtHisTable) {
    Open(kTableRoom);
    Store(kTableRoom, Player(kUser, 3, 0));
    Store(kTableRoom, Player(30, 3, 1));
    // Action 0 means that the player has left the room: his row and his record go, and with them
    // his place at table 3.
    state.OnMSGPLAYERACT(kTableRoom, PlayerActInfo{kTableRoom, 0, kArea, 30, 0, 0, 0});
    EXPECT_EQ(Count(j, "panel RemovePlayerRow 3:30"), 1);
    EXPECT_EQ(state.GetRoomPlayer(kTableRoom, IdOf(30)).userNumber, 0);
    EXPECT_EQ(state.GetTablePlayers(kTableRoom, 3), (std::vector<int64_t>{IdOf(kUser)}));
    j.clear();
    // Changing the seat makes the window take in the table's players from the store again; a
    // record left behind would bring player 30 back here.
    state.OnMSGPLAYERCHANGESEAT(kTableRoom, Change(kUser, 3, 0, 3, 2));
    EXPECT_EQ(Count(j, Module(kTableRoom, "PlayerJoinGame 3:30")), 0);
    EXPECT_EQ(Count(j, Module(kTableRoom, "PlayerJoinGame 3:1001")), 1);
}

TEST_F(RoomStateTest, UserWhoLeftClosesHisRoom) {
    Open(kTableRoom);
    Open(kMatchRoom);
    Store(kTableRoom, Player(kUser, 3, 0));
    Store(kMatchRoom, Player(kUser, 0, 0, 1, kMatchRoom));
    // The user is looking at the page of the room; leaving it must bring him back to page 1 and
    // show the web panels again.
    pages.page = 3;
    state.OnMSGPLAYERACT(kTableRoom, PlayerActInfo{kTableRoom, 0, kArea, kUser, 0, 0, 0});
    EXPECT_EQ(state.GetGameDlg(kTableRoom), nullptr);
    EXPECT_FALSE(state.HasRoomPlayers(kTableRoom));
    EXPECT_EQ(Count(j, "host CloseGameClient 7"), 1);
    EXPECT_EQ(Count(j, "pages ShowPage 1 0"), 1);
    EXPECT_EQ(Count(j, "lobby ShowWebPanels 1"), 1);
    j.clear();
    state.OnMSGPLAYERACT(kMatchRoom, PlayerActInfo{kMatchRoom, 0, kArea, kUser, 0, 0, 0});
    // Leaving the match room removes his row, closes the client and destroys the window, without a
    // change of page. The exact comparison would catch one.
    EXPECT_EQ(j, (Journal{Game(kMatchRoom, "RemovePlayerRow 3:1001"), "host CloseGameClient 20",
                          Game(kMatchRoom, "destroyed")}));
    EXPECT_TRUE(state.GetGameDlgs().empty());
}

TEST_F(RoomStateTest, PlayerActsTellTheUser) {
    Open(kTableRoom);
    Open(kMatchRoom);
    Store(kTableRoom, Player(30, 1, 1));
    // Type 5 is none of the room types the handler has a text for.
    ASSERT_TRUE(rooms.AddRoomInfo(99, RoomTest::Room(99, 5)));
    struct Case {
        const char* name;
        int room;
        PlayerActInfo act;
        int bankGold;
        Journal want;
    };
    // Code 113016 leads to the bank: the box depends on the gold in it, while ShowBank follows in
    // both cases. Any other code for action 4 or 5 gives a plain text, worded for action 5 by the
    // type of the room. The 55 of the invitation is passed on as the last value of the box.
    const Case cases[] = {
        {"kicked",
         kTableRoom,
         {kTableRoom, 2, kArea, 30, 0, 0, 0},
         0,
         {"box 3 1 1 [p30]将您踢出桌子 0"}},
        {"invited",
         kTableRoom,
         {kTableRoom, 3, kArea, 30, 0, 0, 55},
         0,
         {"box 12 0 129 [p30]邀请您加入游戏 55"}},
        {"no gold, empty bank",
         kTableRoom,
         {kTableRoom, 4, kArea, 30, 0, 0, 113016},
         0,
         {"box 13 1 6 金币余额不足 0", Game(kTableRoom, "ShowBank 1")}},
        {"no gold, gold in the bank",
         kTableRoom,
         {kTableRoom, 4, kArea, 30, 0, 0, 113016},
         50,
         {"box 13 0 129 余额不足，请取出银行金币再试 0", Game(kTableRoom, "ShowBank 1")}},
        {"forced off the table",
         kTableRoom,
         {kTableRoom, 4, kArea, 30, 0, 0, 1},
         0,
         {"box 3 1 1 被强制离开桌子 0"}},
        {"no gold for the room",
         kTableRoom,
         {kTableRoom, 5, kArea, 30, 0, 0, 113016},
         0,
         {"box 14 1 6 金币余额不足 0", Game(kTableRoom, "ShowBank 1")}},
        {"forced out of the room",
         kTableRoom,
         {kTableRoom, 5, kArea, 30, 0, 0, 2},
         0,
         {"box 3 1 1 被强制离开房间 0"}},
        {"forced out of the match",
         kMatchRoom,
         {kMatchRoom, 5, kArea, 30, 0, 0, 2},
         0,
         {"box 3 1 1 被强制离开比赛 0"}},
        {"a room of an unknown type", kTableRoom, {99, 5, kArea, 30, 0, 0, 2}, 0, {}},
        {"another action", kTableRoom, {kTableRoom, 9, kArea, 30, 0, 0, 0}, 0, {}},
    };
    for (const Case& c : cases) {
        j.clear();
        host.bankGold = c.bankGold;
        state.OnMSGPLAYERACT(c.room, c.act);
        EXPECT_EQ(j, c.want) << c.name;
    }
}

// The second argument is a set of flags: 3 gives the player act and the closing, 7 puts the
// withdrawal in front. The requests must go out before the client closes, because they need its
// connection.
TEST_F(RoomStateTest, LeavingRunsWithdrawThenActThenClose) {
    Open(kTableRoom);
    Open(kMatchRoom);
    Store(kTableRoom, Player(kUser, 1, 1));
    RoomInfo match = rooms.GetRoomInfo(kMatchRoom);
    // With flags 7 the request is a withdrawal even though the stored flag is false; going by that
    // flag would sign the user up again.
    match.bsignup = false;  // stale: the flag flipped already
    ASSERT_TRUE(rooms.UpdateRoomInfo(kMatchRoom, match));
    pages.page = 3;
    state.OnLeaveRoom(kTableRoom, 3);
    const int act = IndexOf(j, "host RequestPlayerAct 7 0 0:0");
    const int close = IndexOf(j, "host CloseGameClient 7");
    ASSERT_GE(act, 0);
    EXPECT_GT(close, act);
    EXPECT_EQ(Count(j, "panel hide"), 1);
    EXPECT_EQ(state.GetGameDlg(kTableRoom), nullptr);
    j.clear();
    state.OnLeaveRoom(kMatchRoom, 7);
    EXPECT_EQ(j, (Journal{"host RequestMatchIO 20 0", "host RequestPlayerAct 20 0 0:0",
                          "host CloseGameClient 20", Game(kMatchRoom, "destroyed")}));
    // Flag 4 alone (the match list's sign-up button) goes by the stored flag.
    for (bool signedUp : {false, true}) {
        match.bsignup = signedUp;
        ASSERT_TRUE(rooms.UpdateRoomInfo(kMatchRoom, match));
        j.clear();
        state.OnLeaveRoom(kMatchRoom, 4);
        // A user who is not signed up sends 1 to sign up, one who is sends 0 to withdraw. Nothing
        // is closed, as the other flags are not set.
        EXPECT_EQ(j, (Journal{signedUp ? "host RequestMatchIO 20 0" : "host RequestMatchIO 20 1"}));
    }
}

TEST_F(RoomStateTest, EnteringATableRoom) {
    state.EnterRoom(kTableRoom);
    // The side panel is filled before its page is shown, and the game window is created last. Its
    // line holds the dialog folder built from the game key, then the title from the game's and the
    // room's names.
    const Journal want = {
        "lobby ShowWebPanels 0",
        "panel SetRoomId 7",
        "panel show",
        "panel AppendChat 欢迎",
        "pages ShowPage 3 7",
        "host RequestRoomSet 7",
        "create 7 " + GetExeDir() + "games\\ddz\\dlg\\ 斗地主 - 房间7",
    };
    EXPECT_EQ(j, want);
    ASSERT_NE(state.GetGameDlg(kTableRoom), nullptr);
    // A second entering uses the window the room has.
    state.OpenGameDlg(kTableRoom);
    // The window from the first entering is found by its room id, so the factory is not asked a
    // second time and the list still holds one.
    EXPECT_EQ(CountPrefix(j, "create"), 1);
    EXPECT_EQ(state.GetGameDlgs().size(), 1u);
}

TEST_F(RoomStateTest, EnteringWithoutASidePanelStillEnters) {
    state.SetViews(RoomViews{&factory, nullptr, nullptr, nullptr, nullptr});
    state.EnterRoom(kTableRoom);
    // The two lines left are the request for the room's settings and the creation of the window;
    // all other lines of a normal entering belong to views that are null here.
    EXPECT_EQ(j.size(), 2u);
    EXPECT_NE(state.GetGameDlg(kTableRoom), nullptr);
}

// A match has no table to pick, so its window shows at once and enters table 0, seat 0, not
// watching. The window of a room with tables stays hidden until the user takes a seat.
TEST_F(RoomStateTest, MatchRoomOpensItsWindowAtTable00) {
    state.OpenGameDlg(kMatchRoom);
    EXPECT_EQ(Count(j, Game(kMatchRoom, "show")), 1);
    EXPECT_EQ(Count(j, Module(kMatchRoom, "EnterTable 0 0 0")), 1);
    state.OpenGameDlg(kTableRoom);
    EXPECT_EQ(Count(j, Game(kTableRoom, "show")), 0);
}

// Messages may still arrive after the window is gone. Both handlers look for the room's window and
// have to do nothing when there is none.
TEST_F(RoomStateTest, AfterLeavingAMessageForTheRoomIsDropped) {
    Open(kTableRoom);
    state.CloseGameRoom(kTableRoom);
    EXPECT_EQ(CountPrefix(j, "panel"), 0);  // no panel touched
    j.clear();
    GameMsgInfo msg{};
    msg.roomId = kTableRoom;
    msg.length = 3;
    state.OnMSGGAMEMSG(kTableRoom, msg);
    state.OnMSGGSMATCHSTART(kTableRoom, MatchStartInfo{1, 2});
    EXPECT_TRUE(j.empty());
}

TEST_F(RoomStateTest, ReconnectionIsNotQueuedWhileTheWaitWindowShows) {
    host.waitVisible = true;
    state.ReconnectGameSvr(kMatchRoom);
    host.waitVisible = false;
    state.ReconnectGameSvr(kMatchRoom);
    // The first call, made while the wait window shows, is dropped and not made up for later; just
    // the second one reaches the host.
    EXPECT_EQ(j, (Journal{"host ReconnectGameClient 20"}));
}

// Each handler turns its message into one module call, and the match step also sets the window's
// panel first, with the four texts joined by bars.
TEST_F(RoomStateTest, MessagesPassedOnToTheModule) {
    Open(kMatchRoom);
    state.OnMSGGSMATCHSTART(kMatchRoom, MatchStartInfo{4, 5});
    state.OnMSGTABLEMULTIPLE(kMatchRoom, TableMultipleInfo{{1, 2, 3, 4}});
    MatchStepInfo step{};
    step.texts[0] = "决赛";
    step.texts[1] = "a";
    step.texts[2] = "b";
    step.texts[3] = "c";
    state.OnMSGMATCHSTEP(kMatchRoom, step);
    GameResultInfo result{};
    result.count = 2;
    result.values[0] = -5;
    result.values[1] = 12;
    result.length = 4;
    state.OnMSGGAMERESULT(kMatchRoom, result);
    state.OnMSGSSAWARD(kMatchRoom, MatchAwardInfo{});
    // The first multiple is skipped, so 1, 2, 3, 4 arrives as 2 3 4 and a fifth value that was not
    // given and is 0. The game result passes its length and then as many values as count says.
    const Journal want = {Module(kMatchRoom, "OnMatchStart 4 5"),
                          Module(kMatchRoom, "SetTableMultiple 2 3 4 0"),
                          Game(kMatchRoom, "SetMatchPanel 决赛|a|b|c"),
                          Module(kMatchRoom, "OnMatchStep"),
                          Module(kMatchRoom, "OnGameResult 4 0=-5 1=12"),
                          Module(kMatchRoom, "OnMatchAward")};
    EXPECT_EQ(j, want);
}

TEST_F(RoomStateTest, NoticesOfTheGameServer) {
    Open(kTableRoom);
    Store(kTableRoom, Player(30, 2, 1));
    NotifyClientInfo notice{};
    // The room named inside the notice has to match as well; otherwise code 10 must leave the
    // seats of room 7 alone, as the next check proves.
    notice.roomId = 99;  // names another room
    notice.code = 10;
    state.OnMSGGSNOTIFYCLIENT(kTableRoom, notice);
    EXPECT_EQ(state.GetRoomPlayer(kTableRoom, IdOf(30)).game.tableIndex, 2);
    notice.roomId = kTableRoom;
    notice.code = 0;
    state.OnMSGGSNOTIFYCLIENT(kTableRoom, notice);
    // The one line belongs to code 0, which is passed to the module; the notice for room 99 left
    // none.
    EXPECT_EQ(j, (Journal{Module(kTableRoom, "OnServerNotify")}));
    notice.code = 10;
    state.OnMSGGSNOTIFYCLIENT(kTableRoom, notice);
    const RoomPlayerInfo p = state.GetRoomPlayer(kTableRoom, IdOf(30));
    // Code 10 takes the players off their tables but keeps them in the room: the place becomes -1
    // in game and in alt, and the user number stays.
    EXPECT_EQ(p.game.tableIndex, -1);
    EXPECT_EQ(p.game.seatIndex, -1);
    EXPECT_EQ(p.alt.value[4], -1);
    EXPECT_EQ(p.userNumber, 30);
}

// The user sits at table 2, so player 30 is at his table from the start, while 31 at table 4 comes
// there through the new game part.
TEST_F(RoomStateTest, GoldAndGamePartsReachTheGameWindowAtTheUsersTable) {
    Open(kTableRoom);
    Store(kTableRoom, Player(kUser, 2, 0));
    Store(kTableRoom, Player(30, 2, 1));
    Store(kTableRoom, Player(31, 4, 1));
    j.clear();
    state.SetPlayerGold(IdOf(30), 5000, 7);
    state.SetPlayerGold(IdOf(31), 6000, 7);
    // The gold is stored for 31 although he sits at another table.
    EXPECT_EQ(state.GetRoomPlayer(kTableRoom, IdOf(31)).value4, 6000);
    EXPECT_EQ(panel.rows.at(IdOf(30))[3], "5000");
    // This part names room 7 in value9 and moves player 31 to table 2, seat 3.
    PlayerGameInfo game = Player(31, 2, 3).game;
    state.SetPlayerGameInfo(IdOf(31), game);
    EXPECT_EQ(state.GetRoomPlayer(kTableRoom, IdOf(31)).game.seatIndex, 3);
    game.value9 = kNoTableRoom;  // the part of another room
    game.status = 9;
    state.SetPlayerGameInfo(IdOf(31), game);
    // The last call names room 8, where player 31 is not stored, so it adds no line.
    EXPECT_EQ(j, (Journal{"panel SetPlayerRow 3:30", "game 7 UpdatePlayer 3:30",
                          "panel SetPlayerRow 3:31", "game 7 UpdatePlayer 3:31"}));
}

// The rate is the share of wins: 3 wins against 1 in results2 give 300 / 4 = 75%. Table 2 and seat
// 1 are shown from 1, as 3 and 2.
TEST_F(RoomStateTest, PlayerRowTexts) {
    RoomPlayerInfo p = Player(30, 2, 1, 3);
    p.game.score = 120;
    p.game.wins = 3;
    p.game.results2 = 1;
    p.game.results3 = 0;
    const std::vector<std::string> texts = CRoomState::PlayerRowTexts(p);
    ASSERT_EQ(texts.size(), 13u);
    EXPECT_EQ(texts[0], "0");
    EXPECT_EQ(texts[1], "3");
    EXPECT_EQ(texts[2], "p30");
    EXPECT_EQ(texts[3], "3000");
    EXPECT_EQ(texts[4], "120");
    EXPECT_EQ(texts[5], "75%");
    EXPECT_EQ(texts[7], "3");
    EXPECT_EQ(texts[8], "2");
    EXPECT_EQ(texts[12], "4");
    p.game.wins = 0;
    p.game.results2 = 0;
    p.game.tableIndex = -1;
    const std::vector<std::string> none = CRoomState::PlayerRowTexts(p);
    // Without any games there is nothing to divide by, and the rate reads 100%.
    EXPECT_EQ(none[5], "100%");
    EXPECT_EQ(none[7], "");
    // The seat index is still 1 here; having no table is enough to leave the seat blank too.
    EXPECT_EQ(none[8], "");
    // Counts whose product with 100 overflows 32 bits.
    p.game.wins = 30000000;
    p.game.results2 = 10000000;
    // 30000000 * 100 is 3000000000, above the 32-bit limit of 2147483647, so the product needs a
    // wider type. Divided by 40000000 games it gives 75.
    EXPECT_EQ(CRoomState::PlayerRowTexts(p)[5], "75%");
}

}  // namespace
