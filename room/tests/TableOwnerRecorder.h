// The main window as the table view's tests play it: the room page's recorder with stored room
// players and a record of the seat requests, prompts, quick joins and leave posts.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "room/TableOwner.h"
#include "room/tests/RoomOwnerRecorder.h"

namespace RoomTest {

// Plays the owner a view calls: queries are answered from public fields a test fills beforehand,
// and requests are kept in call order for it to check afterwards. Calls shared with the room page
// go on to the inner recorder, while table calls stay here. Nothing resets the records, so a test
// with several steps clears them itself.
struct SeatAsked {
    int room, table, seat;
    bool watch, psdFlag;
    std::string password;
    bool operator==(const SeatAsked&) const = default;
};

// Has to outlive the view that is given its address: a view calls back here even when it hides.
class TableOwnerRecorder : public ITableOwner {
  public:
    // ---- IRoomOwner, as the room page's recorder ----
    RoomInfo GetRoomInfo(int key) override { return rooms.GetRoomInfo(key); }
    GameClassInfo GetGameClassInfo(int classId) override { return rooms.GetGameClassInfo(classId); }
    std::vector<int32_t> GetRoomList(int classId) override { return rooms.GetRoomList(classId); }
    void ShowMsgBox(MsgBoxCode code, int face, MsgBoxButtons buttons, const std::string& text,
                    int param, const std::string& extra) override {
        rooms.ShowMsgBox(code, face, buttons, text, param, extra);
    }
    Refreshkit::IRefreshkitProxy* UpdateProxy() override { return nullptr; }
    void ConnectGameSvr(int roomId) override { rooms.ConnectGameSvr(roomId); }
    void RequestMatchPlayerData(int key) override { rooms.RequestMatchPlayerData(key); }
    bool OpenWebLink(const std::string& url) override { return rooms.OpenWebLink(url); }
    void HideSeatPassword() override { ++passwordHides; }
    std::string UserSetFile() override { return rooms.UserSetFile(); }
    bool IsVipActive() override { return rooms.IsVipActive(); }
    void ApplyRoomSet() override { rooms.ApplyRoomSet(); }
    void BroadcastUserSet() override { rooms.BroadcastUserSet(); }

    // ---- ITableOwner ----
    RoomPlayerInfo GetRoomPlayer(int roomId, int64_t userId) override {
        // Uses find, so asking about an unknown player leaves the map as it was, whereas Player
        // adds a record.
        const auto it = players.find({roomId, userId});
        if (it != players.end()) return it->second;
        RoomPlayerInfo none{};
        // Table 0 and seat 0 are real places, so an unknown player needs -1 to count as unseated.
        none.game.tableIndex = -1;
        none.game.seatIndex = -1;
        return none;
    }
    int64_t SelfId() override { return self; }
    void RequestChangeSeat(int roomId, int table, int seat, bool watch, bool psdFlag,
                           const std::string& password) override {
        seats.push_back({roomId, table, seat, watch, psdFlag, password});
    }
    void ShowSeatPassword(int roomId, int table, int seat, bool watch) override {
        // A prompt carries no flag or password; false and empty fill their places, so one expected
        // SeatAsked fits requests and prompts alike.
        prompts.push_back({roomId, table, seat, watch, false, {}});
    }
    void RequestQuickJoin(int roomId) override { quickJoins.push_back(roomId); }
    std::optional<std::string> LeaveConfirmText(int /*roomId*/) override { return leaveText; }
    void PostLeaveRoom(int roomId, int flags) override { leaves.emplace_back(roomId, flags); }

    // A stored player of a room.
    RoomPlayerInfo& Player(int roomId, int64_t userId) {
        // The first call creates the record. Map nodes stay put, so the reference survives later
        // additions.
        RoomPlayerInfo& p = players[{roomId, userId}];
        // The id's high half is the area and its low half the number: (3 << 32) | 502 gives 3 and
        // 502.
        p.areaId = static_cast<int32_t>(userId >> 32);
        p.userNumber = static_cast<int32_t>(userId & 0xFFFFFFFF);
        return p;
    }
    const std::vector<ShownBox>& Boxes() const { return rooms.boxes; }

    RoomOwnerRecorder rooms;
    std::map<std::pair<int, int64_t>, RoomPlayerInfo> players;
    int64_t self = 0;
    // An empty string differs from nullopt: the tests then expect leaving without a question,
    // unless the player is in a game.
    std::optional<std::string> leaveText;  // nullopt: the room has no game window

    int passwordHides = 0;
    std::vector<SeatAsked> seats;
    std::vector<SeatAsked> prompts;
    std::vector<int> quickJoins;
    std::vector<std::pair<int, int>> leaves;
};

}  // namespace RoomTest
