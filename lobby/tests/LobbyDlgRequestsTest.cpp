/*
 * Runs the main window against local TCP peers that play the authentication, lobby, sign-up and
 * three game servers, and checks what each request puts on the wire. The fixture starts the peers,
 * writes their ports into the configuration the window reads, and fills in the session as a login
 * would. A test then counts a peer's messages, makes a request and compares the next message byte
 * for byte with one encoded from the expected fields. Where nothing may be sent, a later request
 * on the same connection serves as a marker. Boxes go to a recorder.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "lobby/tests/LobbyFixture.h"
#include "net/LobbyNet.h"
#include "net/MacAdress.h"
#include "net/Pool.h"
#include "net/tests/NetSupport.h"
#include "protocol/MsgIds.h"
#include "testing/TcpPeer.h"

namespace {

using LobbyTest::MsgBoxRecorder;
using LobbyTest::TestLobbyDlg;
using NetTest::Bytes;
using NetTest::Encode;
using NetTest::MessagesOf;
using NetTest::PumpUntil;
using NetTest::ReceivedFrame;

// Written into config.ini by SetUp and expected in the requests, so the authentication test can
// check that the window took its area from there.
constexpr int kAreaId = 3;
constexpr int kUser = 1001;
constexpr const char kDigest[] = "0123456789ABCDEF0123456789ABCDEF";
// The position matters: room 7 is served by games[0], 8 by games[1] and 9 by games[2]. Connect
// sets up this pairing, while NothingMoreCame and the case tables rely on it.
constexpr int kRooms[] = {7, 8, 9};
constexpr int kMatchRoom = 20;

// Sixteen different bytes, 0xA0 to 0xAF, so that a token copied short, shifted or in the wrong
// order changes the encoded body.
std::array<uint8_t, 16> Token() {
    std::array<uint8_t, 16> token{};
    for (int i = 0; i < 16; ++i) token[static_cast<size_t>(i)] = static_cast<uint8_t>(0xA0 + i);
    return token;
}

class LobbyDlgRequests : public LobbyTest::LobbyDlgTest {
  protected:
    // The peers have to listen first, because their port numbers are known only then and go into
    // svr.ini. Both files must be in place before a test calls OnInitDialog, which already starts
    // the connection to the authentication server.
    void SetUp() override {
        LobbyDlgTest::SetUp();
        for (Testing::CTcpPeer* peer : {&auth, &lobby, &signUp, &games[0], &games[1], &games[2]}) {
            ASSERT_TRUE(peer->Listen());
        }
        home.Write("config.ini", "[config]\r\nport=0\r\nclientcnt=0\r\nconnectcnt=20\r\nareaid=" +
                                     std::to_string(kAreaId) + "\r\n");
        WriteSvr("127.0.0.1:" + std::to_string(auth.Port()));
    }
    // Only the authentication address is a parameter: the test of failing logins writes the file
    // again with a port where nobody listens and leaves the other servers as they are.
    void WriteSvr(const std::string& authAddress) {
        const std::string lobbyAddress = "127.0.0.1:" + std::to_string(lobby.Port());
        const std::string signUpAddress = "127.0.0.1:" + std::to_string(signUp.Port());
        home.Write("svr.ini", "[authsvr]\r\nadress=" + authAddress +
                                  "\r\n[lobbysvr]\r\nlobbynum=1\r\nadress0=" + lobbyAddress +
                                  "\r\n[signupsvr]\r\nadress=" + signUpAddress + "\r\n");
    }
    // The session as a login leaves it.
    static void LogIn(CLobbyDlg& dlg) {
        // Fills in what the request bodies are built from: area, number, account, digest and
        // token. No message is exchanged for it, so the peers' counts stay untouched.
        SelfPlayerInfo& self = dlg.Self();
        self.areaId = kAreaId;
        self.userNumber = kUser;
        self.account = "tester";
        self.digest = kDigest;
        self.token = Token();
    }
    // The window started, logged in, with its lobby, sign-up and three game links up.
    void Connect(TestLobbyDlg& dlg, bool withSignUp = true) {
        ASSERT_TRUE(dlg.OnInitDialog());
        dlg.SetMsgBoxTarget(&boxes);
        LogIn(dlg);
        CPool& registry = *dlg.Net()->Registry();
        dlg.ConnectLobbySvr();
        if (withSignUp) dlg.ConnectSignUpSvr();
        for (size_t i = 0; i < std::size(kRooms); ++i) {
            RoomInfo room;
            room.roomid = kRooms[i];
            room.roomtype = 2;
            room.roomsvrip = "127.0.0.1";
            room.roomsvrport = games[i].Port();
            ASSERT_TRUE(dlg.AddRoomInfo(kRooms[i], room));
            dlg.ConnectGameSvr(kRooms[i]);
        }
        // Connecting happens in the background, so the loop pumps events until the registry holds
        // every link in connected state. Without the sign-up link the test for it is left out; the
        // three game links are always required.
        ASSERT_TRUE(PumpUntil([&] {
            auto l = registry.GetLobbyClient();
            auto s = registry.GetSignUpClient();
            std::vector<std::shared_ptr<CGameClient>> g;
            registry.GetGameClients(g);
            size_t up = 0;
            for (auto& c : g) up += c->IsConnected() ? 1 : 0;
            return l && l->IsConnected() && (!withSignUp || (s && s->IsConnected())) && up == 3;
        }));
        // A game link that comes up logs in to its server first.
        for (Testing::CTcpPeer& game : games) {
            // Besides checking the login, this waits for it. Were it still under way when a test
            // counts the messages, it would be taken for the answer to the test's first request.
            const std::optional<ReceivedFrame> login = Next(game, 0);
            ASSERT_TRUE(login);
            EXPECT_EQ(login->type, MSGGSCLIENTENTER);
        }
    }
    // The next message the peer's first connection receives after `before` of them.
    static std::optional<ReceivedFrame> Next(Testing::CTcpPeer& peer, size_t before) {
        // Nothing is taken out of the peer's list; the position alone selects the message. With
        // three received so far, before is 3 and the fourth is returned. When none arrives in time
        // the result is empty, which the callers assert on.
        if (!PumpUntil([&] { return MessagesOf(peer, 0).size() > before; })) return std::nullopt;
        return MessagesOf(peer, 0)[before];
    }
    // What the window left for later is done, then a request behind all it sent the peer (the
    // lobby server or the game server of room 7, 8 or 9): once that has come, so has everything
    // before it. True when it is the peer's next after before.
    bool NothingMoreCame(TestLobbyDlg& dlg, Testing::CTcpPeer& peer, size_t before) {
        // TCP keeps the order within one connection, so a message sent by mistake would arrive
        // ahead of the marker and be found in its place. Work still queued in the window is done
        // first, as it could send something later. The marker itself adds one message to the peer,
        // so a caller must count again before its next request.
        if (!dlg.HandlePosted()) return false;
        const bool toLobby = &peer == &lobby;
        if (toLobby) {
            dlg.RequestGiftBag();
        } else {
            // The peer's index in the array gives its room: games[1] has index 1 and becomes room
            // 8. This holds only for elements of games, so the authentication and sign-up peers
            // must not be passed in.
            dlg.RequestGetDate(7 + static_cast<int>(&peer - games), 13050);
        }
        const std::optional<ReceivedFrame> next = Next(peer, before);
        return next && next->type == (toLobby ? MSGLSGIFTBAG : MSGGSGETDATA);
    }

    // The peers and the recorder belong to the fixture, while each test creates its window
    // locally. The window is therefore gone before the servers and the recorder it uses.
    Testing::CTcpPeer auth, lobby, signUp;
    Testing::CTcpPeer games[3];
    MsgBoxRecorder boxes;
};

TEST_F(LobbyDlgRequests, EveryRequestSendsItsBodyOnItsServersLink) {
    TestLobbyDlg dlg;
    ASSERT_NO_FATAL_FAILURE(Connect(dlg));
    // As without a bag window: the item checks are the next test's.
    dlg.SetBagCountSource({});
    // Supplies the user's own state in a room, which two cases depend on: "ready" in room 7 must
    // carry the status 5 found here, and the negative-score card in room 8 goes out only because
    // the score is -3.
    dlg.SetRoomSelfSource([](int roomId) -> std::optional<PlayerGameInfo> {
        PlayerGameInfo own{};
        own.status = roomId == 7 ? 5 : 1;
        own.score = -3;
        return own;
    });
    // Kept in a variable for the whole test, since the expected requests below hold only pointers
    // to its characters.
    const std::string mac = GetMacAdress();
    uint8_t token[16];
    std::memcpy(token, Token().data(), 16);

    // The expected requests are written out field by field, not taken from the window, so a wrong
    // field in the window cannot hide in the comparison.
    LoginReq lsLogin{"tester", kAreaId, kUser, kDigest, mac.c_str(), {}};
    std::memcpy(lsLogin.token, token, 16);
    SignUpLoginReq ssLogin{kAreaId, kUser, kDigest, {}};
    std::memcpy(ssLogin.token, token, 16);
    // The window is given one head number, 6, and the message carries it twice.
    ModifyInfoReq modify{kAreaId, kUser, kDigest, "牌友", '0', 6, 6};
    LockMachineReq bind{kAreaId, kUser, 1, kDigest, {}, mac.c_str()};
    std::memcpy(bind.token, token, 16);
    // The release differs from the binding in two fields only: the switch is 0 and the machine
    // address is left empty.
    LockMachineReq release = bind;
    release.lock = 0;
    release.mac = "";
    CdKeyReq card{kAreaId, kUser, "12345678", "", "CARDDIGEST"};
    // Only a few fields are set, each to a different value, so that a swap between them shows in
    // the encoded bytes.
    RoomSetInfo prefs{};
    prefs.value1 = 4;
    prefs.flag2 = 1;
    prefs.value5 = 300;
    // The numbers 11 to 15 are passed to RequestChatMsg after the text, but stand on both sides of
    // the account name in the message. Distinct values prove that each lands in its own field.
    ChatInfo chat{7, 1, 11, 12, "tester", 13, 14, 15, "大家好"};
    // The zero in the middle and the 0xFF are deliberate test values: the block is binary and goes
    // by its length, so it must neither stop at a zero byte nor change a high one.
    GameMsgInfo game{};
    game.roomId = 9;
    game.length = 3;
    game.data[0] = 1;
    game.data[1] = 0;
    game.data[2] = 0xFF;

    // One row names the call, the peer whose connection must carry it, the message id and the
    // complete body. A new request of the window is covered by adding a row.
    struct Case {
        const char* name;
        std::function<void()> request;
        Testing::CTcpPeer* peer;
        int id;
        Bytes body;
    };
    // The bodies are encoded while this table is built, but the calls run later, one by one. Some
    // pairs differ in the link alone: an item used in the lobby and in room 7 has the same id and
    // body, and only the peer tells them apart.
    const Case cases[] = {
        {"lobby login", [&] { dlg.RequestLobbyLogin(); }, &lobby, MSGLSLOGIN,
         Encode(WriteLoginReq, lsLogin)},
        {"sign-up login", [&] { dlg.RequestSignUpLogin(); }, &signUp, MSGSSLOGIN,
         Encode(WriteSignUpLoginReq, ssLogin)},
        {"player data", [&] { dlg.RequestPlayerData(0x1043B, 1); }, &lobby, MSGREQPLAYERINFO,
         Encode(WritePlayerInfoReq,
                PlayerInfoReq{kAreaId, kUser, "tester", kDigest, 0x1043B, 0, 1})},
        {"match player data", [&] { dlg.RequestMatchPlayerData(55); }, &signUp, MSGREQPLAYERINFO,
         Encode(WritePlayerInfoReq,
                PlayerInfoReq{kAreaId, kUser, "tester", kDigest, 0x100000, 55, 0})},
        {"modify info", [&] { dlg.RequestModifyInfo(6, '0', "牌友"); }, &lobby, MSGLSMODIFYINFO,
         Encode(WriteModifyInfoReq, modify)},
        {"bind machine", [&] { dlg.RequestLockMachine(true); }, &lobby, MSGLSLOCKMACHINE,
         Encode(WriteLockMachineReq, bind)},
        {"release machine: no MAC", [&] { dlg.RequestLockMachine(false); }, &lobby,
         MSGLSLOCKMACHINE, Encode(WriteLockMachineReq, release)},
        {"modify password", [&] { dlg.RequestModifyPassword(1, "OLD", "NEW"); }, &lobby,
         MSGMODIFYPASSWORD,
         Encode(WriteModifyPasswordReq, ModifyPasswordReq{kAreaId, kUser, 1, "OLD", "NEW"})},
        {"deposit", [&] { dlg.RequestBankInOut(0, 500, "SAFE"); }, &lobby, MSGBANKINOUT,
         Encode(WriteBankInOutReq, BankInOutReq{kAreaId, kUser, "SAFE", 0, 500})},
        {"take out in a room", [&] { dlg.RequestBankOut(8, 700, "SAFE"); }, &games[1], MSGBANKINOUT,
         Encode(WriteBankInOutReq, BankInOutReq{kAreaId, kUser, "SAFE", 1, 700})},
        {"transfer", [&] { dlg.RequestBankTransfer(10002, 300, "SAFE"); }, &lobby, MSGBANKTRANSFER,
         Encode(WriteBankTransferReq,
                BankTransferReq{kAreaId, kUser, kAreaId, 10002, 300, "SAFE"})},
        {"allowance", [&] { dlg.RequestGetLow(); }, &lobby, MSGLSSINGUP,
         Encode(WriteUserIdInfo, UserIdInfo{kAreaId, kUser})},
        {"gift bag", [&] { dlg.RequestGiftBag(); }, &lobby, MSGLSGIFTBAG,
         Encode(WriteUserIdInfo, UserIdInfo{kAreaId, kUser})},
        {"card", [&] { dlg.RequestCDKey("12345678", "CARDDIGEST"); }, &lobby, MSGLSCDKEY,
         Encode(WriteCdKeyReq, card)},
        {"lucky wheel without a bag window", [&] { dlg.RequestBigWheel(); }, &lobby, MSGLSBIGWHEEL,
         Bytes{}},
        {"mark mail", [&] { dlg.RequestMarkMail(77, 3); }, &lobby, MSGMARKMAIL,
         Encode(WriteMarkMailReq, MarkMailReq{3, kAreaId, kUser, 77})},
        {"item in the lobby", [&] { dlg.RequestLobbyUseProp(5, kAreaId, 1002); }, &lobby,
         MSGPLAYERITEMACT, Encode(WriteItemActReq, ItemActReq{kAreaId, kUser, 5, kAreaId, 1002})},
        {"item in a room", [&] { dlg.RequestRoomUseProp(7, 5, kAreaId, 1002); }, &games[0],
         MSGPLAYERITEMACT, Encode(WriteItemActReq, ItemActReq{kAreaId, kUser, 5, kAreaId, 1002})},
        {"buy", [&] { dlg.RequestBuyGoods(9, 2, "SAFE", 4, 5); }, &lobby, MSGBUYITEM,
         Encode(WriteBuyItemReq, BuyItemReq{9, 2, kAreaId, kUser, "SAFE", 4, 5})},
        {"get data", [&] { dlg.RequestGetDate(7, 13050); }, &games[0], MSGGSGETDATA,
         Encode(WriteGetDataReq, GetDataReq{7, 13050})},
        {"room set of one room", [&] { dlg.RequestRoomSet(8, prefs); }, &games[1], MSGGSROOMSET,
         Encode(WriteRoomSetReq, RoomSetReq{kAreaId, kUser, prefs})},
        {"accept invite", [&] { dlg.RequestAcceptInvite(9, 4); }, &games[2], MSGGSACCEPTINVITE,
         Encode(WriteAcceptInviteReq, AcceptInviteReq{9, 4, kAreaId, kUser})},
        {"ready with the own status", [&] { dlg.RequestPlayerState(7); }, &games[0],
         MSGGSPLAYERSTATE, Encode(WritePlayerStateReq, PlayerStateReq{7, kAreaId, kUser, 5, 3})},
        {"chat", [&] { dlg.RequestChatMsg(7, 1, "tester", "大家好", 11, 12, 13, 14, 15); },
         &games[0], MSGGSCHAT, Encode(WriteChatInfo, chat)},
        {"game message", [&] { dlg.RequestGameMsg(9, 3, game.data); }, &games[2], MSGGAMEMSG,
         Encode(WriteGameMsgInfo, game)},
        {"negative-score card at -3", [&] { dlg.RequestRoomUseProp(8, 23, kAreaId, kUser); },
         &games[1], MSGPLAYERITEMACT,
         Encode(WriteItemActReq, ItemActReq{kAreaId, kUser, 23, kAreaId, kUser})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted afresh for each case, because the peers are shared between cases and their lists
        // keep growing.
        const size_t before = MessagesOf(*c.peer, 0).size();
        c.request();
        const std::optional<ReceivedFrame> got = Next(*c.peer, before);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->type, c.id);
        // Compares all the bytes, so a field that is missing, too long or out of order fails here
        // even when the id is right.
        EXPECT_EQ(got->body, c.body);
        for (int p : got->params) EXPECT_EQ(p, 0);
    }
    // A request may also be refused with a box. None of these should be, as every condition the
    // window checks is met by the sources set above.
    EXPECT_TRUE(boxes.boxes.empty());
    dlg.OnDestroy();
}

TEST_F(LobbyDlgRequests, ItemsSpeakersAndTicketsMissingFromTheBagSendNothingAndOfferToBuy) {
    TestLobbyDlg dlg;
    ASSERT_NO_FATAL_FAILURE(Connect(dlg));
    // Item 21 is listed with a count of 0 and item 6 not at all; both must count as missing. Item
    // 23 is there, so a refusal of that card can only come from the score and not from the bag.
    std::map<int, int> bag{{21, 0}, {22, 2}, {5, 1}, {23, 1}};
    dlg.SetBagCountSource([&](int item) -> std::optional<int> {
        auto it = bag.find(item);
        return it == bag.end() ? 0 : it->second;
    });
    // Still empty while the table runs, as for a room that has no record of the user. The source
    // below reads this variable by reference, so the loop at the end changes the answer simply by
    // assigning to it.
    std::optional<PlayerGameInfo> own;
    dlg.SetRoomSelfSource([&](int) { return own; });
    // Rows that expect a message stop after sent; the remaining fields are then zero and are not
    // looked at.
    struct Case {
        const char* name;
        std::function<void()> request;
        Testing::CTcpPeer* peer;
        bool sent;
        MsgBoxCode code;
        MsgBoxButtons buttons;
        int param;
        const char* text;
    };
    constexpr MsgBoxCode kBuy = MsgBoxCode::Buy;
    constexpr MsgBoxButtons kBuyCancel = MsgBoxButtons::BuyCancel;
    // In a purchase box the param is the item to buy, such as 21 for the big speaker. The ticket
    // and the score card give 0. A text of nullptr means that only the ending is compared, since
    // the beginning depends on the item.
    const Case cases[] = {
        {"big speaker without item 21", [&] { dlg.RequestChatMsg(7, 3, "t", "hi"); }, &games[0],
         false, kBuy, kBuyCancel, 21, "您的大喇叭不足，快去购买吧"},
        {"small speaker with item 22", [&] { dlg.RequestChatMsg(7, 4, "t", "hi"); }, &games[0],
         true},
        {"ordinary chat needs nothing", [&] { dlg.RequestChatMsg(7, 1, "t", "hi"); }, &games[0],
         true},
        {"lucky wheel without a ticket", [&] { dlg.RequestBigWheel(); }, &lobby, false,
         MsgBoxCode::Notice, kBuyCancel, 0, "很抱歉，您的幸运券不足"},
        {"an item not in the bag", [&] { dlg.RequestLobbyUseProp(6, kAreaId, 1); }, &lobby, false,
         kBuy, kBuyCancel, 6, nullptr},
        {"an item in the bag", [&] { dlg.RequestLobbyUseProp(5, kAreaId, 1); }, &lobby, true},
        {"card 23 outside the room's store", [&] { dlg.RequestRoomUseProp(7, 23, kAreaId, 1); },
         &games[0], false, kBuy, kBuyCancel, 0, "您的游戏积分不为负，无需使用负分清零卡"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = MessagesOf(*c.peer, 0).size();
        boxes.boxes.clear();
        c.request();
        if (c.sent) {
            EXPECT_TRUE(Next(*c.peer, before));
            EXPECT_TRUE(boxes.boxes.empty());
            continue;
        }
        // The refusal is shown within the call itself, so the box can be checked without waiting.
        // That nothing was sent takes longer to prove and comes last.
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].code, c.code);
        EXPECT_EQ(boxes.boxes[0].face, 0);
        EXPECT_EQ(boxes.boxes[0].buttons, c.buttons);
        EXPECT_EQ(boxes.boxes[0].param, c.param);
        if (c.text)
            EXPECT_EQ(boxes.boxes[0].text, c.text);
        else
            EXPECT_TRUE(boxes.boxes[0].text.ends_with("不足，快去购买吧"));
        EXPECT_TRUE(NothingMoreCame(dlg, *c.peer, before));
    }

    // The negative-score card only for a negative score in that room.
    for (int score : {0, -1}) {
        SCOPED_TRACE(score);
        // 0 is the boundary: it is not negative, so the card is refused, while -1 is enough for it
        // to go out.
        own = PlayerGameInfo{};
        own->score = score;
        boxes.boxes.clear();
        const size_t before = MessagesOf(games[1], 0).size();
        dlg.RequestRoomUseProp(8, 23, kAreaId, kUser);
        if (score < 0) {
            ASSERT_TRUE(Next(games[1], before));
            EXPECT_TRUE(boxes.boxes.empty());
        } else {
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].text, "您的游戏积分不为负，无需使用负分清零卡");
            EXPECT_TRUE(NothingMoreCame(dlg, games[1], before));
        }
    }
    dlg.OnDestroy();
}

// Room 0 means every game server for the room settings, but no room at all for chat. Requests for
// a room without a link are dropped quietly: no message on another link and no box.
TEST_F(LobbyDlgRequests, RoomSetForRoomZeroGoesToEveryGameServerAndRequestsWithoutAClientToNone) {
    TestLobbyDlg dlg;
    ASSERT_NO_FATAL_FAILURE(Connect(dlg));
    RoomSetInfo prefs{};
    prefs.value2 = 9;
    dlg.RequestRoomSet(0, prefs);
    for (Testing::CTcpPeer& game : games) {
        // Position 0 holds the login that Connect waited for, so the settings must be the second
        // message of each game server.
        const auto got = Next(game, 1);  // behind the login
        ASSERT_TRUE(got);
        EXPECT_EQ(got->type, MSGGSROOMSET);
        EXPECT_EQ(got->body, Encode(WriteRoomSetReq, RoomSetReq{kAreaId, kUser, prefs}));
    }
    // Rooms without a game client, room 0 for chat: nothing anywhere.
    dlg.RequestChatMsg(0, 1, "t", "x");
    dlg.RequestChatMsg(11, 1, "t", "x");
    dlg.RequestGetDate(11, 13050);
    dlg.RequestBankOut(11, 1, "S");
    // No data and a length of 0, for a room that has no game link: the call has to return without
    // needing the block.
    dlg.RequestGameMsg(11, 0, nullptr);
    // A game block longer than its field is refused rather than cut.
    std::vector<uint8_t> big(GameMsgInfo::kMaxData + 1, 7);
    // Room 9 does have a link, so the length, one byte above kMaxData, is the only reason for this
    // message to be held back.
    dlg.RequestGameMsg(9, static_cast<int>(big.size()), big.data());
    // By now each game server has received two messages, the login and the settings. The marker
    // must be the third, which covers all the dropped requests above at once.
    for (Testing::CTcpPeer& game : games) EXPECT_TRUE(NothingMoreCame(dlg, game, 2));
    EXPECT_TRUE(boxes.boxes.empty());
    dlg.OnDestroy();
}

// The window changes the sign-up flag when the request leaves and not when the answer comes. Hence
// the rules checked here: no change without a link, and no second request while one is pending. An
// answer or the loss of the link ends the wait.
TEST_F(LobbyDlgRequests, MatchSignUpFlipsTheFlagOnlyForARequestThatWentOut) {
    TestLobbyDlg dlg;
    ASSERT_NO_FATAL_FAILURE(Connect(dlg, false));
    RoomInfo match;
    // The item id is part of the request and differs from the room number, so 7 and 20 cannot be
    // swapped unnoticed in the body.
    match.itemid = 7;
    match.roomid = kMatchRoom;
    match.roomtype = 0;
    ASSERT_TRUE(dlg.AddRoomInfo(kMatchRoom, match));

    // No sign-up client: nothing sent, the flag as it was.
    dlg.RequestMatchIO(kMatchRoom);
    EXPECT_FALSE(dlg.GetRoomInfo(kMatchRoom).bsignup);

    dlg.ConnectSignUpSvr();
    ASSERT_TRUE(PumpUntil([&] {
        auto s = dlg.Net()->Registry()->GetSignUpClient();
        return s && s->IsConnected();
    }));
    // The link's own login, sent on its connect, comes before any request.
    ASSERT_TRUE(PumpUntil([&] {
        // Searches the whole list for the login instead of only waiting for the connection.
        // Otherwise the login could arrive after the first count and be mistaken for the match
        // request.
        for (const ReceivedFrame& frame : MessagesOf(signUp, 0)) {
            if (frame.type == MSGSSLOGIN) return true;
        }
        return false;
    }));
    // Counts the match requests over the whole connection and ignores other messages, which lets
    // the loop check the total after each round.
    auto matchRequests = [&] {
        size_t n = 0;
        for (const ReceivedFrame& frame : MessagesOf(signUp, 0)) n += frame.type == MSGSSREQMATCHIO;
        return n;
    };
    size_t sent = 0;
    // The request carries the new state of the flag: 1 signs up, 0 withdraws, and the third round
    // signs up again. The flag was false before the loop, so the values alternate from there.
    for (int expected : {1, 0, 1}) {
        SCOPED_TRACE(expected);
        const size_t before = MessagesOf(signUp, 0).size();
        dlg.RequestMatchIO(kMatchRoom);
        // Flipped at once, before any answer.
        EXPECT_EQ(dlg.GetRoomInfo(kMatchRoom).bsignup, expected == 1);
        const auto got = Next(signUp, before);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->type, MSGSSREQMATCHIO);
        EXPECT_EQ(got->body, Encode(WriteMatchIOReq, MatchIOReq{7, kMatchRoom, expected}));
        // A second request before the answer sends nothing and leaves the flag.
        dlg.RequestMatchIO(kMatchRoom);
        EXPECT_EQ(dlg.GetRoomInfo(kMatchRoom).bsignup, expected == 1);
        EXPECT_TRUE(dlg.IsMatchIOPending(kMatchRoom));
        // The answer ends the wait.
        signUp.Send(0, NetTest::Frame(
                           MSGSSRESMATCHIO,
                           Encode(WriteIntSix, MatchIOResult{{7, kMatchRoom, expected, 0, 0, 0}})));
        ASSERT_TRUE(PumpUntil([&] { return !dlg.IsMatchIOPending(kMatchRoom); }));
        // The total must be 1, 2 and 3 after the three rounds, one for each round although
        // RequestMatchIO was called twice.
        EXPECT_EQ(matchRequests(), ++sent);
    }
    // The loss of the sign-up link ends it too.
    dlg.RequestMatchIO(kMatchRoom);
    // Makes sure that the request is really waiting before the link is cut; if it were not, the
    // check after the loss would pass without proving anything.
    ASSERT_TRUE(dlg.IsMatchIOPending(kMatchRoom));
    signUp.Close(0);
    ASSERT_TRUE(PumpUntil([&] { return !dlg.IsMatchIOPending(kMatchRoom); }));
    dlg.OnDestroy();
}

TEST_F(LobbyDlgRequests, TheAuthenticationRequestsGoOutOnTheAuthenticationLink) {
    TestLobbyDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    dlg.SetMsgBoxTarget(&boxes);
    // OnInitDialog opens this link by itself, so no connect call is needed. The fixture's LogIn is
    // left out on purpose: the account and area checked below must come from the request and the
    // configuration.
    ASSERT_TRUE(PumpUntil([&] { return dlg.Net()->Registry()->GetAuthClient() != nullptr; }));
    const std::string mac = GetMacAdress();
    dlg.RequestAuthLogin("tester", kDigest);
    dlg.RequestRegister("新号", "昵称", kDigest, '1', 4);
    ASSERT_TRUE(PumpUntil([&] { return MessagesOf(auth, 0).size() == 2; }));
    const auto sent = MessagesOf(auth, 0);
    // Before the login there is neither a user number nor a token, so both go out as zero.
    LoginReq login{"tester", kAreaId, 0, kDigest, mac.c_str(), {}};
    EXPECT_EQ(sent[0].type, MSGAUTHLOGIN);
    EXPECT_EQ(sent[0].body, Encode(WriteAuthLoginReq, login));
    // The head number 4 is given once and sent twice, as in the profile change.
    RegisterReq reg{"新号", "昵称", kAreaId, kDigest, '1', mac.c_str(), "", 4, 4};
    EXPECT_EQ(sent[1].type, MSGAUTHREGISTER);
    EXPECT_EQ(sent[1].body, Encode(WriteRegisterReq, reg));
    EXPECT_EQ(dlg.Self().account, "tester");
    EXPECT_EQ(dlg.Self().areaId, kAreaId);

    // The link is given up after the login; a second login opens it again and goes out there.
    dlg.Net()->Registry()->GetAuthClient()->Close();
    // The second login must not start before the old client has left the registry, or it could
    // still be sent on the closing link.
    ASSERT_TRUE(PumpUntil([&] { return dlg.Net()->Registry()->GetAuthClient() == nullptr; }));
    dlg.RequestAuthLogin("player2", kDigest);
    ASSERT_TRUE(auth.WaitForConnections(2));
    // The peer numbers its connections in the order they came. The reopened link is number 1, and
    // its first message has to be the login that was waiting for it.
    ASSERT_TRUE(PumpUntil([&] { return !MessagesOf(auth, 1).empty(); }));
    login.account = "player2";
    EXPECT_EQ(MessagesOf(auth, 1)[0].body, Encode(WriteAuthLoginReq, login));
    EXPECT_TRUE(boxes.boxes.empty());
    // Giving up the link after a login is normal and must not count as a failed attempt.
    EXPECT_EQ(dlg.LoginFailures(), 0);
    dlg.OnDestroy();
}

TEST_F(LobbyDlgRequests, LoginsThatFindNoServerCountAndAskToQuit) {
    // Replaces the address SetUp wrote, before the window reads it. Nobody listens on this port,
    // so each attempt to connect fails.
    WriteSvr("127.0.0.1:" + std::to_string(Testing::FreeLoopbackPort()));
    TestLobbyDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    dlg.SetMsgBoxTarget(&boxes);
    // The start-up connect fails on its own, with the network box.
    ASSERT_TRUE(PumpUntil([&] { return boxes.boxes.size() == 1; }));
    EXPECT_EQ(boxes.boxes[0].text, "请检测网络是否异常！");
    EXPECT_EQ(dlg.LoginFailures(), 0);

    // The first two failures suggest another try; from the third on the text asks the user to come
    // back later.
    const char* expected[] = {"网络异常，请尝试重新登录", "网络异常，请尝试重新登录",
                              "长时间未响应，稍后请重新登录"};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const size_t before = boxes.boxes.size();
        dlg.RequestAuthLogin("tester", kDigest);
        ASSERT_TRUE(PumpUntil([&] { return boxes.boxes.size() == before + 1; }));
        EXPECT_EQ(boxes.boxes.back().code, MsgBoxCode::Quit);
        EXPECT_EQ(boxes.boxes.back().face, 1);
        EXPECT_EQ(boxes.boxes.back().buttons, MsgBoxButtons::Ok);
        EXPECT_EQ(boxes.boxes.back().text, expected[i]);
        EXPECT_EQ(dlg.LoginFailures(), static_cast<int>(i) + 1);
        // A login that found no server is dropped. Left in the list, it would go out by itself
        // once a later connection succeeded.
        EXPECT_TRUE(dlg.Net()->Registry()->PendingAuth().empty());
    }
    // The lobby login without a lobby client counts the same way.
    dlg.RequestLobbyLogin();
    // One box from the start-up, three from the loop and this one make five. It comes within the
    // call, so no events need to be pumped, and the failure count goes on from 3 to 4, with the
    // text staying at the later one.
    ASSERT_EQ(boxes.boxes.size(), 5u);
    EXPECT_EQ(boxes.boxes.back().text, "长时间未响应，稍后请重新登录");
    EXPECT_EQ(dlg.LoginFailures(), 4);
    dlg.OnDestroy();
}

}  // namespace
