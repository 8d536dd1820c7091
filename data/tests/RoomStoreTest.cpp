/*
 * Checks the in-memory CRoomStore: room records by key, match id lists by item, and game classes
 * with their room lists. Adding a room never overwrites and updating never inserts, whereas
 * setting a class replaces what was there. The first test also captures the log, since a refused
 * add or update reports itself there.
 */
#include <gtest/gtest.h>

#include "data/RoomStore.h"
#include "testing/LogCapture.h"
#include "testing/ProgramDir.h"

namespace {

using LobbyTest::LogCapture;
using LobbyTest::ProgramDir;

// Sets just the two fields the tests tell records apart by; the rest keep RoomInfo's defaults.
RoomInfo Named(int32_t roomid, const std::string& name) {
    RoomInfo room;
    room.roomid = roomid;
    room.roomname = name;
    return room;
}

TEST(RoomStore, AddKeepsTheFirstRecordAndUpdateNeedsOne) {
    ProgramDir home;
    LogCapture log(home.Path());
    CRoomStore store;
    // The store's key is separate from the record's own roomid: key 7 holds a record with roomid
    // 3.
    EXPECT_TRUE(store.AddRoomInfo(7, Named(3, "first")));
    EXPECT_FALSE(store.AddRoomInfo(7, Named(4, "second")));
    EXPECT_EQ(store.GetRoomInfo(7).roomname, "first");

    EXPECT_FALSE(store.UpdateRoomInfo(8, Named(9, "nowhere")));
    EXPECT_EQ(store.RoomCount(), 1u);
    // This is a local copy, so the changes reach the store only through UpdateRoomInfo.
    RoomInfo signedUp = store.GetRoomInfo(7);
    signedUp.bsignup = true;
    signedUp.signups = 12;
    EXPECT_TRUE(store.UpdateRoomInfo(7, signedUp));
    EXPECT_TRUE(store.GetRoomInfo(7).bsignup);
    EXPECT_EQ(store.GetRoomInfo(7).signups, 12);

    // Unknown keys read as a default record: numbers 0, texts empty.
    const RoomInfo none = store.GetRoomInfo(1);
    EXPECT_EQ(none.roomid, 0);
    EXPECT_EQ(none.roomtype, 0);
    EXPECT_TRUE(none.roomname.empty());
    EXPECT_FALSE(none.bsignup);

    const std::vector<std::string> texts = log.Texts();
    // Only the two refused calls log, in call order; reading unknown key 1 adds no line. Each text
    // gives the key and the roomid of the refused record, hence 4 and not the stored 3.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "CLobbyDlg::AddRoomInfo 房间/比赛已经存在 id = 7, roominfo.roomif = 4");
    EXPECT_EQ(texts[1], "CLobbyDlg::UpdateRoomInfo 房间/比赛不存在 id = 8, roominfo.roomif = 9");
}

TEST(RoomStore, MatchListsHoldEachIdOnceAndReadSorted) {
    CRoomStore store;
    EXPECT_TRUE(store.GetMatchList(5).empty());
    // 30 and 10 come twice and out of order, yet the list reads 10, 20, 30.
    for (int32_t id : {30, 10, 20, 10, 30}) store.AddMatchId(5, id);
    store.AddMatchId(6, 1);
    EXPECT_EQ(store.GetMatchList(5), (std::vector<int32_t>{10, 20, 30}));
    store.RemoveMatchId(5, 20);
    store.RemoveMatchId(5, 99);  // absent: nothing
    store.RemoveMatchId(7, 10);  // unknown item: nothing
    EXPECT_EQ(store.GetMatchList(5), (std::vector<int32_t>{10, 30}));
    EXPECT_EQ(store.GetMatchList(6), std::vector<int32_t>{1});
    // After a removal the id may come back.
    store.AddMatchId(5, 20);
    EXPECT_EQ(store.GetMatchList(5), (std::vector<int32_t>{10, 20, 30}));
}

TEST(RoomStore, ClassesAndTheirListsAreReplacedWhole) {
    CRoomStore store;
    GameClassInfo cards;
    cards.id = 4;
    cards.classname = "cards";
    store.SetGameClass(cards, {1, 2, 3});
    cards.classname = "cards again";
    // The second call for id 4 replaces both name and list: the rooms become 9 alone, not 1, 2, 3,
    // 9, and no second class appears.
    store.SetGameClass(cards, {9});
    GameClassInfo chess;
    chess.id = 2;
    store.SetGameClass(chess, {});
    EXPECT_EQ(store.GetGameClassInfo(4).classname, "cards again");
    EXPECT_EQ(store.GetRoomList(4), std::vector<int32_t>{9});
    const std::vector<GameClassInfo> all = store.GetGameClasses();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].id, 2);  // in id order
    EXPECT_EQ(all[1].id, 4);
}

}  // namespace
