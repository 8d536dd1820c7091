// The lobby server's services: mail marks and claims, purchases, task actions, the allowance,
// the gift bag, cards and the lucky wheel, spoken with the lobby's own request writers and read
// with its readers; and the bodies they bring against tables written from the field lists.
#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <string>
#include <vector>

#include "protocol/CommonBodies.h"
#include "protocol/LobbyBodies.h"
#include "testing/TempDir.h"
#include "testing/Wire.h"
#include "testing/peer/AnswerBodies.h"
#include "testing/peer/ConfigFiles.h"
#include "testing/peer/tests/PlatformFixture.h"
#include "util/TimeUtil.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using namespace std::chrono_literals;
using Peer::Server;
using peertest::CLobbySide;
using peertest::kMac;
using peertest::kTesterDigest;
using peertest::ReadBody;
using peertest::TesterAsk;
using Testing::CWire;

constexpr int kTester = 10001;
constexpr char kTesterSafe[] = "55E965CDE7A21F347ABE8622CCB2C115";  // "888888"
constexpr char kCard[] = "5B03C1F1DE70DD1B8C3E7B3D6C6EE2E4";        // not a card of the world

struct Result {
    int result = -1;
    int value1 = 0, value2 = 0;
    std::string text;
};

// An item change as MSGREFRESHPLAYERITEM tells it.
struct ItemChange {
    int item, action, count;
    bool operator==(const ItemChange&) const = default;
};

class PlatformServices : public peertest::PlatformFixture {
  protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        lobby = LogIn("tester", kTester, kTesterDigest);
    }
    Result Answer(int requestId) {
        Result r;
        const auto frame = lobby->NextOf(MSGRESULT);
        const auto read = frame ? ReadBody(*frame, ReadResultInfo) : nullptr;
        if (!read) return r;
        EXPECT_EQ(read->requestId, requestId);
        return Result{read->result, read->value1, read->value2, read->text.Str()};
    }
    // The item changes and other frames that follow an answer, until the link is quiet.
    std::vector<ItemChange> Changes(std::vector<int>* others = nullptr) {
        std::vector<ItemChange> changes;
        while (auto frame = lobby->Next(200ms)) {
            if (frame->type != MSGREFRESHPLAYERITEM) {
                if (others) others->push_back(frame->type);
                continue;
            }
            const auto act = ReadBody(*frame, ReadPropActInfo);
            EXPECT_TRUE(act);
            if (!act) continue;
            EXPECT_EQ(act->value[1], kTester);
            changes.push_back({act->value[2], act->value[3], act->value[4]});
        }
        return changes;
    }
    // Ingots, carried and bank gold from the next player values.
    std::vector<int> Values() {
        const auto frame = lobby->NextOf(MSGPLAYERVALUE);
        if (!frame) return {};
        const auto v =
            ReadBody(Peer::MakeFrame(frame->type, frame->body.substr(8)), ReadPlayerValueInfo);
        return v ? std::vector<int>{v->value2, v->value3, v->value4} : std::vector<int>{};
    }
    void MarkMail(int mailId, int action) {
        lobby->Send(MSGMARKMAIL, MarkMailReq{static_cast<int16_t>(action), 1, kTester, mailId},
                    WriteMarkMailReq);
    }
    void Buy(int goods, int count, const char* digest) {
        BuyItemReq req{.goodsId = goods,
                       .count = static_cast<int16_t>(count),
                       .areaId = 1,
                       .userNumber = kTester,
                       .digest = digest};
        lobby->Send(MSGBUYITEM, req, WriteBuyItemReq);
    }
    void TaskAct(int action, int task) {
        lobby->Send(MSGPLAYERTASKACT, TaskActReq{{action, 1, kTester, task}}, WriteIntQuad);
    }
    void Card(const std::string& digest) {
        CdKeyReq req{.areaId = 1, .userNumber = kTester, .cardNumber = "CARD"};
        req.digest.Set(digest);
        lobby->Send(MSGLSCDKEY, req, WriteCdKeyReq);
    }

    std::unique_ptr<CLobbySide> lobby;
};

