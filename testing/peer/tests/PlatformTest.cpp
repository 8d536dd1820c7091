/*
 * Plays the client against the test platform: connections to the auth, lobby, sign-up and game
 * servers send framed requests, and the replies are decoded and compared with fixed values. The
 * platform's journal is the second witness: tests wait for the entry of a message and check what
 * the server noted about it, often a verdict such as "ok" or "bad" in place of a secret. Lobby,
 * sign-up and room logins need a token fetched first with Token(), so that call comes before them.
 * Journal waits that repeat for one message id carry a start index, which keeps an old entry from
 * answering for a new one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "protocol/CommonBodies.h"
#include "protocol/LobbyBodies.h"
#include "protocol/SignUpBodies.h"
#include "testing/Wire.h"
#include "testing/peer/AnswerBodies.h"
#include "testing/peer/tests/PlatformFixture.h"

// Records name only the fields that matter; the rest are zero.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using namespace std::chrono_literals;
using Peer::Server;
using peertest::CLobbySide;
using peertest::kMac;
using peertest::kPlayer2Digest;
using peertest::kTesterDigest;
using peertest::ReadBody;
using peertest::TesterAsk;

class Platform : public peertest::PlatformFixture {
  protected:
    // The journal entry of the next message of that id from the server.
    Peer::JournalEntry Journalled(const char* server, int id) {
        // The server writes its journal apart from the client's send, hence a wait with a limit. A
        // miss is recorded by EXPECT, since ASSERT cannot be used in a function that returns a
        // value; the caller then gets an empty entry, and its own field checks fail instead of an
        // empty optional being read.
        const auto entry = platform.Journal().WaitFor(Peer::Received(server, id), 5s);
        EXPECT_TRUE(entry) << server << " " << id;
        return entry.value_or(Peer::JournalEntry{});
    }

    // Null stands both for a result frame that did not come and for a body the reader refused, so
    // callers assert on the pointer before they look into it.
    std::unique_ptr<ResultInfo> NextResult(CLobbySide& side) {
        const auto frame = side.NextOf(MSGRESULT);
        return frame ? ReadBody(*frame, ReadResultInfo) : nullptr;
    }
};

// The rows separate the two refusals. The third row shows that the digest is compared with its
// letter case. The fourth sends a digest that is right for tester under an unknown account and
// gets 100006, not 100007, so a missing account is reported as such whatever the digest.
TEST_F(Platform, AuthenticationAnswersByAccountAndDigest) {
    const struct {
        const char* account;
        const char* digest;
        int result;
        const char* journalled;
    } cases[] = {
        {"tester", kTesterDigest, 0, "ok"},
        {"tester", kPlayer2Digest, 100007, "bad"},
        {"tester", "300b1ce707efcc2c8f6bad8faf60357e", 100007, "bad"},  // lower-case hex
        {"nobody", kTesterDigest, 100006, "bad"},
    };
    // Journal index where the next search starts. The four logins leave entries with the same id,
    // so without it the second row could match the first row's entry. An entry found at index 1
    // moves the start to 2.
    size_t from = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.account) + " " + c.digest);
        auto side = Connect(Server::kAuth);
        const auto result = AuthLogin(*side, c.account, c.digest);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->result, c.result);
        EXPECT_EQ(result->userNumber, c.result == 0 ? 10001 : 0);
        // Success must bring a token with at least one byte set, and a refusal one of zeros: the
        // two sides of the comparison below flip together.
        const bool zero = std::all_of(std::begin(result->token), std::end(result->token),
                                      [](uint8_t b) { return b == 0; });
        EXPECT_EQ(zero, c.result != 0);
        const long at =
            platform.Journal().WaitForIndex(Peer::Received("auth", MSGAUTHLOGIN), 5s, from);
        // A negative index means that no entry came in time. The check has to stop the test here,
        // because the casts below would turn -1 into a huge index.
        ASSERT_GE(at, 0);
        from = static_cast<size_t>(at) + 1;
        const Peer::JournalEntry entry = platform.Journal().Entries()[static_cast<size_t>(at)];
        EXPECT_EQ(entry.name, "MSGAUTHLOGIN");
        EXPECT_EQ(entry.Field("account"), c.account);
        // The journal keeps the verdict on the digest, not its text. For the unknown account the
        // verdict is "bad" too, although the digest sent belongs to a real user.
        EXPECT_EQ(entry.Field("digest"), c.journalled);
        EXPECT_EQ(entry.Field("token"), "ok");  // zero before the first login
        EXPECT_EQ(entry.Field("mac"), kMac);
    }
    // No line of the journal holds a digest.
    for (const Peer::JournalEntry& entry : platform.Journal().Entries()) {
        const std::string line = Peer::FormatJournalLine(entry);
        EXPECT_EQ(line.find(kTesterDigest), std::string::npos) << line;
    }
}

// Walks the lobby road in the order a client needs: token from auth, login with it, then one
// request whose mask brings a run of twelve frames. The frames are first checked as a sequence of
// ids and then decoded by position, so a change in the sending order moves the indexes used
// further down.
TEST_F(Platform, LobbyLoginThenThePlayersData) {
    const std::string token = Token();
    auto lobby = Connect(Server::kLobby);
    LoginReq login{.account = "tester",
                   .areaId = 1,
                   .userNumber = 10001,
                   .digest = kTesterDigest,
                   .mac = kMac,
                   .token = {}};
    // The token is raw bytes in a std::string, and a zero byte among them must not end the copy,
    // hence memcpy with a fixed length. The string has to hold at least 16 bytes.
    std::memcpy(login.token, token.data(), 16);
    lobby->Send(MSGLSLOGIN, login, WriteLoginReq);
    auto result = NextResult(*lobby);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->requestId, MSGLSLOGIN);
    EXPECT_EQ(result->result, 0);
    const Peer::JournalEntry journalled = Journalled("lobby", MSGLSLOGIN);
    EXPECT_EQ(journalled.Field("digest"), "ok");
    EXPECT_EQ(journalled.Field("token"), "ok");

    const PlayerInfoReq ask = TesterAsk(0x1043B);
    lobby->Send(MSGREQPLAYERINFO, ask, WritePlayerInfoReq);
    // Collects until the link has been quiet for 300 ms, so the comparison below notices surplus
    // frames as well as missing ones.
    std::vector<Peer::Frame> frames;
    while (auto frame = lobby->Next(300ms)) frames.push_back(*frame);
    std::vector<int> ids;
    for (const Peer::Frame& f : frames) ids.push_back(f.type);
    // Twelve mails come five to a body.
    EXPECT_EQ(ids, (std::vector<int>{21, 22, 23, 24, 25, 25, 25, 27, 40, 11052, 11090, 11092}));
    // Stops the test on a wrong count, since the code below indexes frames up to 11.
    ASSERT_EQ(frames.size(), 12u);

    // Each body reads whole with the lobby's reader, behind the user id where it has one.
    auto after = [](const Peer::Frame& f) { return Peer::MakeFrame(f.type, f.body.substr(8)); };
    // The first three bodies go through the lambda, which drops the leading 8 bytes and builds a
    // new frame around the rest for ReadBody. From frames[3] on, the bodies are read as they came.
    // A body shorter than 8 bytes would make substr throw.
    const auto base = ReadBody(after(frames[0]), ReadPlayerBaseInfo);
    ASSERT_TRUE(base);
    EXPECT_EQ(base->nickname.Str(), "测试玩家");
    EXPECT_EQ(base->flags, 0x603);
    const auto values = ReadBody(after(frames[1]), ReadPlayerValueInfo);
    ASSERT_TRUE(values);
    EXPECT_EQ(values->value3, 52000);
    EXPECT_EQ(values->value4, 100000);
    const auto game = ReadBody(after(frames[2]), ReadPlayerGameInfo);
    ASSERT_TRUE(game);
    EXPECT_EQ(game->score, 120);
    EXPECT_EQ(game->tableIndex, -1);
    const auto items = ReadBody(frames[3], ReadPlayerItemList);
    ASSERT_TRUE(items);
    EXPECT_EQ(items->count, 4);
    EXPECT_EQ(items->items[1].value3, 5);
    std::vector<int> mailCounts;
    // Frames 4 to 6 are the three mail bodies: twelve mails at five to a body give 5, 5 and 2. The
    // contents are looked at in the first body alone; the other two add just their counts.
    for (size_t i = 4; i < 7; ++i) {
        const auto mails = ReadBody(frames[i], ReadPlayerMailList);
        ASSERT_TRUE(mails);
        mailCounts.push_back(mails->count);
        if (i > 4) continue;
        EXPECT_EQ(mails->mails[0].title.Str(), "欢迎来到游戏大厅");
        EXPECT_EQ(mails->mails[0].attachment.Str(), "1:22:3");
        // The host's address stands in the body.
        EXPECT_NE(mails->mails[0].content.Str().find(platform.BaseUrl()), std::string::npos);
    }
    EXPECT_EQ(mailCounts, (std::vector<int>{5, 5, 2}));
    const auto tasks = ReadBody(frames[7], ReadPlayerTaskList);
    ASSERT_TRUE(tasks);
    ASSERT_EQ(tasks->count, 4);
    EXPECT_EQ(tasks->tasks[0].base[2], 301);
    EXPECT_EQ(tasks->tasks[0].group20[4], 2);
    const auto online = ReadBody(frames[8], ReadOnlineInfo);
    ASSERT_TRUE(online);
    EXPECT_EQ(online->total, 128);
    EXPECT_EQ(online->count, 2);
    // For these two the test asks no more than that the body can be read by its reader; no value
    // is compared.
    EXPECT_TRUE(ReadBody(frames[9], ReadBankTransferCfg));
    EXPECT_TRUE(ReadBody(frames[10], ReadAllowanceCfg));
    const auto first = ReadBody(frames[11], ReadDayFirstLoginInfo);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->flag, 1);  // the day's first login: the gift bag shows

    const Peer::JournalEntry asked = Journalled("lobby", MSGREQPLAYERINFO);
    // The journal writes the mask in decimal: 0x1043B appears as "66619".
    EXPECT_EQ(asked.Field("mask"), std::to_string(0x1043B));
    EXPECT_EQ(asked.Field("digest"), "ok");
}

// Each row takes a good login and spoils one part of it. The last row keeps tester's account,
// digest and token but claims number 10002, and gets the same code as a token that was not given
// out.
TEST_F(Platform, LobbyLoginRefusals) {
    const std::string token = Token();
    const struct {
        const char* name;
        const char* account;
        int user;
        const char* digest;
        bool goodToken;
        int result;
    } cases[] = {
        {"unknown account", "nobody", 10001, kTesterDigest, true, 100006},
        {"wrong digest", "tester", 10001, kPlayer2Digest, true, 100007},
        {"a token never given", "tester", 10001, kTesterDigest, false, 110002},
        {"another user's number", "tester", 10002, kTesterDigest, true, 110002},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new link for each row, so that nothing a refused login left behind on a connection can
        // affect the next row.
        auto lobby = Connect(Server::kLobby);
        LoginReq login{.account = c.account,
                       .areaId = 1,
                       .userNumber = c.user,
                       .digest = c.digest,
                       .mac = kMac,
                       .token = {}};
        // Without the copy the field keeps the zeros it was initialised with, which is what the
        // row "a token never given" sends.
        if (c.goodToken) std::memcpy(login.token, token.data(), 16);
        lobby->Send(MSGLSLOGIN, login, WriteLoginReq);
        const auto result = NextResult(*lobby);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->result, c.result);
        // Without a login nobody's data is sent.
        const PlayerInfoReq ask = TesterAsk(0x1043B);
        // The same request brings twelve frames after a good login. Here the link must stay silent
        // for 150 ms, which shows that the refusal holds for later messages on the connection too.
        lobby->Send(MSGREQPLAYERINFO, ask, WritePlayerInfoReq);
        EXPECT_TRUE(lobby->Drain(150ms).empty());
    }
}

TEST_F(Platform, TheDaysFirstLoginIsToldOnce) {
    // The flag of MSGLSDAYFIRSTLOGIN that follows each ask for the whole record: at the login,
    // at a refresh on the same link (flag 1 in the request) and at a second login of the day.
    auto firstLoginFlag = [&](CLobbySide& lobby, int param) {
        const PlayerInfoReq ask = TesterAsk(0x1043B, param);
        lobby.Send(MSGREQPLAYERINFO, ask, WritePlayerInfoReq);
        const auto frame = lobby.NextOf(MSGLSDAYFIRSTLOGIN);
        const auto first = frame ? ReadBody(*frame, ReadDayFirstLoginInfo) : nullptr;
        // -1 marks a frame that did not come or could not be read, so that case cannot pass for
        // either real flag, 0 or 1.
        return first ? first->flag : -1;
    };
    auto lobby = LogIn("tester", 10001, kTesterDigest);
    EXPECT_EQ(firstLoginFlag(*lobby, 0), 1);
    EXPECT_EQ(firstLoginFlag(*lobby, 1), 0) << "a refresh is no first login";
    // Destroys the first connection before the second login, so that the third ask comes from a
    // later login and not from a link running beside the first.
    lobby.reset();
    auto again = LogIn("tester", 10001, kTesterDigest);
    EXPECT_EQ(firstLoginFlag(*again, 0), 0) << "the second login of the day";
}

TEST_F(Platform, SignUpLoginAndTheMatchesOfAnItem) {
    const std::string token = Token();
    auto signUp = Connect(Server::kSignUp);
    SignUpLoginReq login{.areaId = 1, .userNumber = 10001, .digest = kTesterDigest, .token = {}};
    std::memcpy(login.token, token.data(), 16);
    signUp->Send(MSGSSLOGIN, login, WriteSignUpLoginReq);
    const auto result = NextResult(*signUp);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->requestId, MSGSSLOGIN);
    EXPECT_EQ(result->result, 0);

    // This mask asks for the match list of one item, and gameId names the item. The same number,
    // 7, comes back at the head of the reply.
    PlayerInfoReq ask{.areaId = 1,
                      .userNumber = 10001,
                      .account = "tester",
                      .digest = kTesterDigest,
                      .mask = 0x100000,
                      .gameId = 7};
    signUp->Send(MSGREQPLAYERINFO, ask, WritePlayerInfoReq);
    const auto list = signUp->NextOf(MSGSSMATCHLIST);
    ASSERT_TRUE(list);
    // The body holds three things in a row: the item number, the matches and the ids. One stream
    // reads them in that order, since each reader starts where the one before it stopped. Nothing
    // left at the end shows that the layout was understood to its last byte.
    MsgStream s = MsgStream::ForReading(list->body.data(), list->body.size());
    int32_t item = 0;
    auto matches = std::make_unique<MatchList>();
    auto ids = std::make_unique<MatchIdList>();
    s.ReadInt32(item);
    ReadMatchList(s, *matches);
    ReadIdList(s, *ids);
    EXPECT_EQ(item, 7);
    ASSERT_EQ(matches->count, 1);
    EXPECT_EQ(matches->matches[0].roomId, 100007);
    EXPECT_EQ(matches->matches[0].value1, 3);  // signed up
    EXPECT_EQ(s.Left(), 0u);
}

// A platform whose sign-up server asks for the net type. It derives from PlatformFixture and not
// from Platform because the world has to be handed to the base constructor, so the helpers of
// Platform are not at hand in its tests.
class AskingSignUp : public peertest::PlatformFixture {
  protected:
    // Static because it runs to make the base constructor's argument, before any part of the
    // object exists.
    static Peer::World World() {
        Peer::World w = Peer::DefaultWorld();
        w.signUpAsksNetType = true;
        return w;
    }
    AskingSignUp() : PlatformFixture(World()) {}
};

// The first login gets a question instead of a result; the client answers it and sends the login
// again, and that second request is the one that brings the result. Both replies are taken with
// Next(), so a result sent before the question, or another frame before the result, fails the
// test.
TEST_F(AskingSignUp, AsksTheNetTypeBeforeItAnswers) {
    const std::string token = Token();
    auto signUp = Connect(Server::kSignUp);
    SignUpLoginReq login{.areaId = 1, .userNumber = 10001, .digest = kTesterDigest, .token = {}};
    std::memcpy(login.token, token.data(), 16);
    signUp->Send(MSGSSLOGIN, login, WriteSignUpLoginReq);
    const auto ask = signUp->Next();
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->type, MSGREQNETTYPE);
    EXPECT_EQ(ask->body, "");
    signUp->Send(MSGRESNETTYPE, NetTypeInfo{}, WriteNetTypeInfo);
    signUp->Send(MSGSSLOGIN, login, WriteSignUpLoginReq);
    const auto result = signUp->Next();
    ASSERT_TRUE(result);
    ASSERT_EQ(result->type, MSGRESULT);
    EXPECT_EQ(ReadBody(*result, ReadResultInfo)->result, 0);
    EXPECT_TRUE(platform.Journal().WaitFor(Peer::Received("signup", MSGRESNETTYPE), 1s));
}

// Entering the table room, its lists, seats refused and taken, ready, and the table's start.
TEST_F(Platform, GameRoadFromEnteringToTheStart) {
    const std::string token = Token();
    auto game = Enter(1001, 10001, kTesterDigest, token);
    auto entered = NextResult(*game);
    ASSERT_TRUE(entered);
    EXPECT_EQ(entered->requestId, MSGGSCLIENTENTER);
    EXPECT_EQ(entered->result, 0);

    // One message serves for several lists: the second field carries the id of the list wanted,
    // and the reply comes under that id. The table list is fetched in the same way below.
    game->Send(MSGGSGETDATA, GetDataReq{1001, MSGPLAYERLIST}, WriteGetDataReq);
    const auto players = game->NextOf(MSGPLAYERLIST);
    ASSERT_TRUE(players);
    const auto list = ReadBody(*players, ReadRoomPlayerList);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->value2, 1);  // page 1
    EXPECT_EQ(list->value3, 1);  // of 1
    ASSERT_EQ(list->count, 4);   // three bots and the user
    // The loop does not depend on the order of the players: the user is known by his number, and
    // bots are counted where they sit at table 0. The third bot sits elsewhere or stands and is
    // not looked at.
    int seatedBots = 0;
    for (int i = 0; i < list->count; ++i) {
        const RoomPlayerInfo& p = list->players[i];
        EXPECT_EQ(p.game.value9, 1001);
        if (p.userNumber == 10001) {
            EXPECT_EQ(p.nickname.Str(), "测试玩家");
            EXPECT_EQ(p.game.tableIndex, -1);
            EXPECT_EQ(p.value4, 52000);
        } else if (p.game.tableIndex == 0) {
            ++seatedBots;
            EXPECT_EQ(p.game.status, 3);
        }
    }
    // Table 0 has seats 0 to 2, as the refusal of seat 3 below shows. Two seated bots leave one
    // chair, and the start of the table at the end of this test rests on that.
    EXPECT_EQ(seatedBots, 2);

    game->Send(MSGGSGETDATA, GetDataReq{1001, MSGTABLELIST}, WriteGetDataReq);
    const auto tables = game->NextOf(MSGTABLELIST);
    ASSERT_TRUE(tables);
    const auto tableList = ReadBody(*tables, ReadTableList);
    ASSERT_TRUE(tableList);
    EXPECT_EQ(tableList->value, 0);
    // Ten tables mean numbers 0 to 9, so table 10 in the refusals below is the first one past the
    // end. Table 1 is the locked one that those rows use.
    ASSERT_EQ(tableList->count, 10);
    EXPECT_EQ(tableList->tables[1].locked, 1);
    EXPECT_EQ(tableList->tables[0].locked, 0);
    EXPECT_EQ(tableList->tables[0].baseStake, 100);
    // Taken with Next(), so the greeting must directly follow the table list. Reading it here also
    // keeps it from turning up among the replies to the seat requests.
    const auto greeting = game->Next();
    ASSERT_TRUE(greeting);
    ASSERT_EQ(greeting->type, MSGCHAT);
    EXPECT_EQ(ReadBody(*greeting, ReadChatInfo)->text.Str(), "欢迎光临！文明游戏，快乐相伴。");

    auto seatAt = [&](int table, int seat, int passwordFlag, const char* password) {
        // The request says where the user comes from as well as where he wants to go; -1 for table
        // and seat means that he is standing, as his entry in the player list did.
        SeatChangeInfo ask{.roomId = 1001,
                           .areaId = 1,
                           .userNumber = 10001,
                           .fromTable = -1,
                           .fromSeat = -1,
                           .toTable = table,
                           .toSeat = seat,
                           .flag2 = static_cast<uint8_t>(passwordFlag),
                           .password = password};
        game->Send(MSGPLAYERCHANGESEAT, ask, WriteSeatChangeInfo);
    };
    // The refusals run while the user is still standing, and none may seat him: the successful
    // move afterwards still starts from table -1. The verdict on the password is "ok" where the
    // table has no lock, even though none was sent, and "bad" at the locked table both without a
    // password and with a wrong one.
    const struct {
        const char* name;
        int table, seat, flag;
        const char* password;
        int result;
        const char* journalled;
    } refused[] = {
        {"a bot's seat", 0, 0, 0, "", 113012, "ok"},
        {"no such seat", 0, 3, 0, "", 113011, "ok"},
        {"no such table", 10, 0, 0, "", 113011, "ok"},
        {"a locked table without its password", 1, 1, 0, "", 113013, "bad"},
        {"a locked table with a wrong one", 1, 1, 1, "1234", 113013, "bad"},
    };
    // All five refusals have the same message id in the journal, so the search must start behind
    // the entry of the row before.
    size_t from = 0;
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        seatAt(c.table, c.seat, c.flag, c.password);
        const auto result = NextResult(*game);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->requestId, MSGPLAYERCHANGESEAT);
        EXPECT_EQ(result->result, c.result);
        const long at =
            platform.Journal().WaitForIndex(Peer::Received("game", MSGPLAYERCHANGESEAT), 5s, from);
        ASSERT_GE(at, 0);
        from = static_cast<size_t>(at) + 1;
        EXPECT_EQ(platform.Journal().Entries()[static_cast<size_t>(at)].Field("password"),
                  c.journalled);
    }

    // The free chair of table 0: everybody in the room hears of it, then of the status 1.
    seatAt(0, 2, 0, "");
    // On success the mover gets the seat change itself as his answer. Next() would show it if a
    // MSGRESULT came first.
    const auto moved = game->Next();
    ASSERT_TRUE(moved);
    ASSERT_EQ(moved->type, MSGPLAYERCHANGESEAT);
    const auto change = ReadBody(*moved, ReadSeatChangeInfo);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->userNumber, 10001);
    EXPECT_EQ(change->fromTable, -1);
    EXPECT_EQ(change->toTable, 0);
    EXPECT_EQ(change->toSeat, 2);
    EXPECT_EQ(change->password.Str(), "测试玩家");  // the nickname rides there
    // Drops the 8 bytes ahead of the game record, as was done for the lobby's bodies. A wrong
    // frame type is recorded as a failure, but the body is still read.
    auto gameInfo = [&](const Peer::Frame& f) {
        EXPECT_EQ(f.type, MSGPLAYERGAMEINFO);
        return ReadBody(Peer::MakeFrame(f.type, f.body.substr(8)), ReadPlayerGameInfo);
    };
    const auto seated = game->Next();
    ASSERT_TRUE(seated);
    EXPECT_EQ(gameInfo(*seated)->status, 1);
    EXPECT_EQ(gameInfo(*seated)->seatIndex, 2);

    // Ready: the last seat of a full table, so the table starts.
    game->Send(MSGGSPLAYERSTATE,
               PlayerStateReq{
                   .roomId = 1001, .areaId = 1, .userNumber = 10001, .status = 1, .newStatus = 3},
               WritePlayerStateReq);
    // The one ready message sets off six frames in a fixed order: the user's status 3, then status
    // 4 once for each of the three seats, then the table's status, then the game message. The
    // count is asserted first because the checks go by index.
    std::vector<Peer::Frame> frames;
    while (auto frame = game->Next(300ms)) frames.push_back(*frame);
    ASSERT_EQ(frames.size(), 6u);
    EXPECT_EQ(gameInfo(frames[0])->status, 3);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(gameInfo(frames[static_cast<size_t>(i)])->status, 4);
    ASSERT_EQ(frames[4].type, MSGTABLESTATUS);
    // Compared as raw bytes with a body built by hand, three 32-bit integers (1001, 0 and 2), so
    // this check does not lean on a protocol reader.
    EXPECT_EQ(frames[4].body, Testing::CWire().i32(1001).i32(0).i32(2).String());
    ASSERT_EQ(frames[5].type, MSGGAMEMSG);
    auto message = std::make_unique<GameMsgInfo>();
    // The payload is a run of bytes with its own length, so the string is made from pointer and
    // length and not from a terminator. It is compared in the encoding it travels in.
    MsgStream s = MsgStream::ForReading(frames[5].body.data(), frames[5].body.size());
    ReadGameMsgInfo(s, *message);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(message->data),
                          static_cast<size_t>(message->length)),
              "chat \xD3\xCE\xCF\xB7\xBF\xAA\xCA\xBC");  // GBK

    // A chat line comes back to the room as it was sent.
    ChatInfo chat{.roomId = 1001, .kind = 6, .sender = "测试玩家", .text = "大家好"};
    game->Send(MSGGSCHAT, chat, WriteChatInfo);
    const auto echo = game->NextOf(MSGCHAT);
    ASSERT_TRUE(echo);
    const auto echoed = ReadBody(*echo, ReadChatInfo);
    ASSERT_TRUE(echoed);
    // Compares the whole record, so a change to the room, kind, sender or text on the way through
    // the server would show.
    EXPECT_TRUE(*echoed == chat);
}

// Two kinds of refusal: 113005 for a number that is no room to enter, and 113000 for a user who
// cannot prove who he is. In the last row number and digest fit each other, but the token was
// given to tester, which is enough to be refused.
TEST_F(Platform, EnteringRefusals) {
    const std::string token = Token();
    const struct {
        const char* name;
        int room;
        int user;
        const char* digest;
        bool goodToken;
        int result;
    } cases[] = {
        {"no such room", 4242, 10001, kTesterDigest, true, 113005},
        {"a match item is no room to enter", 7, 10001, kTesterDigest, true, 113005},
        {"wrong digest", 1001, 10001, kPlayer2Digest, true, 113000},
        {"a token never given", 1001, 10001, kTesterDigest, false, 113000},
        {"another user", 1001, 10002, kPlayer2Digest, true, 113000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The false token has the right length of 16, so it is refused for its value and not for
        // its size.
        auto game = Enter(c.room, c.user, c.digest, c.goodToken ? token : std::string(16, 'x'));
        const auto result = NextResult(*game);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->result, c.result);
        // A refused user must not be able to read the room's lists over the same link, so the
        // request has to stay without an answer.
        game->Send(MSGGSGETDATA, GetDataReq{c.room, MSGPLAYERLIST}, WriteGetDataReq);
        EXPECT_TRUE(game->Drain(150ms).empty());
    }
}

// Two users in one room hear of each other's coming, seat and going.
TEST_F(Platform, TwoUsersInOneRoom) {
    const std::string first = Token();
    const std::string second = Token("player2", kPlayer2Digest);
    // The order matters: the first user's result is awaited before the second enters, because he
    // has to be in the room already to hear of the arrival.
    auto a = Enter(1001, 10001, kTesterDigest, first);
    ASSERT_TRUE(NextResult(*a));
    auto b = Enter(1001, 10002, kPlayer2Digest, second);
    ASSERT_TRUE(NextResult(*b));
    const auto arrived = peertest::NextArrival(*a);
    ASSERT_TRUE(arrived);
    EXPECT_EQ(arrived->lead, 0);
    EXPECT_EQ(arrived->player.userNumber, 10002);
    // The flag is the character '0', which is 48 in ASCII, and not the number zero.
    EXPECT_EQ(arrived->player.flag, '0');

    SeatChangeInfo ask{.roomId = 1001,
                       .areaId = 1,
                       .userNumber = 10002,
                       .fromTable = -1,
                       .fromSeat = -1,
                       .toTable = 3,
                       .toSeat = 0};
    // The second user makes the move, but the check is made on the first user's link, to show that
    // the news reaches the others in the room.
    b->Send(MSGPLAYERCHANGESEAT, ask, WriteSeatChangeInfo);
    const auto seen = a->NextOf(MSGPLAYERCHANGESEAT);
    ASSERT_TRUE(seen);
    EXPECT_EQ(ReadBody(*seen, ReadSeatChangeInfo)->toTable, 3);

    // Leaving stands him up first, then tells the room he left.
    b->Send(MSGPLAYERACT,
            PlayerActInfo{.roomId = 1001, .action = 0, .areaId = 1, .userNumber = 10002},
            WritePlayerActInfo);
    // The move to table 3 was already taken from this link, so the next seat change is the
    // standing up, with -1 as its table. The notice of leaving is read after it, which fixes the
    // order of the two.
    const auto stood = a->NextOf(MSGPLAYERCHANGESEAT);
    ASSERT_TRUE(stood);
    EXPECT_EQ(ReadBody(*stood, ReadSeatChangeInfo)->toTable, -1);
    const auto left = a->NextOf(MSGPLAYERACT);
    ASSERT_TRUE(left);
    const auto act = ReadBody(*left, ReadPlayerActInfo);
    ASSERT_TRUE(act);
    EXPECT_EQ(act->action, 0);
    EXPECT_EQ(act->userNumber, 10002);

    // A user whose link drops leaves too.
    auto c = Enter(1001, 10002, kPlayer2Digest, second);
    ASSERT_TRUE(NextResult(*c));
    // Destroying the client side drops the link without a leave message. The notice awaited below
    // must therefore come from the server's own handling of the lost connection.
    c.reset();
    const auto gone = a->NextOf(MSGPLAYERACT);
    ASSERT_TRUE(gone);
    EXPECT_EQ(ReadBody(*gone, ReadPlayerActInfo)->userNumber, 10002);
}

// The first two rows send a bare header (length, id, 16 zero bytes) with a length out of range.
// Their journal id is 0 although the headers name 10001 and 11001. In the other rows the length is
// good and the id is kept. The short body holds two 32-bit integers, 8 bytes, and the reader fails
// on the third: 4 wanted, 0 left.
TEST_F(Platform, MalformedFramesCloseOnlyTheirConnection) {
    const struct {
        const char* name;
        Server server;
        std::string bytes;
        int id;
        const char* reason;
    } cases[] = {
        {"negative body length", Server::kAuth,
         Testing::CWire().i16(-1).i16(10001).fill(16, 0).String(), 0, "frame body length -1"},
        {"oversized body length", Server::kLobby,
         Testing::CWire().i16(10201).i16(11001).fill(16, 0).String(), 0, "frame body length 10201"},
        {"short body", Server::kGame,
         Peer::EncodeFrame(MSGGSPLAYERSTATE, Testing::CWire().i32(1).i32(1).String()),
         MSGGSPLAYERSTATE, "short int32: 4 bytes wanted, 0 left"},
        {"string longer than its field", Server::kSignUp,
         Peer::EncodeFrame(MSGSSLOGIN,
                           Testing::CWire().i32(1).i32(1).str(std::string(40, 'A')).String()),
         MSGSSLOGIN, "string of 40 bytes for a field of 34"},
        {"heartbeat of three bytes", Server::kAuth, Peer::EncodeFrame(1, "abc"), 1,
         "heartbeat body of 3 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Connected before the bad bytes go out, and used for a login after them. In the two auth
        // rows it is a neighbour on the very server that received the bad frame.
        auto bystander = Connect(Server::kAuth);
        auto side = Connect(c.server);
        // The journal's length before the send is the start of the search. Two rows go to the auth
        // server, so without it the last row could find the entry of the first.
        const size_t from = platform.Journal().Count();
        side->SendRaw(c.bytes);
        const auto entry = platform.Journal().WaitFor(
            [&](const Peer::JournalEntry& e) {
                return e.server == Peer::ServerName(c.server) && e.name == "MALFORMED";
            },
            5s, from);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->id, c.id);
        EXPECT_EQ(entry->Field("reason"), c.reason);
        EXPECT_TRUE(side->WaitClosed());
        // The platform and its other connections go on.
        const auto result = AuthLogin(*bystander, "tester", kTesterDigest);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->result, 0);
    }
}

// Fixes the text of journal lines: server, connection index, message id, name, then the fields.
// Three frames go out on one auth link, and neither the heartbeat nor the stray id may close it,
// since the login behind them must still be answered.
TEST_F(Platform, HeartbeatsParamsAndStrayIdsAreJournalled) {
    auto side = Connect(Server::kAuth);
    side->SendRaw(Peer::EncodeFrame(1, Testing::CWire().i16(180).String()));
    // A lobby login sent to the auth server. The three bytes are no valid login body, yet the
    // entry reads UNEXPECTED and gives just their count.
    Peer::Frame stray = Peer::MakeFrame(MSGLSLOGIN, "xyz");
    side->SendRaw(Peer::EncodeFrame(stray));
    LoginReq login{.account = "tester", .areaId = 1, .digest = kTesterDigest, .mac = kMac};
    // The body is written by hand because the frame's parameters have to be set before it is
    // encoded. The buffer is larger than needed, and Used() tells how many bytes belong to the
    // body.
    std::vector<uint8_t> buffer(10200, 0);
    MsgStream s = MsgStream::ForWriting(buffer.data(), buffer.size());
    WriteAuthLoginReq(s, login);
    Peer::Frame withParams = Peer::MakeFrame(
        MSGAUTHLOGIN, std::string(buffer.begin(), buffer.begin() + static_cast<long>(s.Used())));
    withParams.param[1] = 7;
    side->SendRaw(Peer::EncodeFrame(withParams));
    // The login goes out last, so its reply shows that the frames before it have been handled too.
    // Reading the journal earlier could miss lines.
    ASSERT_TRUE(side->NextOf(MSGAUTHLOGINRE));
    const auto entries = platform.Journal().Entries();
    std::vector<std::string> lines;
    for (const Peer::JournalEntry& e : entries) {
        if (e.server == "auth") lines.push_back(Peer::FormatJournalLine(e));
    }
    // One line for the opening of the link and one for each of the three frames. The exact count
    // also rules out extra entries.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "auth 0 0 OPEN");
    EXPECT_EQ(lines[1], "auth 0 1 HEARTBEAT value=180");
    EXPECT_EQ(lines[2], "auth 0 11001 UNEXPECTED bytes=3");
    EXPECT_EQ(lines[3],
              "auth 0 10001 MSGAUTHLOGIN lead=0 account=tester areaid=1 user=0 zero=0 digest=ok "
              "mac=00-1A-2B-3C-4D-5E token=ok params=0,7,0,0");
}

// A script set for a server and message id answers in place of the world; one that returns nothing
// lets the world answer as usual. The test goes through both cases, then a reply that also closes
// the link, and in the end the removal of the scripts.
TEST_F(Platform, ScriptedAnswersReplaceTheWorlds) {
    std::string token = Token();
    // A refusal of a free seat, as later tests need hostile answers.
    platform.SetOverride(Server::kGame, MSGPLAYERCHANGESEAT, [](const Peer::Incoming& in) {
        EXPECT_EQ(in.body.Int("toseat"), 2);
        return Peer::Reply{{Peer::Result(MSGPLAYERCHANGESEAT, 113012)}};
    });
    // A script that passes leaves the world's answer.
    int entries = 0;
    // The script holds a reference to the local counter, so the counter has to live as long as the
    // script can run; ClearOverrides() further down takes it out before the test ends.
    platform.SetOverride(Server::kGame, MSGGSCLIENTENTER,
                         [&entries](const Peer::Incoming&) -> std::optional<Peer::Reply> {
                             ++entries;
                             return std::nullopt;
                         });
    auto game = Enter(1001, 10001, kTesterDigest, token);
    const auto entered = NextResult(*game);
    ASSERT_TRUE(entered);
    EXPECT_EQ(entered->result, 0);
    EXPECT_EQ(entries, 1);
    SeatChangeInfo ask{.roomId = 1001,
                       .areaId = 1,
                       .userNumber = 10001,
                       .fromTable = -1,
                       .fromSeat = -1,
                       .toTable = 0,
                       .toSeat = 2};
    // Without the script this very move succeeds and brings a seat change and a status. A lone
    // result shows that the script replaced the world's action and was not added to it.
    game->Send(MSGPLAYERCHANGESEAT, ask, WriteSeatChangeInfo);
    const std::vector<int> ids = game->Drain();
    EXPECT_EQ(ids, std::vector<int>{MSGRESULT});  // no seat change, no status

    // A script that answers and closes.
    platform.SetOverride(Server::kAuth, MSGAUTHLOGIN, [](const Peer::Incoming&) {
        // The second member of the reply asks for the link to be closed. The client still gets the
        // result first, so the frame goes out before the close.
        return Peer::Reply{
            {Peer::MakeFrame(MSGAUTHLOGINRE, Peer::AuthLoginResultBody(110003, 0, "", "abc"))},
            true};
    });
    auto auth = Connect(Server::kAuth);
    const auto result = AuthLogin(*auth, "tester", kTesterDigest);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->result, 110003);
    EXPECT_EQ(result->text.Str(), "abc");
    EXPECT_TRUE(auth->WaitClosed());

    platform.ClearOverrides();
    auto again = Connect(Server::kAuth);
    // The same login that the script answered with 110003 now gets the world's 0.
    EXPECT_EQ(AuthLogin(*again, "tester", kTesterDigest)->result, 0);
}

TEST_F(Platform, TestsSendAndCloseOnAnyConnection) {
    auto lobby = Connect(Server::kLobby);
    // A client's connect can return before the server has registered the link. Waiting for OPEN
    // makes sure that connection 0 exists when the test sends to it by index.
    ASSERT_TRUE(platform.Journal().WaitFor(
        [](const Peer::JournalEntry& e) { return e.server == "lobby" && e.name == "OPEN"; }, 5s));
    // Sent without a request from the client, which is how a test can push a message to a link it
    // picks.
    platform.Send(Server::kLobby, 0, Peer::MakeFrame(MSGSYSSYNC, Testing::CWire().i32(5).String()));
    const auto sync = lobby->Next();
    ASSERT_TRUE(sync);
    EXPECT_EQ(sync->type, MSGSYSSYNC);
    platform.Close(Server::kLobby, 0);
    EXPECT_TRUE(lobby->WaitClosed());
    EXPECT_TRUE(platform.Journal().WaitFor(
        [](const Peer::JournalEntry& e) { return e.server == "lobby" && e.name == "CLOSE"; }, 5s));
}

TEST_F(Platform, TheHostJournalsEveryRequest) {
    Testing::CHttpHost& host = platform.Host();
    EXPECT_EQ(platform.BaseUrl(), host.Url("/"));
    // Through the host's own client-free path: a raw request on a socket.
    Testing::CTcpPeer client;
    const int index = client.Connect(host.Port());
    ASSERT_GE(index, 0);
    client.Send(index, "GET /Update/versioncombine.zip HTTP/1.1\r\nHost: x\r\n\r\n");
    // The host closes the connection after its answer, so the close is the sign that the whole
    // reply has been received.
    ASSERT_TRUE(client.WaitForPeerClosed(index));
    // rfind with position 0 looks at the start of the text alone: 0 means that the reply begins
    // with this status, and a mismatch gives npos.
    EXPECT_EQ(client.Received(index).rfind("HTTP/1.1 404", 0), 0u);
    const auto entry = platform.Journal().WaitFor(
        [](const Peer::JournalEntry& e) { return e.server == "config"; }, 5s);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "GET");
    EXPECT_EQ(entry->Field("path"), "/Update/versioncombine.zip");
    EXPECT_EQ(entry->Field("status"), "404");

    Testing::CTcpPeer again;
    const int second = again.Connect(host.Port());
    // The path differs from the first request by its double slash alone and gets 200 instead of
    // 404. The host matches the path as written; folding the two slashes into one would break
    // this.
    again.Send(second, "GET /Update//versioncombine.zip HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(again.WaitForPeerClosed(second));
    EXPECT_EQ(again.Received(second).rfind("HTTP/1.1 200", 0), 0u);
}

}  // namespace
