// Arbitrary received messages through the dispatcher: the first byte picks the message id (one
// of the table's, or a few outside it), the second the client that received it, the rest is the
// body. Nothing may escape the dispatcher, and every record a handler sees must hold no more
// entries than its arrays.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "net/NetMsgDispatcher.h"
#include "protocol/MsgIds.h"

namespace {

// The first input byte modulo the table size picks an entry, so with 42 entries a byte of 45 gives
// index 3, MSGSYSLOOTITEM. Inserting or reordering entries changes which message a saved input
// exercises; appending moves only the bytes whose remainder changes.
constexpr int32_t kIds[] = {
    MSGRESULT,
    MSGREQNETTYPE,
    MSGSYSSYNC,
    MSGSYSLOOTITEM,
    MSGPLAYERBASEINFO,
    MSGPLAYERVALUE,
    MSGPLAYERGAMEINFO,
    MSGPLAYERITEMINFO,
    MSGPLAYERMAILINFO,
    MSGPLAYERTASKINFO,
    MSGONLINE,
    MSGONLINETIME,
    MSGCHAT,
    MSGREFRESHPLAYERITEM,
    MSGAUTHLOGINRE,
    MSGBANKTRANSFERCFG,
    MSGLSSINGUPCFG,
    MSGLSDAYFIRSTLOGIN,
    MSGSSMATCHSTATUS,
    MSGSSMATCHLIST,
    MSGSSSIGNUPNUMBER,
    MSGSSRESMATCHIO,
    MSGSSJOINMS,
    MSGSSAWARD,
    MSGGAMEMSG,
    MSGTABLELIST,
    MSGPLAYERLIST,
    MSGPLAYERINFOROOM,
    MSGPLAYERCHANGESEAT,
    MSGPLAYERACT,
    MSGWATCHERLEAVE,
    MSGGSMATCHSTART,
    MSGMATCHSTEP,
    MSGMATCHDATA,
    MSGTABLESTATUS,
    MSGTABLEMULTIPLE,
    MSGGAMERESULT,
    MSGGSNOTIFYCLIENT,
    1,
    4,
    12000,
    13010,
};

// Aborts instead of using assert, so the check also holds in builds that compile asserts out, and
// no catch block between a handler and the fuzzer can swallow it.
void Check(bool ok) {
    if (!ok) std::abort();
}

// Searches the whole array for a zero byte, so a FixedText<33> passes with at most 32 characters
// before its terminator. Bytes after the first zero are not looked at.
template <size_t W>
void CheckText(const FixedText<W>& text) {
    Check(std::memchr(text.data, 0, sizeof text.data) != nullptr);
}

// Overrides the callbacks whose records carry a count, a length or a text to check. It is
// instantiated below, so each callback left out needs a body in INetMsgHandler.
class CheckingHandler : public INetMsgHandler {
  public:
    void OnMSGRESULT(const ResultInfo& r, int) override { CheckText(r.text); }
    void OnMSGPLAYERITEMINFO(const PlayerItemList& r) override {
        Check(r.count >= 0 && r.count <= PlayerItemList::kMaxItems);
    }
    void OnMSGPLAYERMAILINFO(const PlayerMailList& r) override {
        Check(r.count >= 0 && r.count <= PlayerMailList::kMaxMails);
        // The loop is not bounded by count: entries beyond it must hold terminated text too.
        for (const PlayerMailEntry& m : r.mails) CheckText(m.content);
    }
    void OnMSGPLAYERTASKINFO(const PlayerTaskList& r) override {
        Check(r.count >= 0 && r.count <= PlayerTaskList::kMaxTasks);
    }
    void OnMSGONLINE(const OnlineInfo& r) override {
        Check(r.count >= 0 && r.count <= OnlineInfo::kMaxEntries);
    }
    void OnMSGCHAT(const ChatInfo& r, int) override {
        CheckText(r.sender);
        CheckText(r.text);
    }
    void OnMSGSSMATCHSTATUS(const MatchList& r) override {
        Check(r.count >= 0 && r.count <= MatchList::kMaxMatches);
    }
    // The two counts are bounded separately; they are not required to agree with each other.
    void OnMSGSSMATCHLIST(int32_t, const MatchList& r, const MatchIdList& ids) override {
        Check(r.count >= 0 && r.count <= MatchList::kMaxMatches);
        Check(ids.count >= 0 && ids.count <= MatchIdList::kMaxIds);
    }
    void OnMSGSSSIGNUPNUMBER(const SignUpNumberList& r) override {
        Check(r.count >= 0 && r.count <= SignUpNumberList::kMaxEntries);
    }
    void OnMSGSSAWARD(int32_t, const MatchAwardInfo& r) override {
        Check(r.count >= 0 && r.count <= MatchAwardInfo::kMaxAwards);
    }
    void OnMSGGAMEMSG(const GameMsgInfo& r, int) override {
        Check(r.length >= 0 && r.length <= GameMsgInfo::kMaxData);
    }
    void OnMSGTABLELIST(const TableList& r) override {
        Check(r.count >= 0 && r.count <= TableList::kMaxTables);
    }
    void OnMSGPLAYERLIST(const RoomPlayerList& r, int) override {
        Check(r.count >= 0 && r.count <= RoomPlayerList::kMaxPlayers);
    }
    // Values and raw data have separate limits, so a good count says nothing about length.
    void OnMSGGAMERESULT(const GameResultInfo& r, int) override {
        Check(r.count >= 0 && r.count <= GameResultInfo::kMaxValues);
        Check(r.length >= 0 && r.length <= GameResultInfo::kMaxData);
    }
    void OnMSGGSNOTIFYCLIENT(const NotifyClientInfo& r, int) override { CheckText(r.text); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Both selector bytes must be present. A size of exactly 2 goes on and dispatches an empty
    // body.
    if (size < 2) return 0;
    CheckingHandler handler;
    CNetMsgDispatcher dispatcher(handler);
    const int32_t id = kIds[data[0] % std::size(kIds)];
    // Maps the byte to 1 to 4: 7 % 4 is 3, which gives 4.
    const int kind = 1 + data[1] % 4;
    // The header gives the exact number of bytes that follow the selectors, so a dispatcher that
    // keeps to it stays inside the input.
    const NetMsgHeader header{id, static_cast<int32_t>(size - 2), 0, 0, 0, 0, 7, kind, 1};
    // There is no try block here on purpose of the check: an exception that leaves OnMsg ends the
    // run as a failure.
    dispatcher.OnMsg(header, data + 2);
    return 0;
}
