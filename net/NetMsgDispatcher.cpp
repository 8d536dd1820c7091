/*
 * Turns a raw message into a typed handler call. OnMsg finds the id in a sorted constant table,
 * checks the sender, wraps the body in a MsgStream and runs the entry's function, which decodes
 * the fields and calls the handler. Most entries are instantiations of five small templates, which
 * differ in what they read before the record and in whether they pass the room id; the rest are
 * lambdas for messages that fit none of these shapes. The sender is checked by id range through
 * ServerKindOf, and for MSGRESULT once more by the request id, which is known only after decoding.
 * No state is carried from one message to the next.
 */
#include "net/NetMsgDispatcher.h"

#include <algorithm>
#include <iterator>

#include "base/LogThread.h"
#include "protocol/MsgIds.h"

namespace {

using Run = void (*)(INetMsgHandler& h, MsgStream& s, const NetMsgHeader& header);

// One table row. run is a plain function pointer, so a template instantiation and a lambda without
// captures both fit, and the whole table can be a compile-time constant. Whatever a case needs
// must therefore come through its three parameters.
struct Entry {
    int32_t id;
    const char* name;
    Run run;
};

// Takes the next int32 off the stream and moves past it, so the place of the call decides which
// field it gets. Two calls among the arguments of one function call would have no fixed order;
// read into locals first.
int32_t ReadInt(MsgStream& s) {
    int32_t v;
    s.ReadInt32(v);
    return v;
}

// Owner 0 means that no server owns the id, so any client may deliver it. Example: 11050 belongs
// to kLobbyClient (2), so it passes from kind 2 and fails from kind 3.
bool FromItsServer(int32_t id, int kind) {
    const int owner = CNetMsgDispatcher::ServerKindOf(id);
    return owner == 0 || owner == kind;
}

template <class R>
using Reader = MsgStream& (*)(MsgStream&, R&);

// The shapes of the table's cases: a record; a record of one room; a leading int32 and then a
// record (of a room or not); a user id and then a record. Each record lives on the stack of its
// case and is cleared by its reader.
template <class R, Reader<R> Read, void (INetMsgHandler::*Handle)(const R&)>
void Plain(INetMsgHandler& h, MsgStream& s, const NetMsgHeader&) {
    R r;
    Read(s, r);
    (h.*Handle)(r);
}
// The room id is taken from the header, not the body: it is the room of the client that received
// the message, whatever the body contains.
template <class R, Reader<R> Read, void (INetMsgHandler::*Handle)(const R&, int)>
void InRoom(INetMsgHandler& h, MsgStream& s, const NetMsgHeader& m) {
    R r;
    Read(s, r);
    (h.*Handle)(r, m.roomId);
}
template <class R, Reader<R> Read, void (INetMsgHandler::*Handle)(int32_t, const R&)>
void AfterInt(INetMsgHandler& h, MsgStream& s, const NetMsgHeader&) {
    // Must be read before the record, because it precedes the record in the body; a swap would
    // shift every field after it.
    const int32_t value = ReadInt(s);
    R r;
    Read(s, r);
    (h.*Handle)(value, r);
}
template <class R, Reader<R> Read, void (INetMsgHandler::*Handle)(int32_t, const R&, int)>
void AfterIntInRoom(INetMsgHandler& h, MsgStream& s, const NetMsgHeader& m) {
    const int32_t value = ReadInt(s);
    R r;
    Read(s, r);
    (h.*Handle)(value, r, m.roomId);
}
template <class R, Reader<R> Read, void (INetMsgHandler::*Handle)(const UserIdInfo&, const R&)>
void ForUser(INetMsgHandler& h, MsgStream& s, const NetMsgHeader&) {
    // The user id comes first in the body, so it is read before the record although both are
    // declared together.
    UserIdInfo id;
    R r;
    ReadUserIdInfo(s, id);
    Read(s, r);
    (h.*Handle)(id, r);
}

using H = INetMsgHandler;

// Sorted by id.
constexpr Entry kTable[] = {
    {MSGRESULT, "MSGRESULT",
     [](H& h, MsgStream& s, const NetMsgHeader& m) {
         ResultInfo r;
         // Decoding has to come before the sender check here, because the request id is itself a
         // field of the body.
         ReadResultInfo(s, r);
         // An answer comes from the server of the request it answers.
         if (!FromItsServer(r.requestId, m.kind)) {
             // Example: an answer to request 12005 belongs to kSignUpClient (4); arriving from a
             // game client (3) it ends here and the handler never sees it.
             LogFormat(LOG_ERROR, "CLobbyDlg::OnMsg drop MSGRESULT for %d from client kind %d",
                       r.requestId, m.kind);
             return;
         }
         h.OnMSGRESULT(r, m.roomId);
     }},
    {MSGREQNETTYPE, "MSGREQNETTYPE",
     [](H& h, MsgStream&, const NetMsgHeader&) { h.OnMSGREQNETTYPE(); }},
    {MSGSYSSYNC, "MSGSYSSYNC",
     [](H& h, MsgStream& s, const NetMsgHeader&) { h.OnMSGSYSSYNC(ReadInt(s)); }},
    {MSGSYSLOOTITEM, "MSGSYSLOOTITEM", Plain<LootItemInfo, ReadLootItemInfo, &H::OnMSGSYSLOOTITEM>},
    {MSGPLAYERBASEINFO, "MSGPLAYERBASEINFO",
     ForUser<PlayerBaseInfo, ReadPlayerBaseInfo, &H::OnMSGPLAYERBASEINFO>},
    {MSGPLAYERVALUE, "MSGPLAYERVALUE",
     ForUser<PlayerValueInfo, ReadPlayerValueInfo, &H::OnMSGPLAYERVALUE>},
    {MSGPLAYERGAMEINFO, "MSGPLAYERGAMEINFO",
     [](H& h, MsgStream& s, const NetMsgHeader& m) {
         // Written out because the handler takes both a user id and the room id, a pair that none
         // of the templates passes.
         UserIdInfo id;
         PlayerGameInfo r;
         ReadUserIdInfo(s, id);
         ReadPlayerGameInfo(s, r);
         h.OnMSGPLAYERGAMEINFO(id, r, m.roomId);
     }},
    {MSGPLAYERITEMINFO, "MSGPLAYERITEMINFO",
     Plain<PlayerItemList, ReadPlayerItemList, &H::OnMSGPLAYERITEMINFO>},
    {MSGPLAYERMAILINFO, "MSGPLAYERMAILINFO",
     Plain<PlayerMailList, ReadPlayerMailList, &H::OnMSGPLAYERMAILINFO>},
    {MSGPLAYERTASKINFO, "MSGPLAYERTASKINFO",
     Plain<PlayerTaskList, ReadPlayerTaskList, &H::OnMSGPLAYERTASKINFO>},
    {MSGONLINE, "MSGONLINE", Plain<OnlineInfo, ReadOnlineInfo, &H::OnMSGONLINE>},
    {MSGONLINETIME, "MSGONLINETIME",
     [](H& h, MsgStream& s, const NetMsgHeader&) {
         OnlineTimeInfo r;
         ReadIntQuad(s, r);
         // Values {0, 3600, ...} call the handler with 3600; {1, 3600, ...} are decoded and then
         // ignored without a log line.
         if (r.value[0] == 0) h.OnMSGONLINETIME(r.value[1]);
     }},
    {MSGCHAT, "MSGCHAT", InRoom<ChatInfo, ReadChatInfo, &H::OnMSGCHAT>},
    {MSGREFRESHPLAYERITEM, "MSGREFRESHPLAYERITEM",
     InRoom<PropActInfo, ReadPropActInfo, &H::OnMSGREFRESHPLAYERITEM>},
    {MSGAUTHLOGINRE, "MSGAUTHLOGINRE",
     Plain<AuthLoginResult, ReadAuthLoginResult, &H::OnMSGAUTHLOGINRE>},
    {MSGBANKTRANSFERCFG, "MSGBANKTRANSFERCFG",
     Plain<BankTransferCfg, ReadBankTransferCfg, &H::OnMSGBANKTRANSFERCFG>},
    {MSGLSSINGUPCFG, "MSGLSSINGUPCFG", Plain<AllowanceCfg, ReadAllowanceCfg, &H::OnMSGLSSINGUPCFG>},
    {MSGLSDAYFIRSTLOGIN, "MSGLSDAYFIRSTLOGIN",
     Plain<DayFirstLoginInfo, ReadDayFirstLoginInfo, &H::OnMSGLSDAYFIRSTLOGIN>},
    {MSGSSMATCHSTATUS, "MSGSSMATCHSTATUS", Plain<MatchList, ReadMatchList, &H::OnMSGSSMATCHSTATUS>},
    {MSGSSMATCHLIST, "MSGSSMATCHLIST",
     [](H& h, MsgStream& s, const NetMsgHeader&) {
         // Three parts in body order: the int32, the match list, the id list. The id list starts
         // where ReadMatchList stopped, so these reads cannot be reordered.
         const int32_t value = ReadInt(s);
         MatchList r;
         MatchIdList ids;
         ReadMatchList(s, r);
         ReadIdList(s, ids);
         h.OnMSGSSMATCHLIST(value, r, ids);
     }},
    {MSGSSSIGNUPNUMBER, "MSGSSSIGNUPNUMBER",
     Plain<SignUpNumberList, ReadSignUpNumberList, &H::OnMSGSSSIGNUPNUMBER>},
    {MSGSSRESMATCHIO, "MSGSSRESMATCHIO", Plain<MatchIOResult, ReadIntSix, &H::OnMSGSSRESMATCHIO>},
    {MSGSSJOINMS, "MSGSSJOINMS",
     [](H& h, MsgStream& s, const NetMsgHeader&) { h.OnMSGSSJOINMS(ReadInt(s)); }},
    {MSGSSAWARD, "MSGSSAWARD", AfterInt<MatchAwardInfo, ReadMatchAwardInfo, &H::OnMSGSSAWARD>},
    {MSGGAMEMSG, "MSGGAMEMSG", InRoom<GameMsgInfo, ReadGameMsgInfo, &H::OnMSGGAMEMSG>},
    {MSGTABLELIST, "MSGTABLELIST", Plain<TableList, ReadTableList, &H::OnMSGTABLELIST>},
    {MSGPLAYERLIST, "MSGPLAYERLIST",
     InRoom<RoomPlayerList, ReadRoomPlayerList, &H::OnMSGPLAYERLIST>},
    {MSGPLAYERINFOROOM, "MSGPLAYERINFOROOM",
     AfterIntInRoom<RoomPlayerInfo, ReadRoomPlayerInfo, &H::OnMSGPLAYERINFOROOM>},
    {MSGPLAYERCHANGESEAT, "MSGPLAYERCHANGESEAT",
     InRoom<SeatChangeInfo, ReadSeatChangeInfo, &H::OnMSGPLAYERCHANGESEAT>},
    {MSGPLAYERACT, "MSGPLAYERACT", InRoom<PlayerActInfo, ReadPlayerActInfo, &H::OnMSGPLAYERACT>},
    {MSGWATCHERLEAVE, "MSGWATCHERLEAVE",
     InRoom<WatcherLeaveInfo, ReadWatcherLeaveInfo, &H::OnMSGWATCHERLEAVE>},
    {MSGGSMATCHSTART, "MSGGSMATCHSTART",
     InRoom<MatchStartInfo, ReadMatchStartInfo, &H::OnMSGGSMATCHSTART>},
    {MSGMATCHSTEP, "MSGMATCHSTEP", InRoom<MatchStepInfo, ReadMatchStepInfo, &H::OnMSGMATCHSTEP>},
    {MSGMATCHDATA, "MSGMATCHDATA",
     AfterIntInRoom<MatchDataInfo, ReadMatchDataInfo, &H::OnMSGMATCHDATA>},
    {MSGTABLESTATUS, "MSGTABLESTATUS",
     InRoom<TableStatusInfo, ReadTableStatusInfo, &H::OnMSGTABLESTATUS>},
    {MSGTABLEMULTIPLE, "MSGTABLEMULTIPLE",
     InRoom<TableMultipleInfo, ReadIntQuad, &H::OnMSGTABLEMULTIPLE>},
    {MSGGAMERESULT, "MSGGAMERESULT",
     InRoom<GameResultInfo, ReadGameResultInfo, &H::OnMSGGAMERESULT>},
    {MSGGSNOTIFYCLIENT, "MSGGSNOTIFYCLIENT",
     InRoom<NotifyClientInfo, ReadNotifyClientInfo, &H::OnMSGGSNOTIFYCLIENT>},
};

// Runs at compile time. It starts at 1 so that i - 1 is a valid index.
constexpr bool IsSorted() {
    for (size_t i = 1; i < std::size(kTable); ++i) {
        // Equal ids fail as well as descending ones: with a duplicate, the search would stop at
        // the first entry and the second could never run.
        if (kTable[i - 1].id >= kTable[i].id) return false;
    }
    return true;
}
// An entry added in the wrong place breaks the build instead of making some ids impossible to find
// at run time.
static_assert(IsSorted(), "the table is looked up by binary search");

// lower_bound gives the first entry whose id is not below the one sought, which may be a larger id
// or the end of the table.
const Entry* Find(int32_t id) {
    const Entry* end = std::end(kTable);
    const Entry* it = std::lower_bound(std::begin(kTable), end, id,
                                       [](const Entry& e, int32_t v) { return e.id < v; });
    // The end test must come first, since end cannot be dereferenced; it is reached when id is
    // above the last entry. The equality test rejects an id that falls between two entries.
    return it != end && it->id == id ? it : nullptr;
}

}  // namespace

