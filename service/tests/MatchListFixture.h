// What the match list page's tests share: a recording owner with a small room store, the
// matches of item 7 made to order, and the page built on the room folder of the default skin.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lobby/tests/LobbyFixture.h"
#include "service/DownFile.h"
#include "service/MatchListOwner.h"
#include "service/MatchListWnd.h"

namespace MatchListTest {

constexpr int kItem = 7;

class RecordingOwner : public IMatchListOwner {
  public:
    RoomInfo GetRoomInfo(int roomId) override {
        auto found = rooms.find(roomId);
        return found != rooms.end() ? found->second : RoomInfo{};
    }
    std::vector<int32_t> GetMatchList(int itemId) override {
        return itemId == kItem ? matches : std::vector<int32_t>{};
    }
    std::string MatchBannerLink() override { return "http://127.0.0.1:1/match/"; }
    void AddDownTask(const DownFileTask& task) override { tasks.push_back(task); }
    bool OpenWebLink(const std::string& url) override {
        links.push_back(url);
        return true;
    }
    void PostLeaveRoom(int roomId, int flags) override { leaves.push_back({roomId, flags}); }
    void PostRoomInfo() override { ++roomInfos; }

    std::map<int, RoomInfo> rooms;
    std::vector<int32_t> matches;
    std::vector<DownFileTask> tasks;
    std::vector<std::string> links;
    std::vector<std::pair<int, int>> leaves;
    int roomInfos = 0;
};

inline RoomInfo Match(int id, int status, bool signedUp, int startTime = 0) {
    RoomInfo r;
    r.itemid = kItem;
    r.roomid = id;
    r.roomtype = ROOMTYPE_MATCH;
    r.needgold = "500";
    r.total = 6;
    r.signups = 3;
    r.status = status;
    r.bsignup = signedUp;
    r.starttime = startTime;
    return r;
}

class MatchListPageTest : public LobbyTest::LobbyDlgTest {
  protected:
    void SetUp() override {
        LobbyDlgTest::SetUp();
        RoomInfo item;
        item.itemid = kItem;
        item.roomid = 3;
        item.roomname = "每日赛";
        item.roomtype = ROOMTYPE_MATCH;
        item.matchdetailedlink = "http://127.0.0.1/rules/match.html";
        owner.rooms[kItem] = item;
    }
    // The page built on the room folder of the default skin, with the given matches of item 7,
    // shown as a window of its own at (0, 0).
    std::unique_ptr<CMatchListWnd> Page(std::vector<RoomInfo> matches, IMatchListOwner* own) {
        for (const RoomInfo& m : matches) {
            owner.rooms[m.roomid] = m;
            owner.matches.push_back(m.roomid);
        }
        auto page = std::make_unique<CMatchListWnd>(own);
        page->BuildControls(home.File("resource/room") + "/", CMatchListWnd::kRowHeight);
        page->SetClock([] { return std::time_t{1700000000}; });
        page->show();
        return page;
    }
    void WriteBanner(int item, QColor colour, int width = 600, int height = 400) {
        LobbyTest::WriteFlat(home.File("resource/match/" + std::to_string(item) + ".png"), width,
                             height, colour);
    }

    RecordingOwner owner;
};

}  // namespace MatchListTest
