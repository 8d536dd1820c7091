// The main window as the room page's tests play it: the real room store, a real update proxy
// when the test makes one, a settings file in the test's folder, and a record of the message
// boxes, requests and links the pages ask for.
#pragma once

#include <string>
#include <vector>

#include "data/RoomStore.h"
#include "room/RoomOwner.h"
#include "testing/ScopedEnv.h"

namespace RoomTest {

using Testing::ScopedEnv;

struct ShownBox {
    MsgBoxCode code;
    int face;
    MsgBoxButtons buttons;
    std::string text;
    int param;
    std::string extra;
};

class RoomOwnerRecorder : public IRoomOwner {
  public:
    RoomInfo GetRoomInfo(int key) override { return store.GetRoomInfo(key); }
    GameClassInfo GetGameClassInfo(int classId) override { return store.GetGameClassInfo(classId); }
    std::vector<int32_t> GetRoomList(int classId) override { return store.GetRoomList(classId); }
    void ShowMsgBox(MsgBoxCode code, int face, MsgBoxButtons buttons, const std::string& text,
                    int param, const std::string& extra) override {
        boxes.push_back({code, face, buttons, text, param, extra});
    }
    Refreshkit::IRefreshkitProxy* UpdateProxy() override { return proxy; }
    void ConnectGameSvr(int roomId) override { connects.push_back(roomId); }
    void RequestMatchPlayerData(int key) override { matchRequests.push_back(key); }
    bool OpenWebLink(const std::string& url) override {
        links.push_back(url);
        return true;
    }
    void HideSeatPassword() override { ++seatPasswordHides; }
    std::string UserSetFile() override { return userSet; }
    bool IsVipActive() override { return vip; }
    void ApplyRoomSet() override { ++applies; }
    void BroadcastUserSet() override { ++broadcasts; }

    CRoomStore store;
    Refreshkit::IRefreshkitProxy* proxy = nullptr;
    std::string userSet;
    bool vip = false;

    std::vector<ShownBox> boxes;
    std::vector<int> connects;
    std::vector<int> matchRequests;
    std::vector<std::string> links;
    int seatPasswordHides = 0;
    int applies = 0;
    int broadcasts = 0;
};

}  // namespace RoomTest