TEST(ServiceBodies, ItemChangeAndMailsFiveToABody) {
    const int values[7] = {1, 10001, 200, 1, 1, 1, 10001};
    const std::string bytes = Peer::PropActBody(values);
    EXPECT_EQ(bytes, CWire().i32(1).i32(10001).i32(200).i32(1).i32(1).i32(1).i32(10001).String());
    const auto act = ReadBody(Peer::MakeFrame(MSGREFRESHPLAYERITEM, bytes), ReadPropActInfo);
    ASSERT_TRUE(act);
    EXPECT_EQ(act->value[2], 200);

    Peer::Account a;
    a.userNumber = 10001;
    for (int id = 1; id <= 7; ++id) a.mails.push_back({id, "s", "t", "c", "", 0, 0});
    const auto bodies = Peer::MailListBodies(1, a);
    ASSERT_EQ(bodies.size(), 2u);
    std::vector<int> ids;
    for (const std::string& body : bodies) {
        const auto list = ReadBody(Peer::MakeFrame(MSGPLAYERMAILINFO, body), ReadPlayerMailList);
        ASSERT_TRUE(list);
        for (int i = 0; i < list->count; ++i) ids.push_back(list->mails[i].mailId);
    }
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    a.mails.clear();
    EXPECT_EQ(Peer::MailListBodies(1, a).size(), 1u);  // an empty list still goes out
}

// The host holds each match item's banner under matchdsplink, a picture the lobby can draw.
TEST(ServiceFiles, TheMatchBannerIsAPicture) {
    testdir::TempDir dir;
    const Peer::Endpoints endpoints{"http://127.0.0.1:1/", 2, 3, 4, 5};
    ASSERT_TRUE(Peer::WriteHostFiles(dir.path(), Peer::DefaultWorld(), endpoints));
    const QImage banner(QString::fromStdString(dir / "match/7.png"));
    ASSERT_FALSE(banner.isNull());
    EXPECT_EQ(banner.size(), QSize(300, 200));
    EXPECT_EQ(banner.pixelColor(150, 100), QColor(236, 180, 36));
    EXPECT_TRUE(QImage::fromData(QByteArray::fromStdString(Peer::SolidPng(3, 2, 1, 2, 3))).size() ==
                QSize(3, 2));
}

TEST_F(PlatformServices, MailClaimsTakeTheAttachmentsOnce) {
    MarkMail(511, 3);
    const Result claimed = Answer(MSGMARKMAIL);
    EXPECT_EQ(claimed.result, 0);
    EXPECT_EQ(claimed.value1, 511);
    EXPECT_EQ(Changes(), (std::vector<ItemChange>{{22, 0, 2}, {60, 0, 1}, {200, 0, 1}}));

    const struct {
        int mail;
        int result;
    } refused[] = {{511, 100071}, {503, 100072}, {999, 100070}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.mail);
        MarkMail(c.mail, 3);
        EXPECT_EQ(Answer(MSGMARKMAIL).result, c.result);
        EXPECT_TRUE(Changes().empty());
    }

    // Marking read is not answered; the mail comes read from then on.
    MarkMail(505, 2);
    EXPECT_TRUE(lobby->Drain(200ms).empty());
    const PlayerInfoReq ask = TesterAsk(0x30);
    lobby->Send(MSGREQPLAYERINFO, ask, WritePlayerInfoReq);
    ASSERT_TRUE(lobby->NextOf(MSGPLAYERITEMINFO));
    std::map<int, int> read, items;
    for (int body = 0; body < 3; ++body) {
        const auto frame = lobby->NextOf(MSGPLAYERMAILINFO);
        ASSERT_TRUE(frame);
        const auto list = ReadBody(*frame, ReadPlayerMailList);
        ASSERT_TRUE(list);
        for (int i = 0; i < list->count; ++i) read[list->mails[i].mailId] = list->mails[i].value5;
    }
    EXPECT_EQ(read.size(), 12u);
    EXPECT_EQ(read[505], 1);
    EXPECT_EQ(read[506], 0);
}

