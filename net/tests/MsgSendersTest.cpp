/*
 * Checks, against scripted servers on loopback, what the Send functions put on the wire. A test
 * brings up the clients it needs with the fixture's Up helpers, calls senders with filled records
 * and reads the frames that the matching peer has received. Expected bodies come either from the
 * record's own Write function or from Wire, which lays the fields out by hand. Beyond the id and
 * body of each sender, the tests cover the limit on game data, an empty body, authentication
 * requests queued until their link is up, and senders whose client is null or has lost its link.
 */
#include <gtest/gtest.h>

#include <functional>

#include "net/MsgSenders.h"
#include "net/tests/NetFixture.h"
#include "protocol/MsgIds.h"

namespace {

using NetTest::Bytes;
using NetTest::Encode;
using NetTest::MessagesOf;
using NetTest::PumpUntil;
using NetTest::ReceivedFrame;
using NetTest::Wire;

class MsgSenders : public NetTest::NetFixture {
  protected:
    // The frames a peer has received once it holds count of them.
    std::vector<ReceivedFrame> WaitForMessages(Testing::CTcpPeer& peer, size_t count) {
        // A timeout is recorded as a failure but does not leave the function, so the result can be
        // shorter than count; it is longer if more frames are already in. Callers therefore assert
        // the exact size before they index.
        EXPECT_TRUE(PumpUntil([&] { return MessagesOf(peer, 0).size() >= count; }));
        return MessagesOf(peer, 0);
    }
};

// The token bytes run from 1 to 16, no two alike, so a token that is shifted, cut or reversed on
// the wire changes the body.
LoginReq Login() {
    LoginReq req{};
    req.account = "player1";
    req.areaId = 3;
    req.userNumber = 1001;
    req.digest = "0123456789ABCDEF0123456789ABCDEF";
    req.mac = "00-11-22-33-44-55";
    for (int i = 0; i < 16; ++i) req.token[i] = static_cast<uint8_t>(i + 1);
    return req;
}

// The login body as the protocol's table lays it out, built without the codec.
Bytes LoginWire(const LoginReq& req) {
    std::string token(reinterpret_cast<const char*>(req.token), 16);
    // Between userNumber and digest the body has a 16-bit zero that is taken from no field of req.
    return Wire()
        .str(req.account.View())
        .i32(req.areaId)
        .i32(req.userNumber)
        .i16(0)
        .str(req.digest.View())
        .str(req.mac.View())
        .raw(token)
        .bytes();
}

// Each case is one sender on one link, and the peer must gain exactly one frame for it. Senders
// that serve two servers, such as SendBankInOut, appear once for each, which shows that the client
// passed in chooses the link.
TEST_F(MsgSenders, EverySenderSendsItsIdAndRecordOnItsServersLinkWithParametersZero) {
    // The lobby login gives the authentication link up, so that one comes last.
    auto lobby = UpLobby();
    auto signUp = UpSignUp();
    auto game = UpGame(gamePeer);
    auto auth = UpAuth();
    ASSERT_TRUE(auth && lobby && signUp && game);

    const LoginReq login = Login();
    RegisterReq reg{};
    reg.account = "新号";
    reg.gender = '0';
    reg.headIndex = 5;
    const PlayerInfoReq info{3, 1001, "player1", "D", 0x1043B, 0, 1};
    const MarkMailReq mark{2, 3, 1001, 77};
    const ModifyPasswordReq password{3, 1001, 1, "OLD", "NEW"};
    const BankInOutReq bank{3, 1001, "SAFE", 1, 500};
    ChatInfo chat{};
    chat.roomId = kRoom;
    chat.text = "大家好";
    const ItemActReq item{3, 1001, 23, 3, 1002};
    const BuyItemReq buy{9, 2, 3, 1001, "SAFE", 4, 5};
    const TaskActReq task{{1, 2, 3, 4}};
    ModifyInfoReq modify{};
    modify.nickname = "昵称";
    modify.headIndex = 6;
    LockMachineReq lock{};
    lock.lock = 1;
    lock.mac = "00-11-22-33-44-55";
    const BankTransferReq transfer{3, 1001, 3, 1002, 800, "SAFE"};
    const UserIdInfo self{3, 1001};
    const CdKeyReq card{3, 1001, "CARD1", "", "PW"};
    SignUpLoginReq signUpLogin{};
    signUpLogin.userNumber = 1001;
    const MatchIOReq matchIo{7, 3, 1};
    ClientEnterReq enter{};
    enter.roomId = kRoom;
    const GetDataReq getData{kRoom, MSGPLAYERLIST};
    auto gameMsg = std::make_unique<GameMsgInfo>();
    gameMsg->roomId = kRoom;
    gameMsg->length = 4;
    gameMsg->data[3] = 9;
    SeatChangeInfo seat{};
    seat.roomId = kRoom;
    seat.toTable = 2;
    seat.flag3 = 1;
    const PlayerStateReq state{kRoom, 3, 1001, 5, 3};
    // Four values here, five on the wire: the expected body is 7, 4, -1, 3, 1001, and the -1 comes
    // from none of the values given here.
    const AcceptInviteReq invite{kRoom, 4, 3, 1001};
    const RoomIdReq room{kRoom};
    RoomSetReq roomSet{};
    roomSet.set.flag2 = 1;
    roomSet.set.text = "x";
    const PlayerActInfo act{kRoom, 1, 3, 1002, 0, 0, 0};

    // send is a callable so that a case goes out in the loop, after the peer's frames have been
    // counted, and not while the table is built.
    struct Case {
        const char* name;
        Testing::CTcpPeer* peer;
        int id;
        std::function<bool()> send;
        Bytes body;
    };
    // The authentication login is the lobby login's body with a 32-bit zero in front.
    const Bytes authBody = Wire().i32(0).raw(NetTest::ToString(LoginWire(login))).bytes();
    // The ids stand as plain numbers, so changing a constant in MsgIds.h fails a case instead of
    // moving both sides together. A body made with Encode shows that the sender wrote the right
    // record; one made with Wire pins the order and width of the fields as well. The lambdas hold
    // clients and records by reference, so the table must not outlive this function's locals.
    const Case cases[] = {
        {"SendResNetType", &signUpPeer, 4, [&] { return SendResNetType(signUp.get(), {}); },
         Bytes(5, 0)},
        {"SendReqPlayerInfo lobby", &lobbyPeer, 20,
         [&] { return SendReqPlayerInfo(lobby.get(), info); }, Encode(WritePlayerInfoReq, info)},
        {"SendReqPlayerInfo sign-up", &signUpPeer, 20,
         [&] { return SendReqPlayerInfo(signUp.get(), info); }, Encode(WritePlayerInfoReq, info)},
        {"SendMarkMail", &lobbyPeer, 26, [&] { return SendMarkMail(lobby.get(), mark); },
         Encode(WriteMarkMailReq, mark)},
        {"SendModifyPassword", &lobbyPeer, 30,
         [&] { return SendModifyPassword(lobby.get(), password); },
         Encode(WriteModifyPasswordReq, password)},
        {"SendBankInOut lobby", &lobbyPeer, 31, [&] { return SendBankInOut(lobby.get(), bank); },
         Encode(WriteBankInOutReq, bank)},
        {"SendBankInOut game", &gamePeer, 31, [&] { return SendBankInOut(game.get(), bank); },
         Encode(WriteBankInOutReq, bank)},
        {"SendGsChat", &gamePeer, 60, [&] { return SendGsChat(game.get(), chat); },
         Encode(WriteChatInfo, chat)},
        {"SendPlayerItemAct", &lobbyPeer, 100, [&] { return SendPlayerItemAct(lobby.get(), item); },
         Encode(WriteItemActReq, item)},
        {"SendPlayerItemAct game", &gamePeer, 100,
         [&] { return SendPlayerItemAct(game.get(), item); }, Encode(WriteItemActReq, item)},
        {"SendBuyItem", &lobbyPeer, 110, [&] { return SendBuyItem(lobby.get(), buy); },
         Encode(WriteBuyItemReq, buy)},
        {"SendPlayerTaskAct", &lobbyPeer, 120, [&] { return SendPlayerTaskAct(lobby.get(), task); },
         Wire().i32(1).i32(2).i32(3).i32(4).bytes()},
        {"SendAuthLogin", &authPeer, 10001, [&] { return SendAuthLogin(auth.get(), login); },
         authBody},
        {"SendAuthRegister", &authPeer, 10020, [&] { return SendAuthRegister(auth.get(), reg); },
         Encode(WriteRegisterReq, reg)},
        {"SendLsLogin", &lobbyPeer, 11001, [&] { return SendLsLogin(lobby.get(), login); },
         LoginWire(login)},
        {"SendLsModifyInfo", &lobbyPeer, 11020,
         [&] { return SendLsModifyInfo(lobby.get(), modify); }, Encode(WriteModifyInfoReq, modify)},
        {"SendLsLockMachine", &lobbyPeer, 11030,
         [&] { return SendLsLockMachine(lobby.get(), lock); }, Encode(WriteLockMachineReq, lock)},
        {"SendBankTransfer", &lobbyPeer, 11053,
         [&] { return SendBankTransfer(lobby.get(), transfer); },
         Encode(WriteBankTransferReq, transfer)},
        {"SendLsSingUp", &lobbyPeer, 11091, [&] { return SendLsSingUp(lobby.get(), self); },
         Wire().i32(3).i32(1001).bytes()},
        {"SendLsGiftBag", &lobbyPeer, 11093, [&] { return SendLsGiftBag(lobby.get(), self); },
         Wire().i32(3).i32(1001).bytes()},
        {"SendLsCdKey", &lobbyPeer, 11120, [&] { return SendLsCdKey(lobby.get(), card); },
         Encode(WriteCdKeyReq, card)},
        {"SendLsBigWheel", &lobbyPeer, 11130, [&] { return SendLsBigWheel(lobby.get()); }, {}},
        {"SendSsLogin", &signUpPeer, 12001, [&] { return SendSsLogin(signUp.get(), signUpLogin); },
         Encode(WriteSignUpLoginReq, signUpLogin)},
        {"SendSsReqMatchIo", &signUpPeer, 12040,
         [&] { return SendSsReqMatchIo(signUp.get(), matchIo); },
         Wire().i32(7).i32(3).i32(1).bytes()},
        {"SendGsClientEnter", &gamePeer, 13010,
         [&] { return SendGsClientEnter(game.get(), enter); }, Encode(WriteClientEnterReq, enter)},
        {"SendGsGetData", &gamePeer, 13020, [&] { return SendGsGetData(game.get(), getData); },
         Wire().i32(kRoom).i32(13060).i32(0).i32(0).i32(0).bytes()},
        {"SendGameMsg", &gamePeer, 13030, [&] { return SendGameMsg(game.get(), *gameMsg); },
         Wire().i32(kRoom).i32(4).raw(std::string("\0\0\0\x09", 4)).bytes()},
        {"SendPlayerChangeSeat", &gamePeer, 13080,
         [&] { return SendPlayerChangeSeat(game.get(), seat); }, Encode(WriteSeatChangeInfo, seat)},
        {"SendGsPlayerState", &gamePeer, 13090,
         [&] { return SendGsPlayerState(game.get(), state); },
         Wire().i32(kRoom).i32(3).i32(1001).i32(5).i32(3).bytes()},
        {"SendGsAcceptInvite", &gamePeer, 13091,
         [&] { return SendGsAcceptInvite(game.get(), invite); },
         Wire().i32(kRoom).i32(4).i32(-1).i32(3).i32(1001).bytes()},
        {"SendGsQuickJoin", &gamePeer, 13092, [&] { return SendGsQuickJoin(game.get(), room); },
         Wire().i32(kRoom).bytes()},
        {"SendGsRoomSet", &gamePeer, 13100, [&] { return SendGsRoomSet(game.get(), roomSet); },
         Encode(WriteRoomSetReq, roomSet)},
        {"SendPlayerAct", &gamePeer, 13110, [&] { return SendPlayerAct(game.get(), act); },
         Wire().i32(kRoom).i32(1).i32(3).i32(1002).i32(0).i32(0).i32(0).bytes()},
        {"SendGsGameReady", &gamePeer, 13130, [&] { return SendGsGameReady(game.get(), room); },
         Wire().i32(kRoom).bytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases share their peers, so the count is relative: a peer that holds three frames must
        // reach four, and the newest is the one compared.
        const size_t before = MessagesOf(*c.peer, 0).size();
        ASSERT_TRUE(c.send());
        const std::vector<ReceivedFrame> frames = WaitForMessages(*c.peer, before + 1);
        ASSERT_EQ(frames.size(), before + 1);
        const ReceivedFrame& frame = frames.back();
        EXPECT_EQ(frame.type, c.id);
        EXPECT_EQ(frame.body, c.body);
        for (int p : frame.params) EXPECT_EQ(p, 0);
    }
}

// The length is held to the range 0 to 8000, both in the field sent and in the number of data
// bytes behind it: 9000 goes out as 8000 with 8000 bytes, -5 as 0 with none.
TEST_F(MsgSenders, AGameMessageCarriesAtMost8000DataBytes) {
    auto game = UpGame(gamePeer);
    ASSERT_TRUE(game);
    auto info = std::make_unique<GameMsgInfo>();
    info->roomId = kRoom;
    info->length = 9000;
    // The bytes repeat 0 to 255, so a wrong position shows in the value: the last one, at index
    // 7999, is 7999 - 31 * 256 = 63.
    for (int i = 0; i < GameMsgInfo::kMaxData; ++i) info->data[i] = static_cast<uint8_t>(i);
    ASSERT_TRUE(SendGameMsg(game.get(), *info));
    // The same record with its data still filled, so the empty frame comes from the length alone.
    info->length = -5;
    ASSERT_TRUE(SendGameMsg(game.get(), *info));
    const auto frames = WaitForMessages(gamePeer, 2);
    ASSERT_EQ(frames.size(), 2u);
    ASSERT_EQ(frames[0].body.size(), 4u + 4u + 8000u);
    EXPECT_EQ(Bytes(frames[0].body.begin(), frames[0].body.begin() + 8),
              Wire().i32(kRoom).i32(8000).bytes());
    EXPECT_EQ(frames[0].body[8 + 7999], static_cast<uint8_t>(7999));
    EXPECT_EQ(frames[1].body, Wire().i32(kRoom).i32(0).bytes());
}

TEST_F(MsgSenders, TheEmptyBigWheelBodyIsAFrameOfLengthZero) {
    auto lobby = UpLobby();
    ASSERT_TRUE(lobby);
    ASSERT_TRUE(SendLsBigWheel(lobby.get()));
    ASSERT_TRUE(PumpUntil([&] { return lobbyPeer.Received(0).size() >= 20; }));
    // The raw frame: length 0, type 11130, four zero parameters, nothing behind.
    const std::string expected = NetTest::ToString(Wire().i16(0).i16(11130).fill(16, 0).bytes());
    const std::string received = lobbyPeer.Received(0);
    ASSERT_NE(received.find(expected), std::string::npos);
    EXPECT_EQ(MessagesOf(lobbyPeer, 0).back().body.size(), 0u);
}

// Until the link-up has been handled, SendAuthLogin and SendAuthRegister return true but leave the
// request in PendingAuth; the flush then sends the queue in order and IsFlushed turns true. Three
// requests are queued, two go out directly, and the server must see the five in the order they
// were made.
TEST_F(MsgSenders, AuthenticationRequestsMadeBeforeTheLinkIsUpGoOutOnceInOrder) {
    LoginReq first = Login();
    LoginReq second = Login();
    second.account = "player2";
    RegisterReq reg{};
    reg.account = "third";
    std::shared_ptr<CAuthClient> auth;
    // Right after the client takes its link, before this thread has handled the link-up.
    harness->afterConnect = [&](const ConnectResult&) {
        auth = Registry().GetAuthClient();
        // A failure here leaves the hook but not the test; the wait for auth after ConnectAuthSvr
        // then stops it before the null pointer is used.
        ASSERT_TRUE(auth);
        EXPECT_FALSE(auth->IsFlushed());
        EXPECT_TRUE(SendAuthLogin(auth.get(), first));
        EXPECT_TRUE(SendAuthLogin(auth.get(), second));
        EXPECT_TRUE(SendAuthRegister(auth.get(), reg));
        EXPECT_EQ(Registry().PendingAuth().size(), 3u);
    };
    Net().ConnectAuthSvr(Svr());
    ASSERT_TRUE(PumpUntil([&] { return auth != nullptr; }));
    ASSERT_TRUE(PumpUntil([&] { return auth->IsFlushed(); }));
    EXPECT_TRUE(Registry().PendingAuth().empty());
    // A request after the link-up goes out at once, behind them.
    LoginReq fourth = Login();
    fourth.account = "player4";
    EXPECT_TRUE(SendAuthLogin(auth.get(), fourth));
    EXPECT_TRUE(Registry().PendingAuth().empty());

    // A last one behind them all: once it is in, so is anything sent twice before it.
    LoginReq fifth = Login();
    fifth.account = "player5";
    EXPECT_TRUE(SendAuthLogin(auth.get(), fifth));
    const auto frames = WaitForMessages(authPeer, 5);
    ASSERT_EQ(frames.size(), 5u) << "each once";
    // TCP keeps the order, so a request sent twice would arrive ahead of the fifth. The wait can
    // return as soon as five frames are in, and the count alone could miss the extra one; finding
    // the fifth login at index 4 rules it out.
    EXPECT_EQ(frames[4].body, Wire().i32(0).raw(NetTest::ToString(LoginWire(fifth))).bytes());
    const auto body = [](const LoginReq& r) {
        return Wire().i32(0).raw(NetTest::ToString(LoginWire(r))).bytes();
    };
    EXPECT_EQ(frames[0].type, MSGAUTHLOGIN);
    EXPECT_EQ(frames[0].body, body(first));
    EXPECT_EQ(frames[1].body, body(second));
    EXPECT_EQ(frames[2].type, MSGAUTHREGISTER);
    EXPECT_EQ(frames[2].body, Encode(WriteRegisterReq, reg));
    EXPECT_EQ(frames[3].body, body(fourth));
}

// Two ways of being unable to send: no client at all, and a client whose link is gone. Both give
// false, and the null authentication client does not get its request queued either.
TEST_F(MsgSenders, ASenderWhoseClientIsNotConnectedSendsNothingAndSaysSo) {
    EXPECT_FALSE(SendLsLogin(nullptr, Login()));
    EXPECT_FALSE(SendAuthLogin(nullptr, Login()));
    EXPECT_FALSE(SendLsBigWheel(nullptr));
    EXPECT_TRUE(Registry().PendingAuth().empty());

    auto lobby = UpLobby();
    ASSERT_TRUE(lobby);
    // The server drops the link; the client stays for its reconnects, but its link is down.
    lobbyPeer.Close(0);
    ASSERT_TRUE(PumpUntil([&] { return !lobby->IsConnected(); }));
    // The client is still registered, so the refusals below come from the state of its link.
    EXPECT_EQ(Registry().GetLobbyClient(), lobby);
    EXPECT_FALSE(SendLsLogin(lobby.get(), Login()));
    EXPECT_FALSE(SendLsBigWheel(lobby.get()));
    // Gives a frame sent by mistake time to reach the peer before its absence is checked.
    NetTest::PumpFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(lobbyPeer.Received(0).empty());
    // The pool's clock moves on only through Advance, which is not called here, so no reconnect
    // comes due and the count stays at 1.
    EXPECT_EQ(lobbyPeer.Connections(), 1);
}

}  // namespace
