/*
 * Feeds hand-built messages to CNetMsgDispatcher::OnMsg and checks which handler call, if any,
 * comes out and what is logged. EveryIdOfTheTable supplies valid messages together with the call
 * expected for each, and three tests run over it with the bodies whole, lengthened or cut by a
 * byte. The other tests bring their own messages for bad counts, throwing handlers, unknown ids,
 * ids from the wrong server and released clients. RecordingHandler keeps the calls and TestLog
 * reads the log back, which is needed because OnMsg returns 0 after a caught exception just as it
 * does on success.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>

#include "net/NetMsgDispatcher.h"
#include "net/tests/NetSupport.h"
#include "protocol/MsgIds.h"
#include "testing/LogCapture.h"
#include "testing/TempDir.h"

namespace {

using NetTest::Bytes;
using NetTest::Call;
using NetTest::Concat;
using NetTest::Encode;
using NetTest::RecordingHandler;
using NetTest::Wire;

Bytes Int(int32_t v) { return Wire().i32(v).bytes(); }

// The log writer started into a folder of the test's own.
struct TestLog {
    // dir comes before capture because capture is built from dir.path(); members are destroyed in
    // reverse order, so the capture ends before its folder does.
    testdir::TempDir dir;
    LobbyTest::LogCapture capture{dir.path()};
    int Count(const std::string& part) { return capture.Count(part); }
};

// One received message.
struct Message {
    int32_t id;
    int kind;  // the client that received it
    int room;  // its room (game clients)
    Bytes body;
};

// The length is taken from the body, so a test that cuts or lengthens the body changes the
// announced length with it. The last value, 99, is the client number that the released-client test
// turns away.
NetMsgHeader HeaderOf(const Message& m) {
    return NetMsgHeader{m.id, static_cast<int32_t>(m.body.size()), 1, 2, 3, 4, m.room, m.kind, 99};
}

LRESULT Deliver(CNetMsgDispatcher& dispatcher, const Message& m) {
    return dispatcher.OnMsg(HeaderOf(m), m.body.data());
}

// Records with a few fields set; the rest stay zero.
UserIdInfo Self() { return {3, 1001}; }

// A message and the one handler call it must lead to: the handler's name, the room, a single value
// and the record in wire form. Parts that a call does not carry stay zero or empty.
struct TableCase {
    Message message;
    Call expected;
};

// Messages and expected calls are both encoded with the protocol's Write functions, so these cases
// check routing and reading rather than the layout itself. An integer handed over outside a record
// appears as the call's value: SSJOINMS with the body 42 expects the value 42 and no record.
// Several lists set an entry beyond index 0, so a reader that stops early or miscounts an entry's
// size yields a different record.
std::vector<TableCase> EveryIdOfTheTable() {
    std::vector<TableCase> cases;
    auto add = [&](Message m, Call c) { cases.push_back({std::move(m), std::move(c)}); };

    // The first field is the id of the request being answered. 11001 is a lobby request, so this
    // result has to come from the lobby client; the next one answers a game server's request and
    // comes from room 7.
    const ResultInfo result{11001, 0, 1, 2, 3, "登录成功"};
    add({MSGRESULT, kLobbyClient, 0, Encode(WriteResultInfo, result)},
        {"RESULT", 0, 0, Encode(WriteResultInfo, result)});
    const ResultInfo roomResult{MSGGSCLIENTENTER, 5, 0, 0, 0, "满"};
    add({MSGRESULT, kGameClient, 7, Encode(WriteResultInfo, roomResult)},
        {"RESULT", 7, 0, Encode(WriteResultInfo, roomResult)});
    // The body is empty and the handler gets nothing from it, so the cut-body test has to pass
    // this id over.
    add({MSGREQNETTYPE, kSignUpClient, 0, {}}, {"REQNETTYPE"});
    add({MSGSYSSYNC, kLobbyClient, 0, Int(1700000000)}, {"SYSSYNC", 0, 1700000000});
    const LootItemInfo loot{9, "掉落"};
    add({MSGSYSLOOTITEM, kLobbyClient, 0, Encode(WriteLootItemInfo, loot)},
        {"SYSLOOTITEM", 0, 0, Encode(WriteLootItemInfo, loot)});

    PlayerBaseInfo base{};
    base.account = "abc";
    base.nickname = "甲乙";
    base.gender = '1';
    base.headIndex = 4;
    base.flags = 8;
    const Bytes baseBody =
        Concat(Encode(WriteUserIdInfo, Self()), Encode(WritePlayerBaseInfo, base));
    add({MSGPLAYERBASEINFO, kLobbyClient, 0, baseBody}, {"PLAYERBASEINFO", 0, 0, baseBody});
    const PlayerValueInfo value{1, 2, 3, 4, 5, 6, 7};
    const Bytes valueBody =
        Concat(Encode(WriteUserIdInfo, Self()), Encode(WritePlayerValueInfo, value));
    // Received in room 7 but expected with room 0, as this call carries no room; PLAYERGAMEINFO
    // below does. TABLELIST is another game message without one.
    add({MSGPLAYERVALUE, kGameClient, 7, valueBody}, {"PLAYERVALUE", 0, 0, valueBody});
    PlayerGameInfo game{};
    game.score = -5;
    game.status = 3;
    game.tableIndex = 2;
    game.seatIndex = 1;
    const Bytes gameBody =
        Concat(Encode(WriteUserIdInfo, Self()), Encode(WritePlayerGameInfo, game));
    add({MSGPLAYERGAMEINFO, kGameClient, 7, gameBody}, {"PLAYERGAMEINFO", 7, 0, gameBody});

    auto items = std::make_unique<PlayerItemList>();
    items->areaId = 3;
    items->count = 2;
    items->items[0].itemId = 21;
    items->items[1].itemId = 22;
    items->items[1].value4 = 9;
    add({MSGPLAYERITEMINFO, kLobbyClient, 0, Encode(WritePlayerItemList, *items)},
        {"PLAYERITEMINFO", 0, 0, Encode(WritePlayerItemList, *items)});
    auto mails = std::make_unique<PlayerMailList>();
    mails->count = 1;
    mails->mails[0].mailId = 77;
    mails->mails[0].title = "标题";
    add({MSGPLAYERMAILINFO, kLobbyClient, 0, Encode(WritePlayerMailList, *mails)},
        {"PLAYERMAILINFO", 0, 0, Encode(WritePlayerMailList, *mails)});
    auto tasks = std::make_unique<PlayerTaskList>();
    tasks->count = 1;
    tasks->tasks[0].mask = 0x3;
    tasks->tasks[0].base[0] = 5;
    tasks->tasks[0].group1[1] = 6;
    add({MSGPLAYERTASKINFO, kLobbyClient, 0, Encode(WritePlayerTaskList, *tasks)},
        {"PLAYERTASKINFO", 0, 0, Encode(WritePlayerTaskList, *tasks)});
    auto online = std::make_unique<OnlineInfo>();
    online->total = 100;
    online->count = 2;
    online->entries[0] = {1, 60};
    online->entries[1] = {2, 40};
    add({MSGONLINE, kLobbyClient, 0, Encode(WriteOnlineInfo, *online)},
        {"ONLINE", 0, 0, Encode(WriteOnlineInfo, *online)});
    // Of the four integers just the second, 3600, reaches the handler. The first must be zero for
    // the message to be handed on at all, and the two nines must not show up in the call.
    add({MSGONLINETIME, kLobbyClient, 0, Wire().i32(0).i32(3600).i32(9).i32(9).bytes()},
        {"ONLINETIME", 0, 3600});
    auto chat = std::make_unique<ChatInfo>();
    chat->roomId = 7;
    chat->kind = 3;
    chat->sender = "某人";
    chat->text = "你好";
    add({MSGCHAT, kGameClient, 7, Encode(WriteChatInfo, *chat)},
        {"CHAT", 7, 0, Encode(WriteChatInfo, *chat)});
    // The same record, still with roomId 7 inside, but from the lobby client: the call has room 0,
    // so the room handed on is the header's and not the record's.
    add({MSGCHAT, kLobbyClient, 0, Encode(WriteChatInfo, *chat)},
        {"CHAT", 0, 0, Encode(WriteChatInfo, *chat)});
    const PropActInfo prop{{3, 1001, 21, 1, 0, 0, 5}};
    add({MSGREFRESHPLAYERITEM, kGameClient, 8, Encode(WritePropActInfo, prop)},
        {"REFRESHPLAYERITEM", 8, 0, Encode(WritePropActInfo, prop)});

    AuthLoginResult auth{};
    auth.userNumber = 1001;
    // Sets the first and last byte of the 16-byte token, so a token copied short is noticed.
    auth.token[0] = 0xAB;
    auth.token[15] = 0xCD;
    auth.text = "欢迎";
    add({MSGAUTHLOGINRE, kAuthClient, 0, Encode(WriteAuthLoginResult, auth)},
        {"AUTHLOGINRE", 0, 0, Encode(WriteAuthLoginResult, auth)});
    const BankTransferCfg bank{{1000, 50000, 10, 4, 2, 6}};
    add({MSGBANKTRANSFERCFG, kLobbyClient, 0, Encode(WriteBankTransferCfg, bank)},
        {"BANKTRANSFERCFG", 0, 0, Encode(WriteBankTransferCfg, bank)});
    const AllowanceCfg allowance{2000, 3};
    add({MSGLSSINGUPCFG, kLobbyClient, 0, Encode(WriteAllowanceCfg, allowance)},
        {"LSSINGUPCFG", 0, 0, Encode(WriteAllowanceCfg, allowance)});
    const DayFirstLoginInfo first{1, 5};
    add({MSGLSDAYFIRSTLOGIN, kLobbyClient, 0, Encode(WriteDayFirstLoginInfo, first)},
        {"LSDAYFIRSTLOGIN", 0, 0, Encode(WriteDayFirstLoginInfo, first)});

    auto matches = std::make_unique<MatchList>();
    matches->count = 2;
    matches->matches[0].itemId = 7;
    matches->matches[1].roomId = 3;
    matches->matches[1].value1 = 11;
    add({MSGSSMATCHSTATUS, kSignUpClient, 0, Encode(WriteMatchList, *matches)},
        {"SSMATCHSTATUS", 0, 0, Encode(WriteMatchList, *matches)});
    MatchIdList ids{};
    ids.count = 2;
    ids.ids[0] = 7;
    ids.ids[1] = 8;
    // SSMATCHLIST begins with a lone integer, handed on as the value 5; the match list and then
    // the id list make up the rest of the body.
    const Bytes listTail = Concat(Encode(WriteMatchList, *matches), Encode(WriteIdList, ids));
    add({MSGSSMATCHLIST, kSignUpClient, 0, Concat(Int(5), listTail)},
        {"SSMATCHLIST", 0, 5, listTail});
    auto numbers = std::make_unique<SignUpNumberList>();
    numbers->count = 1;
    numbers->entries[0] = {7, 3, 12};
    add({MSGSSSIGNUPNUMBER, kSignUpClient, 0, Encode(WriteSignUpNumberList, *numbers)},
        {"SSSIGNUPNUMBER", 0, 0, Encode(WriteSignUpNumberList, *numbers)});
    const MatchIOResult io{{7, 3, 1, 0, 0, 0}};
    add({MSGSSRESMATCHIO, kSignUpClient, 0, Encode(WriteIntSix, io)},
        {"SSRESMATCHIO", 0, 0, Encode(WriteIntSix, io)});
    add({MSGSSJOINMS, kSignUpClient, 0, Int(42)}, {"SSJOINMS", 0, 42});
    MatchAwardInfo award{};
    award.count = 1;
    award.awards[0] = "第一名";
    award.value2 = 9;
    add({MSGSSAWARD, kSignUpClient, 0, Concat(Int(8), Encode(WriteMatchAwardInfo, award))},
        {"SSAWARD", 0, 8, Encode(WriteMatchAwardInfo, award)});

    auto gameMsg = std::make_unique<GameMsgInfo>();
    gameMsg->length = 3;
    gameMsg->data[0] = 1;
    gameMsg->data[2] = 3;
    add({MSGGAMEMSG, kGameClient, 7, Encode(WriteGameMsgInfo, *gameMsg)},
        {"GAMEMSG", 7, 0, Encode(WriteGameMsgInfo, *gameMsg)});
    auto tables = std::make_unique<TableList>();
    tables->count = 2;
    tables->tables[0].tableIndex = 0;
    tables->tables[1].tableIndex = 1;
    tables->tables[1].name = "桌";
    add({MSGTABLELIST, kGameClient, 7, Encode(WriteTableList, *tables)},
        {"TABLELIST", 0, 0, Encode(WriteTableList, *tables)});
    auto players = std::make_unique<RoomPlayerList>();
    players->count = 2;
    players->players[0].nickname = "甲";
    players->players[1].kind = 1;
    players->players[1].alt.value[5] = 4;
    add({MSGPLAYERLIST, kGameClient, 7, Encode(WriteRoomPlayerList, *players)},
        {"PLAYERLIST", 7, 0, Encode(WriteRoomPlayerList, *players)});
    RoomPlayerInfo player{};
    player.areaId = 3;
    player.nickname = "乙";
    player.game.tableIndex = -1;
    player.game.seatIndex = -1;
    add({MSGPLAYERINFOROOM, kGameClient, 7, Concat(Int(6), Encode(WriteRoomPlayerInfo, player))},
        {"PLAYERINFOROOM", 7, 6, Encode(WriteRoomPlayerInfo, player)});
    SeatChangeInfo seat{};
    seat.roomId = 7;
    seat.toTable = 4;
    seat.password = "pw";
    add({MSGPLAYERCHANGESEAT, kGameClient, 7, Encode(WriteSeatChangeInfo, seat)},
        {"PLAYERCHANGESEAT", 7, 0, Encode(WriteSeatChangeInfo, seat)});
    const PlayerActInfo act{7, 2, 3, 1002, 5, 6, 0};
    add({MSGPLAYERACT, kGameClient, 7, Encode(WritePlayerActInfo, act)},
        {"PLAYERACT", 7, 0, Encode(WritePlayerActInfo, act)});
    const WatcherLeaveInfo leave{{1, 2, 3, 4, 5, 6, 7}};
    add({MSGWATCHERLEAVE, kGameClient, 7, Encode(WriteWatcherLeaveInfo, leave)},
        {"WATCHERLEAVE", 7, 0, Encode(WriteWatcherLeaveInfo, leave)});
    const MatchStartInfo start{7, 30};
    add({MSGGSMATCHSTART, kGameClient, 7, Encode(WriteMatchStartInfo, start)},
        {"GSMATCHSTART", 7, 0, Encode(WriteMatchStartInfo, start)});
    MatchStepInfo step{};
    step.value1 = 2;
    step.texts[4] = "决赛";
    add({MSGMATCHSTEP, kGameClient, 7, Encode(WriteMatchStepInfo, step)},
        {"MATCHSTEP", 7, 0, Encode(WriteMatchStepInfo, step)});
    MatchDataInfo data{};
    data.mask = 0x10;
    // Larger than 2^32, so reading it as a 32-bit number would change it.
    data.value3 = 1234567890123;
    data.message = "完";
    add({MSGMATCHDATA, kGameClient, 7, Concat(Int(4), Encode(WriteMatchDataInfo, data))},
        {"MATCHDATA", 7, 4, Encode(WriteMatchDataInfo, data)});
    const TableStatusInfo status{7, 2, 1};
    add({MSGTABLESTATUS, kGameClient, 7, Encode(WriteTableStatusInfo, status)},
        {"TABLESTATUS", 7, 0, Encode(WriteTableStatusInfo, status)});
    const TableMultipleInfo multiple{{7, 2, 4, 8}};
    add({MSGTABLEMULTIPLE, kGameClient, 7, Encode(WriteIntQuad, multiple)},
        {"TABLEMULTIPLE", 7, 0, Encode(WriteIntQuad, multiple)});
    auto gameResult = std::make_unique<GameResultInfo>();
    gameResult->count = 2;
    gameResult->values[1] = -3;
    gameResult->length = 2;
    gameResult->data[1] = 0xFF;
    add({MSGGAMERESULT, kGameClient, 7, Encode(WriteGameResultInfo, *gameResult)},
        {"GAMERESULT", 7, 0, Encode(WriteGameResultInfo, *gameResult)});
    NotifyClientInfo notify{};
    notify.roomId = 7;
    notify.code = 10;
    add({MSGGSNOTIFYCLIENT, kGameClient, 7, Encode(WriteNotifyClientInfo, notify)},
        {"GSNOTIFYCLIENT", 7, 0, Encode(WriteNotifyClientInfo, notify)});
    return cases;
}

// A new handler and dispatcher for each case keep one case's call out of the next one's count. The
// table has 40 cases for 38 ids, because MSGRESULT and MSGCHAT each come from two kinds of client;
// that is why messages and ids are counted apart.
TEST(NetMsgDispatcher, EveryIdReachesItsHandlerWithItsRecord) {
    TestLog log;
    int messages = 0;
    std::set<int32_t> ids;
    for (const TableCase& c : EveryIdOfTheTable()) {
        SCOPED_TRACE(c.expected.name);
        RecordingHandler handler;
        CNetMsgDispatcher dispatcher(handler);
        EXPECT_EQ(Deliver(dispatcher, c.message), 0);
        ++messages;
        ASSERT_EQ(handler.calls.size(), 1u);
        EXPECT_EQ(handler.calls[0], c.expected);
        ids.insert(c.message.id);
    }
    EXPECT_EQ(ids.size(), 38u) << "every id of the table once";
    ASSERT_GT(log.Count("CLobbyDlg::OnMsg pid = 13200"), 0);
    EXPECT_EQ(log.Count("CLobbyDlg::OnMsg pid = "), messages);
    // A caught exception would not show in the return value, so the log is what proves that none
    // occurred.
    EXPECT_EQ(log.Count("catch"), 0);
}

// A body may be longer than its record. The five extra bytes are included in the header's length,
// and the call must still equal the one for the exact body; most of them are non-zero, so taking
// them into a record would show.
TEST(NetMsgDispatcher, BytesBehindTheRecordAreIgnored) {
    for (const TableCase& c : EveryIdOfTheTable()) {
        SCOPED_TRACE(c.expected.name);
        RecordingHandler handler;
        CNetMsgDispatcher dispatcher(handler);
        Message longer = c.message;
        longer.body.insert(longer.body.end(), {0xFF, 0xFF, 0xFF, 0x7F, 0});
        Deliver(dispatcher, longer);
        ASSERT_EQ(handler.calls.size(), 1u);
        EXPECT_EQ(handler.calls[0], c.expected);
    }
}

// One dispatcher takes 39 cut messages in a row. Each must fail while its body is being read,
// before the handler is called, and leave a catch line with its own MsgName; a failure must not
// keep the next message from being read.
TEST(NetMsgDispatcher, EachIdCatchesItsOwnMalformedBodyUnderItsName) {
    TestLog log;
    RecordingHandler handler;
    CNetMsgDispatcher dispatcher(handler);
    int delivered = 0;
    for (const TableCase& c : EveryIdOfTheTable()) {
        if (c.message.id == MSGREQNETTYPE || c.message.body.empty()) continue;  // reads nothing
        // The body cut one byte short of its record.
        Message cut = c.message;
        // One byte is enough: the last field can no longer be read in full, whatever its type,
        // while the fields before it are still valid.
        cut.body.pop_back();
        Deliver(dispatcher, cut);
        ++delivered;
    }
    EXPECT_TRUE(handler.calls.empty());
    for (const TableCase& c : EveryIdOfTheTable()) {
        if (c.message.id == MSGREQNETTYPE) continue;
        const std::string line =
            std::string("CLobbyDlg::OnMsg ") + CNetMsgDispatcher::MsgName(c.message.id) + " catch";
        ASSERT_GT(log.Count(line), 0) << line;
    }
    EXPECT_EQ(log.Count(" catch"), delivered);
    EXPECT_EQ(log.Count("CLobbyDlg::OnMsg pid = "), delivered);
}

// Neither bad message reaches the handler or stops the dispatcher: of three delivered, one call is
// recorded, that of the valid last one.
TEST(NetMsgDispatcher, MalformedMessagesAreDroppedAndTheNextIsHandled) {
    TestLog log;
    RecordingHandler handler;
    CNetMsgDispatcher dispatcher(handler);

    // MSGRESULT whose text ends early: announced 10 bytes, 3 there.
    const Bytes cutText = Wire().i32(11001).i32(0).i32(0).i32(0).i32(0).u8(10).raw("abc").bytes();
    Deliver(dispatcher, {MSGRESULT, kLobbyClient, 0, cutText});
    // A count out of range (21 players), then a good message.
    Deliver(dispatcher,
            {MSGPLAYERLIST, kGameClient, 7, Wire().i32(0).i32(0).i32(0).i32(21).bytes()});
    Deliver(dispatcher, {MSGSSJOINMS, kSignUpClient, 0, Int(42)});

    ASSERT_EQ(handler.calls.size(), 1u);
    EXPECT_EQ(handler.calls[0], (Call{"SSJOINMS", 0, 42}));
    // This line belongs to the last message delivered. The exact counts below are compared once it
    // is known to be in the log.
    ASSERT_GT(log.Count("CLobbyDlg::OnMsg pid = 12050"), 0);
    EXPECT_EQ(log.Count("CLobbyDlg::OnMsg MSGRESULT catch"), 1);
    EXPECT_EQ(log.Count("CLobbyDlg::OnMsg MSGPLAYERLIST catch"), 1);
    EXPECT_EQ(log.Count("CLobbyDlg::OnMsg pid = "), 3);
}

// The call is recorded before onCall throws, hence one call beside the catch line. The exception
// does not leave OnMsg, which still returns 0.
TEST(NetMsgDispatcher, AnExceptionInAHandlerIsCaughtUnderTheMessageName) {
    TestLog log;
    RecordingHandler handler;
    handler.onCall = [] { throw std::runtime_error("handler"); };
    CNetMsgDispatcher dispatcher(handler);
    EXPECT_EQ(Deliver(dispatcher, {MSGSYSSYNC, kLobbyClient, 0, Int(5)}), 0);
    EXPECT_EQ(handler.calls.size(), 1u);
    EXPECT_GT(log.Count("CLobbyDlg::OnMsg MSGSYSSYNC catch"), 0);
}

TEST(NetMsgDispatcher, IdsOutsideTheTableAreLoggedAsUnknown) {
    TestLog log;
    RecordingHandler handler;
    CNetMsgDispatcher dispatcher(handler);
    // 4, 10001 and 13010 are ids that the client itself sends, so they have no handler in this
    // direction; 0 and -1 show that zero and negative ids take the same path.
    const int32_t unknown[] = {1, 4, 11, 12000, 13010, 10001, 0, -1};
    for (int32_t id : unknown) Deliver(dispatcher, {id, kLobbyClient, 0, Int(0)});
    EXPECT_TRUE(handler.calls.empty());
    for (int32_t id : unknown) {
        EXPECT_EQ(CNetMsgDispatcher::MsgName(id), nullptr) << id;
        // More than zero and not exactly one, because the text for 1 is also the start of the one
        // for 11.
        EXPECT_GT(log.Count("CLobbyDlg::OnMsg recv unknow msg pid = " + std::to_string(id)), 0)
            << id;
    }
    // The general line is written for unknown ids too. The unknown-message line has other words
    // before pid, so it does not add to this count.
    EXPECT_EQ(log.Count("CLobbyDlg::OnMsg pid = "), static_cast<int>(std::size(unknown)));
}

// Another first value drops the message without a call. Both 1 and -1 are tried, so the condition
// is equality with zero and not the sign; with 0 the second value, 61, is handed on.
TEST(NetMsgDispatcher, OnlineTimeIsHandedOnOnlyWhenItsFirstValueIsZero) {
    RecordingHandler handler;
    CNetMsgDispatcher dispatcher(handler);
    Deliver(dispatcher,
            {MSGONLINETIME, kLobbyClient, 0, Wire().i32(1).i32(60).i32(0).i32(0).bytes()});
    Deliver(dispatcher,
            {MSGONLINETIME, kLobbyClient, 0, Wire().i32(-1).i32(60).i32(0).i32(0).bytes()});
    EXPECT_TRUE(handler.calls.empty());
    Deliver(dispatcher,
            {MSGONLINETIME, kLobbyClient, 0, Wire().i32(0).i32(61).i32(0).i32(0).bytes()});
    ASSERT_EQ(handler.calls.size(), 1u);
    EXPECT_EQ(handler.calls[0].value, 61);
}

// An id is handled when it comes from a kind of client that may deliver it, and dropped otherwise.
// MSGRESULT is shared by the servers, so its owner follows from the request id in its first field:
// a result for 11001 passes from the lobby and is dropped from a game server, while one for
// MSGREQPLAYERINFO passes from sign-up and game alike.
TEST(NetMsgDispatcher, MessagesComeOnlyFromTheServerThatOwnsTheirId) {
    TestLog log;
    const Bytes result11001 = Encode(WriteResultInfo, ResultInfo{11001, 0, 0, 0, 0, "ok"});
    const Bytes result10001 = Encode(WriteResultInfo, ResultInfo{10001, 0, 0, 0, 0, ""});
    const Bytes result20 = Encode(WriteResultInfo, ResultInfo{MSGREQPLAYERINFO, 0, 0, 0, 0, ""});
    const Bytes auth = Encode(WriteAuthLoginResult, AuthLoginResult{});
    struct Case {
        int32_t id;
        int kind;
        Bytes body;
        bool handled;
    } cases[] = {
        {MSGAUTHLOGINRE, kAuthClient, auth, true},
        {MSGAUTHLOGINRE, kLobbyClient, auth, false},
        {MSGAUTHLOGINRE, kGameClient, auth, false},
        {MSGLSSINGUPCFG, kLobbyClient, Wire().i32(1).i32(2).bytes(), true},
        {MSGLSSINGUPCFG, kSignUpClient, Wire().i32(1).i32(2).bytes(), false},
        {MSGSSJOINMS, kSignUpClient, Int(1), true},
        {MSGSSJOINMS, kLobbyClient, Int(1), false},
        {MSGTABLESTATUS, kGameClient, Wire().i32(1).i32(2).i32(3).bytes(), true},
        {MSGTABLESTATUS, kAuthClient, Wire().i32(1).i32(2).i32(3).bytes(), false},
        // Common ids from any server.
        {MSGSYSSYNC, kAuthClient, Int(1), true},
        {MSGSYSSYNC, kGameClient, Int(1), true},
        {MSGREQNETTYPE, kLobbyClient, {}, true},
        // MSGRESULT by the request it answers.
        {MSGRESULT, kLobbyClient, result11001, true},
        {MSGRESULT, kGameClient, result11001, false},
        {MSGRESULT, kAuthClient, result10001, true},
        {MSGRESULT, kSignUpClient, result10001, false},
        {MSGRESULT, kSignUpClient, result20, true},
        {MSGRESULT, kGameClient, result20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " from kind " + std::to_string(c.kind));
        RecordingHandler handler;
        CNetMsgDispatcher dispatcher(handler);
        Deliver(dispatcher, {c.id, c.kind, 0, c.body});
        EXPECT_EQ(handler.calls.size(), c.handled ? 1u : 0u);
    }
    // Kinds are logged as numbers: 3 is the game client, 2 the lobby client. 10002 is
    // MSGAUTHLOGINRE.
    EXPECT_GT(log.Count("CLobbyDlg::OnMsg drop MSGRESULT for 11001 from client kind 3"), 0);
    EXPECT_GT(log.Count("CLobbyDlg::OnMsg drop pid = 10002 from client kind 2"), 0);
    const int messages = static_cast<int>(std::size(cases));
    // Dropped messages are part of this total, so the general line is written whichever server a
    // message came from.
    EXPECT_EQ(log.Count("CLobbyDlg::OnMsg pid = "), messages);
}

// The source check is given the header, and a message for which it returns false is dropped with a
// log line of its own. The check here turns away client 99, the number that HeaderOf fills in.
TEST(NetMsgDispatcher, MessagesOfAReleasedClientAreDropped) {
    TestLog log;
    RecordingHandler handler;
    CNetMsgDispatcher dispatcher(handler);
    dispatcher.SetSourceCheck([](const NetMsgHeader& h) { return h.client != 99; });
    Deliver(dispatcher, {MSGSSJOINMS, kSignUpClient, 0, Int(1)});  // client 99
    EXPECT_TRUE(handler.calls.empty());
    // Deliver would put 99 in again, so the header is changed by hand and OnMsg is called
    // directly. The body passed with it must have the four bytes that the header announces.
    NetMsgHeader header = HeaderOf({MSGSSJOINMS, kSignUpClient, 0, Int(2)});
    header.client = 100;
    const Bytes body = Int(2);
    dispatcher.OnMsg(header, body.data());
    ASSERT_EQ(handler.calls.size(), 1u);
    EXPECT_EQ(handler.calls[0].value, 2);
    EXPECT_GT(log.Count("CLobbyDlg::OnMsg drop pid = 12050 of a released client"), 0);
}

}  // namespace