TEST_F(PlatformServices, PurchasesPayFromTheBankOrInIngots) {
    // tester: 100000 in the bank, 20 ingots.
    const struct {
        const char* name;
        int goods, count;
        const char* digest;
        int result;
    } refused[] = {
        {"a wrong safe password", 1, 1, kCard, 100007},
        {"no such goods", 99, 1, kTesterSafe, 100060},
        {"a price type that cannot be paid", 7, 1, kTesterSafe, 100063},
        {"no count", 1, 0, kTesterSafe, 100063},
        {"more ingots than he has", 2, 3, kTesterSafe, 100064},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        Buy(c.goods, c.count, c.digest);
        EXPECT_EQ(Answer(MSGBUYITEM).result, c.result);
        std::vector<int> others;
        EXPECT_TRUE(Changes(&others).empty());
        EXPECT_TRUE(others.empty());
    }
    EXPECT_EQ(platform.Journal().WaitFor(Peer::Received("lobby", MSGBUYITEM), 1s)->Field("digest"),
              "bad");

    // Three small horns at the discounted 100 each, into the bag.
    Buy(1, 3, kTesterSafe);
    const Result bought = Answer(MSGBUYITEM);
    EXPECT_EQ(bought.result, 0);
    EXPECT_EQ(bought.value1, 1);
    EXPECT_EQ(bought.value2, 0x02);
    std::vector<int> others;
    EXPECT_EQ(Changes(&others), (std::vector<ItemChange>{{22, 0, 3}}));
    EXPECT_EQ(others, (std::vector<int>{MSGPLAYERVALUE}));
    // Values() reads the next values: buy once more, a flag for 10 ingots.
    Buy(5, 1, kTesterSafe);
    EXPECT_EQ(Answer(MSGBUYITEM).result, 0);
    EXPECT_EQ(Values(), (std::vector<int>{10, 52000, 99700}));
}

TEST_F(PlatformServices, TasksAreAcceptedAndTheirRewardsMailed) {
    TaskAct(0, 302);
    Result r = Answer(MSGPLAYERTASKACT);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.value1, 302);
    EXPECT_EQ(r.value2, 1);
    const auto tasks = lobby->NextOf(MSGPLAYERTASKINFO);
    ASSERT_TRUE(tasks);
    const auto list = ReadBody(*tasks, ReadPlayerTaskList);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count, 4);
    EXPECT_EQ(list->tasks[1].base[2], 302);
    EXPECT_EQ(list->tasks[1].base[5], 1);  // the status

    const struct {
        int action, task, result;
    } refused[] = {{0, 302, 100110}, {2, 303, 100103}, {0, 999, 100100}, {1, 301, 100103}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.task);
        TaskAct(c.action, c.task);
        EXPECT_EQ(Answer(MSGPLAYERTASKACT).result, c.result);
    }

    // The claimable task ends (3) and its reward comes as a mail of its own, the thirteenth.
    TaskAct(2, 304);
    r = Answer(MSGPLAYERTASKACT);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.value2, 3);
    ASSERT_TRUE(lobby->NextOf(MSGPLAYERTASKINFO));
    const auto mail = lobby->NextOf(MSGPLAYERMAILINFO);
    ASSERT_TRUE(mail);
    const auto mails = ReadBody(*mail, ReadPlayerMailList);
    ASSERT_TRUE(mails);
    ASSERT_EQ(mails->count, 1);
    EXPECT_EQ(mails->mails[0].title.Str(), "任务奖励");
    EXPECT_EQ(mails->mails[0].attachment.Str(), "1:200:2,1:21:1");
    EXPECT_GT(mails->mails[0].mailId, 511);
}