// The result points to a string literal of the table, so it stays valid and must not be freed.
const char* CNetMsgDispatcher::MsgName(int32_t id) {
    const Entry* entry = Find(id);
    return entry != nullptr ? entry->name : nullptr;
}

// Works by range alone, without the table, so an id can have an owner and still be unknown to
// Find. Both bounds are inclusive: 10020 gives kAuthClient, 10021 gives 0.
int CNetMsgDispatcher::ServerKindOf(int32_t id) {
    if (id >= 10001 && id <= 10020) return kAuthClient;
    if (id >= 11001 && id <= 11130) return kLobbyClient;
    if (id >= 12001 && id <= 12060) return kSignUpClient;
    // The range starts at 13010, so 13009 gives 0 and counts as a common id.
    if (id >= 13010 && id <= 13200) return kGameClient;
    return 0;
}

LRESULT CNetMsgDispatcher::OnMsg(const NetMsgHeader& header, const void* body) {
    const int32_t id = header.msgId;
    LogFormat(LOG_INFO, "CLobbyDlg::OnMsg pid = %d", id);
    // The lookup precedes both sender checks, so an id outside the table is reported as unknown
    // whichever client sent it.
    const Entry* entry = Find(id);
    if (entry == nullptr) {
        LogFormat(LOG_ERROR, "CLobbyDlg::OnMsg recv unknow msg pid = %d", id);
        return 0;
    }
    // The check is tested for being set before it is called: calling an empty std::function
    // throws, and this line is outside the try block.
    if (m_sourceCheck && !m_sourceCheck(header)) {
        LogFormat(LOG_WARN, "CLobbyDlg::OnMsg drop pid = %d of a released client", id);
        return 0;
    }
    // Judges by the message's own id. For a common id this passes every client, which is why the
    // MSGRESULT case repeats the test with the request id.
    if (!FromItsServer(id, header.kind)) {
        LogFormat(LOG_ERROR, "CLobbyDlg::OnMsg drop pid = %d from client kind %d", id, header.kind);
        return 0;
    }
    // A negative bodyLen must not reach the cast: -1 would become a huge size_t. It is read as an
    // empty body, like a null pointer, and the entry still runs, since some messages need no body.
    const size_t length =
        header.bodyLen > 0 && body != nullptr ? static_cast<size_t>(header.bodyLen) : 0;
    // The handler runs inside the try block too, so its exceptions also end here; whatever it
    // changed before throwing stays changed.
    try {
        MsgStream s = MsgStream::ForReading(body, length);
        entry->run(m_handler, s, header);
    } catch (...) {
        LogFormat(LOG_ERROR, "CLobbyDlg::OnMsg %s catch", entry->name);
    }
    return 0;
}
