// What the network tests share: link frames built and cut by the local platform's own codec,
// a wait that keeps the user-interface thread's events flowing, the log lines the lobby writes,
// and a harness that stands in for the main window around a real CLobbyNet: it receives the
// clients' and the connector's messages, records what the network asks of the windows, and
// hands messages to a dispatcher with a recording handler.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QObject>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/LogThread.h"
#include "net/LobbyNet.h"
#include "net/NetMsgDispatcher.h"
#include "net/Pool.h"
#include "platform/WindowMessage.h"
#include "testing/TcpPeer.h"
#include "testing/Wire.h"
#include "testing/peer/FrameCutter.h"

// Test records name only the fields that matter; the rest are zero.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace NetTest {

using Wire = Testing::CWire;
using Bytes = Testing::CWire::Bytes;

// Waits until pred holds, handling the user-interface thread's events meanwhile.
inline bool PumpUntil(const std::function<bool()>& pred,
                      std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    // The limit runs on the steady clock, so a change of the wall clock can't cut the wait short.
    // A predicate that already holds returns true before any event is handled.
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        // Reached only when the predicate has just failed, so a condition that comes true during
        // the last round still counts as success, even a little past the limit. A slow event
        // handler can stretch the wait, since the time is looked at only between rounds.
        if (std::chrono::steady_clock::now() > until) return false;
        // The 5 is a cap in milliseconds, not a wait: with nothing pending the call returns at
        // once. The sleep after it keeps the loop from spinning and gives the other threads time
        // to post something.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Handles events for a while (for "nothing happens" checks).
inline void PumpFor(std::chrono::milliseconds period) {
    // The predicate never holds, so PumpUntil always runs to its deadline; its false result means
    // nothing here and is dropped.
    PumpUntil([] { return false; }, period);
}

// Copies by range, not as a C string, so zero bytes inside a record survive.
inline std::string ToString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// One link frame, by the local platform's own frame writer.
inline std::string Frame(int type, const Bytes& body, int p1 = 0, int p2 = 0, int p3 = 0,
                         int p4 = 0) {
    return Peer::EncodeFrame(Peer::Frame{type, {p1, p2, p3, p4}, ToString(body)});
}

struct ReceivedFrame {
    int type;
    int params[4];
    Bytes body;
};

// The whole frames at the front of bytes, heartbeats included, by the platform's own cutter.
inline std::vector<ReceivedFrame> Frames(const std::string& bytes) {
    // The cutter lives for one call only. Passing a connection's growing input again therefore
    // cuts it from the first byte and returns the earlier frames too, not just the new ones.
    Peer::CFrameCutter cutter;
    cutter.Append(bytes);
    std::vector<ReceivedFrame> frames;
    Peer::Frame frame;
    // Next gives no frame once only an incomplete one is left, so a half-received tail is left out
    // of the result and shows up in a later call, when the rest has arrived.
    while (cutter.Next(frame)) {
        // The cutter's frame is reused by the next turn, so its parameters and body are copied
        // into a record of their own.
        frames.push_back({frame.type,
                          {frame.param[0], frame.param[1], frame.param[2], frame.param[3]},
                          Bytes(frame.body.begin(), frame.body.end())});
    }
    return frames;
}

// The frames a peer's connection has received, without heartbeats.
inline std::vector<ReceivedFrame> MessagesOf(const Testing::CTcpPeer& peer, int index) {
    std::vector<ReceivedFrame> out;
    // The frames own their bodies and belong to this loop alone, so moving them out leaves nothing
    // behind that points into the peer's data.
    for (ReceivedFrame& frame : Frames(peer.Received(index))) {
        if (frame.type != LINK_CHECKACT) out.push_back(std::move(frame));
    }
    return out;
}

// A record's body as its writer gives it.
template <class R>
Bytes Encode(MsgStream& (*write)(MsgStream&, const R&), const R& record) {
    // The writer needs its space up front, so the buffer starts at the largest link body and is
    // cut back to what was written: a record that takes 12 bytes comes back as 12, without the
    // zero padding. R is deduced from both arguments, so writer and record must agree on the type.
    Bytes buffer(MAX_LINK_BODY, 0);
    MsgStream s = MsgStream::ForWriting(buffer.data(), buffer.size());
    write(s, record);
    buffer.resize(s.Used());
    return buffer;
}

// Joins without a separator or length: 4 bytes and 10 bytes give 14, with no trace of the border.
// An expected value must be joined in the same order as the handler joins it.
inline Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What the dispatcher handed on, one line per call: the handler's name, the room, the leading
// value, and the record(s) as their writers give them.
struct Call {
    std::string name;
    int room = 0;
    int32_t value = 0;
    Bytes record;
    // Compares all four fields, the record byte by byte, so a whole list of calls can be checked
    // against an expected one, order included.
    bool operator==(const Call&) const = default;
};

// Used for failure messages. Only the record's size is printed, so two unequal calls can look
// alike here when they differ just in the record's bytes.
inline std::ostream& operator<<(std::ostream& out, const Call& c) {
    return out << c.name << " room " << c.room << " value " << c.value << " record of "
               << c.record.size() << " bytes";
}

// Each handler turns its arguments back into bytes with the record's writer, so a test can compare
// them with Encode of the record it sent. Where a message has no room, value or record, that field
// keeps its zero or empty default.
class RecordingHandler : public INetMsgHandler {
  public:
    std::vector<Call> calls;
    std::function<void()> onCall;  // runs inside every handler (a test may throw there)

    void OnMSGRESULT(const ResultInfo& r, int room) override {
        Add({"RESULT", room, 0, Encode(WriteResultInfo, r)});
    }
    void OnMSGREQNETTYPE() override { Add({"REQNETTYPE"}); }
    void OnMSGSYSSYNC(int32_t time) override { Add({"SYSSYNC", 0, time}); }
    void OnMSGSYSLOOTITEM(const LootItemInfo& r) override {
        Add({"SYSLOOTITEM", 0, 0, Encode(WriteLootItemInfo, r)});
    }
    void OnMSGPLAYERBASEINFO(const UserIdInfo& id, const PlayerBaseInfo& r) override {
        // The user id goes first and the record follows, as in the other two handlers that take an
        // id.
        Add({"PLAYERBASEINFO", 0, 0,
             Concat(Encode(WriteUserIdInfo, id), Encode(WritePlayerBaseInfo, r))});
    }
    void OnMSGPLAYERVALUE(const UserIdInfo& id, const PlayerValueInfo& r) override {
        Add({"PLAYERVALUE", 0, 0,
             Concat(Encode(WriteUserIdInfo, id), Encode(WritePlayerValueInfo, r))});
    }
    void OnMSGPLAYERGAMEINFO(const UserIdInfo& id, const PlayerGameInfo& r, int room) override {
        Add({"PLAYERGAMEINFO", room, 0,
             Concat(Encode(WriteUserIdInfo, id), Encode(WritePlayerGameInfo, r))});
    }
    void OnMSGPLAYERITEMINFO(const PlayerItemList& r) override {
        Add({"PLAYERITEMINFO", 0, 0, Encode(WritePlayerItemList, r)});
    }
    void OnMSGPLAYERMAILINFO(const PlayerMailList& r) override {
        Add({"PLAYERMAILINFO", 0, 0, Encode(WritePlayerMailList, r)});
    }
    void OnMSGPLAYERTASKINFO(const PlayerTaskList& r) override {
        Add({"PLAYERTASKINFO", 0, 0, Encode(WritePlayerTaskList, r)});
    }
    void OnMSGONLINE(const OnlineInfo& r) override {
        Add({"ONLINE", 0, 0, Encode(WriteOnlineInfo, r)});
    }
    void OnMSGONLINETIME(int32_t seconds) override { Add({"ONLINETIME", 0, seconds}); }
    void OnMSGCHAT(const ChatInfo& r, int room) override {
        Add({"CHAT", room, 0, Encode(WriteChatInfo, r)});
    }
    void OnMSGREFRESHPLAYERITEM(const PropActInfo& r, int room) override {
        Add({"REFRESHPLAYERITEM", room, 0, Encode(WritePropActInfo, r)});
    }
    void OnMSGAUTHLOGINRE(const AuthLoginResult& r) override {
        Add({"AUTHLOGINRE", 0, 0, Encode(WriteAuthLoginResult, r)});
    }
    void OnMSGBANKTRANSFERCFG(const BankTransferCfg& r) override {
        Add({"BANKTRANSFERCFG", 0, 0, Encode(WriteBankTransferCfg, r)});
    }
    void OnMSGLSSINGUPCFG(const AllowanceCfg& r) override {
        Add({"LSSINGUPCFG", 0, 0, Encode(WriteAllowanceCfg, r)});
    }
    void OnMSGLSDAYFIRSTLOGIN(const DayFirstLoginInfo& r) override {
        Add({"LSDAYFIRSTLOGIN", 0, 0, Encode(WriteDayFirstLoginInfo, r)});
    }
    void OnMSGSSMATCHSTATUS(const MatchList& r) override {
        Add({"SSMATCHSTATUS", 0, 0, Encode(WriteMatchList, r)});
    }
    void OnMSGSSMATCHLIST(int32_t value, const MatchList& r, const MatchIdList& ids) override {
        // The match list comes first, then the ids; the leading value is kept apart in the call's
        // own field and is not part of the bytes.
        Add({"SSMATCHLIST", 0, value, Concat(Encode(WriteMatchList, r), Encode(WriteIdList, ids))});
    }
    void OnMSGSSSIGNUPNUMBER(const SignUpNumberList& r) override {
        Add({"SSSIGNUPNUMBER", 0, 0, Encode(WriteSignUpNumberList, r)});
    }
    void OnMSGSSRESMATCHIO(const MatchIOResult& r) override {
        Add({"SSRESMATCHIO", 0, 0, Encode(WriteIntSix, r)});
    }
    void OnMSGSSJOINMS(int32_t matchId) override { Add({"SSJOINMS", 0, matchId}); }
    void OnMSGSSAWARD(int32_t value, const MatchAwardInfo& r) override {
        Add({"SSAWARD", 0, value, Encode(WriteMatchAwardInfo, r)});
    }
    void OnMSGGAMEMSG(const GameMsgInfo& r, int room) override {
        Add({"GAMEMSG", room, 0, Encode(WriteGameMsgInfo, r)});
    }
    void OnMSGTABLELIST(const TableList& r) override {
        Add({"TABLELIST", 0, 0, Encode(WriteTableList, r)});
    }
    void OnMSGPLAYERLIST(const RoomPlayerList& r, int room) override {
        Add({"PLAYERLIST", room, 0, Encode(WriteRoomPlayerList, r)});
    }
    void OnMSGPLAYERINFOROOM(int32_t value, const RoomPlayerInfo& r, int room) override {
        Add({"PLAYERINFOROOM", room, value, Encode(WriteRoomPlayerInfo, r)});
    }
    void OnMSGPLAYERCHANGESEAT(const SeatChangeInfo& r, int room) override {
        Add({"PLAYERCHANGESEAT", room, 0, Encode(WriteSeatChangeInfo, r)});
    }
    void OnMSGPLAYERACT(const PlayerActInfo& r, int room) override {
        Add({"PLAYERACT", room, 0, Encode(WritePlayerActInfo, r)});
    }
    void OnMSGWATCHERLEAVE(const WatcherLeaveInfo& r, int room) override {
        Add({"WATCHERLEAVE", room, 0, Encode(WriteWatcherLeaveInfo, r)});
    }
    void OnMSGGSMATCHSTART(const MatchStartInfo& r, int room) override {
        Add({"GSMATCHSTART", room, 0, Encode(WriteMatchStartInfo, r)});
    }
    void OnMSGMATCHSTEP(const MatchStepInfo& r, int room) override {
        Add({"MATCHSTEP", room, 0, Encode(WriteMatchStepInfo, r)});
    }
    void OnMSGMATCHDATA(int32_t value, const MatchDataInfo& r, int room) override {
        Add({"MATCHDATA", room, value, Encode(WriteMatchDataInfo, r)});
    }
    void OnMSGTABLESTATUS(const TableStatusInfo& r, int room) override {
        Add({"TABLESTATUS", room, 0, Encode(WriteTableStatusInfo, r)});
    }
    void OnMSGTABLEMULTIPLE(const TableMultipleInfo& r, int room) override {
        Add({"TABLEMULTIPLE", room, 0, Encode(WriteIntQuad, r)});
    }
    void OnMSGGAMERESULT(const GameResultInfo& r, int room) override {
        Add({"GAMERESULT", room, 0, Encode(WriteGameResultInfo, r)});
    }
    void OnMSGGSNOTIFYCLIENT(const NotifyClientInfo& r, int room) override {
        Add({"GSNOTIFYCLIENT", room, 0, Encode(WriteNotifyClientInfo, r)});
    }

  private:
    void Add(Call call) {
        // The call is stored before the hook runs, so it stays recorded when the hook throws, and
        // the hook finds it at the end of the list. An unset hook must be skipped, since calling
        // an empty std::function throws.
        calls.push_back(std::move(call));
        if (onCall) onCall();
    }
};

// The main window's part around a real CLobbyNet, on the test's (user-interface) thread.
class NetHarness : public QObject, public Platform::IMsgReceiver, public INetOwner {
  public:
    // The net is built first and receives pointers to a harness whose other members don't exist
    // yet, so its constructor may keep them but must not call back through them.
    explicit NetHarness(NetOptions options = {})
        : net(*this, this, std::move(options)), dispatcher(handler) {
        // The dispatcher asks the real net whether a header's source is current, so a test's
        // message needs a header that this net accepts.
        dispatcher.SetSourceCheck(
            [this](const NetMsgHeader& header) { return net.IsCurrentSource(header); });
    }
    ~NetHarness() override {
        // A client may be blocked in a send to this thread.
        Platform::CloseSendGate();
        // Stop runs in the destructor's body, while the recording members are still alive for
        // whatever it reports. The gate is opened again only afterwards, because it outlives the
        // harness and the next test needs it open.
        net.Stop();
        Platform::OpenSendGate();
    }

    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM lParam) override {
        if (id == WM_LOBBY_NETMSG) {
            // The dispatcher's result goes back as the message's own result; the other messages
            // answer 0. Header and body are used only during the call.
            return dispatcher.OnMsg(*reinterpret_cast<const NetMsgHeader*>(wParam),
                                    reinterpret_cast<const void*>(lParam));
        }
        if (id == WM_LOBBY_LINKSTATE) {
            const auto& info = *reinterpret_cast<const LinkStateInfo*>(lParam);
            // With wParam 2, state 1, active 0 and reconnect 1 this gives "2 up again"; state 0
            // with active 1 alone gives "2 down active". It is noted before the net reacts, so the
            // entry exists even while the net calls back.
            states.push_back(std::to_string(wParam) + (info.state ? " up" : " down") +
                             (info.active ? " active" : "") + (info.reconnect ? " again" : ""));
            net.OnLinkState(static_cast<int>(wParam), info);
        } else if (id == WM_LOBBY_CONNECTDONE) {
            const auto& result = *reinterpret_cast<const ConnectResult*>(lParam);
            net.OnConnectDone(result);
            // Still inside this thread's handling: no event of the new link is handled yet.
            if (afterConnect) afterConnect(result);
        }
        return 0;
    }

    // INetOwner, recorded as text.
    void ShowNetNotice(int face, const std::string& text) override {
        events.push_back("notice " + std::to_string(face) + " " + text);
    }
    void ShowWait(const std::string& text) override { events.push_back("wait " + text); }
    void HideWait() override { events.push_back("hide wait"); }
    void ResetLoginButton() override { events.push_back("login button"); }
    void OnServerLinkUp(int kind, int roomId) override {
        // Kind 1 and room 7 are recorded as "up 1,7". The hook runs after that, still inside the
        // net's call.
        events.push_back("up " + std::to_string(kind) + "," + std::to_string(roomId));
        if (onLinkUp) onLinkUp(kind, roomId);
    }
    bool IsMatchRoom(int roomId) override { return roomId == matchRoom; }
    void LeaveRoom(int roomId) override { events.push_back("leave " + std::to_string(roomId)); }

    // Compares whole texts, so counting "leave 1" does not count "leave 12".
    int Count(const std::string& event) const {
        int n = 0;
        for (const std::string& e : events) n += e == event ? 1 : 0;
        return n;
    }
    bool Has(const std::string& event) const { return Count(event) > 0; }
    // Events other than the wait window's.
    std::vector<std::string> Shown() const {
        std::vector<std::string> shown;
        for (const std::string& e : events) {
            // rfind from position 0 tests for a prefix only. Besides the wait window's entries,
            // the "up" entries are left out as well, so a test looks for those with Has or Count.
            if (e.rfind("notice", 0) == 0 || e == "login button" || e.rfind("leave", 0) == 0) {
                shown.push_back(e);
            }
        }
        return shown;
    }

    // The order matters: the dispatcher refers to the handler and its source check uses the net,
    // so both are declared before it and destroyed after it.
    CLobbyNet net;
    RecordingHandler handler;
    CNetMsgDispatcher dispatcher;
    std::vector<std::string> events;
    std::vector<std::string> states;
    std::function<void(int kind, int roomId)> onLinkUp;
    std::function<void(const ConnectResult&)> afterConnect;
    // While this is -1, no room with an id of zero or more counts as a match room; a test sets the
    // one id that should.
    int matchRoom = -1;
};

}  // namespace NetTest