TEST_F(PlatformServices, ATasksEndTimeStandsOnTheClockTheLobbyReads) {
    // Task 301 of the world ends 120 s after the platform first hands it out.
    const PlayerInfoReq ask = TesterAsk(0x10000);
    lobby->Send(MSGREQPLAYERINFO, ask, WritePlayerInfoReq);
    const auto tasks = lobby->NextOf(MSGPLAYERTASKINFO);
    ASSERT_TRUE(tasks);
    const auto list = ReadBody(*tasks, ReadPlayerTaskList);
    ASSERT_TRUE(list);
    ASSERT_GE(list->count, 1);
    ASSERT_EQ(list->tasks[0].base[2], 301);
    const int64_t left = list->tasks[0].base[4] - GetNowMs() / 1000;
    EXPECT_GT(left, 60) << "the task list would show another remaining time than two minutes";
    EXPECT_LE(left, 120);
}

TEST_F(PlatformServices, AllowanceGiftBagCardsAndWheelAnswerOnce) {
    // tester: 52000 carried and 100000 in the bank, under the threshold of 200000; once a day.
    lobby->Send(MSGLSSINGUP, UserIdInfo{1, kTester}, WriteUserIdInfo);
    Result r = Answer(MSGLSSINGUP);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.value1, 3000);
    EXPECT_EQ(r.value2, 1);
    EXPECT_EQ(Values(), (std::vector<int>{20, 55000, 100000}));
    lobby->Send(MSGLSSINGUP, UserIdInfo{1, kTester}, WriteUserIdInfo);
    r = Answer(MSGLSSINGUP);
    EXPECT_EQ(r.result, 111050);
    EXPECT_EQ(r.value1, 1);

    lobby->Send(MSGLSGIFTBAG, UserIdInfo{1, kTester}, WriteUserIdInfo);
    r = Answer(MSGLSGIFTBAG);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.value1, 5000);
    EXPECT_EQ(Values(), (std::vector<int>{20, 55000, 105000}));
    lobby->Send(MSGLSGIFTBAG, UserIdInfo{1, kTester}, WriteUserIdInfo);
    EXPECT_EQ(Answer(MSGLSGIFTBAG).result, 111070);

    const std::string card = platform.GetWorld().cards.at(0).digest;
    const std::string gift = platform.GetWorld().cards.at(1).digest;
    const struct {
        std::string digest;
        bool ok;
        const char* text;
    } cards[] = {{card, true, ""}, {card, false, ""}, {gift, true, "GIT"}, {kCard, false, ""}};
    for (const auto& c : cards) {
        SCOPED_TRACE(c.digest);
        Card(c.digest);
        r = Answer(MSGLSCDKEY);
        EXPECT_EQ(r.result == 0, c.ok);
        EXPECT_EQ(r.text, c.text);
    }
    EXPECT_EQ(platform.Journal().WaitFor(Peer::Received("lobby", MSGLSCDKEY), 1s)->Field("digest"),
              "hidden");

    // Three tickets: three spins win the prizes in turn, each taking one; then none is left.
    std::vector<int> prizes;
    for (int spin = 0; spin < 3; ++spin) {
        lobby->SendBody(MSGLSBIGWHEEL, "");
        r = Answer(MSGLSBIGWHEEL);
        EXPECT_EQ(r.result, 0);
        prizes.push_back(r.value1);
        EXPECT_EQ(Changes(), (std::vector<ItemChange>{{200, 1, 1}}));
    }
    EXPECT_EQ(prizes, (std::vector<int>{3, 1, 3}));
    lobby->SendBody(MSGLSBIGWHEEL, "");
    EXPECT_EQ(Answer(MSGLSBIGWHEEL).result, 100053);
}

// A use that goes through is told as the item acted on and never answered with a result (the
// lobby shows every result of a use as a failure); a refused one is answered with its reason.
TEST_F(PlatformServices, ItemsUsedInTheLobbyAreTakenOrRefused) {
    const auto use = [&](int item) {
        lobby->Send(
            MSGPLAYERITEMACT,
            ItemActReq{
                .areaId = 1, .userNumber = kTester, .itemId = item, .value1 = 1, .value2 = kTester},
            WriteItemActReq);
    };
    // tester holds one rename card.
    use(60);
    std::vector<int> others;
    EXPECT_EQ(Changes(&others), (std::vector<ItemChange>{{60, 1, 1}}));
    EXPECT_TRUE(others.empty()) << "a use that went through was answered";
    const struct {
        int item;
        int result;
    } refused[] = {
        {60, 100051},                  // used up
        {999, 100051},                 // never owned
        {21, 100050},                  // horns go with their lines
        {22, 100050},  {200, 100050},  // tickets with the wheel
        {5, 100050},                   // a room's item
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.item);
        use(c.item);
        const Result r = Answer(MSGPLAYERITEMACT);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.value1, c.item);
        EXPECT_TRUE(Changes().empty());
    }
}

// In a room: a horn's line takes a horn and tells its sender before the line goes out, and
// without a horn the line goes nowhere; a room's item the player lacks is refused.
TEST_F(PlatformServices, HornLinesTakeAHornAndRoomItemsAreRefused) {
    auto game = Enter(1001, kTester, kTesterDigest, Token());
    const auto entered = game->NextOf(MSGRESULT);
    ASSERT_TRUE(entered);
    ASSERT_EQ(ReadBody(*entered, ReadResultInfo)->result, 0);
    game->Drain(200ms);
    // What follows a request on the game link: item changes as (item, action, count), lines
    // as their chat kind, results as their reason.
    const auto after = [&] {
        std::vector<std::string> seen;
        while (auto frame = game->Next(200ms)) {
            if (frame->type == MSGREFRESHPLAYERITEM) {
                const auto act = ReadBody(*frame, ReadPropActInfo);
                EXPECT_TRUE(act);
                if (!act) continue;
                EXPECT_EQ(act->value[1], kTester);
                seen.push_back("item " + std::to_string(act->value[2]) + " " +
                               std::to_string(act->value[3]) + " " + std::to_string(act->value[4]));
            } else if (frame->type == MSGCHAT) {
                seen.push_back("line " + std::to_string(ReadBody(*frame, ReadChatInfo)->kind));
            } else if (frame->type == MSGRESULT) {
                const auto r = ReadBody(*frame, ReadResultInfo);
                EXPECT_EQ(r->requestId, MSGPLAYERITEMACT);
                seen.push_back("refused " + std::to_string(r->result));
            }
        }
        return seen;
    };
    using Seen = std::vector<std::string>;
    const auto line = [&](int kind) {
        ChatInfo chat{.roomId = 1001, .kind = kind, .sender = "测试玩家", .text = "喇叭"};
        game->Send(MSGGSCHAT, chat, WriteChatInfo);
        return after();
    };
    // Two big horns (21), five small ones (22).
    EXPECT_EQ(line(3), (Seen{"item 21 1 1", "line 3"}));
    EXPECT_EQ(line(3), (Seen{"item 21 1 1", "line 3"}));
    EXPECT_EQ(line(3), Seen{});
    EXPECT_EQ(line(4), (Seen{"item 22 1 1", "line 4"}));
    EXPECT_EQ(line(6), Seen{"line 6"});

    const struct {
        int item;
        const char* seen;
    } uses[] = {
        {5, "refused 100051"},   // not owned
        {23, "refused 100054"},  // tester's score is not negative
        {60, "refused 100050"},  // a lobby's item
        {21, "refused 100050"},  // horns go with their lines
    };
    for (const auto& u : uses) {
        SCOPED_TRACE(u.item);
        game->Send(MSGPLAYERITEMACT,
                   ItemActReq{.areaId = 1,
                              .userNumber = kTester,
                              .itemId = u.item,
                              .value1 = 1,
                              .value2 = kTester},
                   WriteItemActReq);
        EXPECT_EQ(after(), Seen{u.seen});
    }
}

TEST_F(PlatformServices, AnotherUsersRequestIsOnlyJournalled) {
    lobby->Send(MSGLSGIFTBAG, UserIdInfo{1, 10002}, WriteUserIdInfo);
    EXPECT_TRUE(lobby->Drain(200ms).empty());
    EXPECT_TRUE(platform.Journal().WaitFor(Peer::Received("lobby", MSGLSGIFTBAG), 1s));
}

}  // namespace
