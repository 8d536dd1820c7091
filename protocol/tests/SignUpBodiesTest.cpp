/*
 * Pins down the wire form of the sign-up message bodies. The first test checks records against
 * hand-laid bytes in both directions through golden::Run; the others read lists at and over their
 * limits. A match list that is too long is refused, while id, number and award lists are cut, and
 * what is cut off stays in the stream for the next read.
 */
#include "protocol/SignUpBodies.h"
#include "protocol/tests/Golden.h"

namespace {

using golden::Both;
using golden::Wire;

const char kDigest[] = "94E304F6984ED9607382B7FBB6133EE4";

// One match entry on the wire: the 4th and 5th integers are value2, value1.
void Match(Wire& w, int i) {
    // One entry is 4 + 4 + 2 + 5 * 4 = 30 bytes. The index i goes into the first two integers, so
    // that entries can be told apart.
    w.i32(100 + i).i32(200 + i).i16(1).i32(2).i32(1).i32(3).i32(4).i32(5);
}

TEST(SignUpBodies, GoldenBytes) {
    SignUpLoginReq login{.areaId = 3, .userNumber = 9, .digest = kDigest, .token = {}};
    // Marks the last of the 16 token bytes, which shows where the block ends. On the wire a 16-bit
    // 0 stands between the digest and the token.
    login.token[15] = 0xAB;
    Wire matches = Wire().i16(2);
    Match(matches, 0);
    Match(matches, 1);
    // The match, id and number lists have a 16-bit count, but MatchAwardInfo has a 32-bit one.
    golden::Run({
        Both("SignUpLoginReq", login, Wire().i32(3).i32(9).str(kDigest).i16(0).fill(15, 0).u8(0xAB),
             ReadSignUpLoginReq, WriteSignUpLoginReq),
        Both("MatchList",
             MatchList{.count = 2,
                       .matches = {{100, 200, 1, 1, 2, 3, 4, 5}, {101, 201, 1, 1, 2, 3, 4, 5}}},
             matches, ReadMatchList, WriteMatchList),
        Both("MatchIdList", MatchIdList{.count = 3, .ids = {7, 8, 9}},
             Wire().i16(3).i32(7).i32(8).i32(9), ReadIdList, WriteIdList),
        Both("SignUpNumberList", SignUpNumberList{.count = 1, .entries = {{5, 6, 42}}},
             Wire().i16(1).i32(5).i32(6).i32(42), ReadSignUpNumberList, WriteSignUpNumberList),
        Both("MatchIOReq", MatchIOReq{.matchId = 12, .roomId = 34, .signUp = 1},
             Wire().i32(12).i32(34).i32(1), ReadMatchIOReq, WriteMatchIOReq),
        Both("MatchIOResult", MatchIOResult{{1, 2, 1, 0, 5, 6}},
             Wire().i32(1).i32(2).i32(1).i32(0).i32(5).i32(6), ReadIntSix, WriteIntSix),
        Both("JoinMatchInfo", JoinMatchInfo{.matchId = 77}, Wire().i32(77), ReadJoinMatchInfo,
             WriteJoinMatchInfo),
        Both("MatchAwardInfo",
             MatchAwardInfo{
                 .count = 2, .awards = {"冠军", "比赛 2"}, .value1 = 1, .value2 = 2, .value3 = 3},
             Wire().i32(2).str("\xB9\xDA\xBE\xFC").str("\xB1\xC8\xC8\xFC 2").i32(1).i32(2).i32(3),
             ReadMatchAwardInfo, WriteMatchAwardInfo),
    });
}

// MSGSSMATCHLIST: int32, MatchList, MatchIdList, read one after the other.
golden::Bytes MatchListBody(int matches) {
    Wire w = Wire().i32(5).i16(matches);
    for (int i = 0; i < matches; ++i) Match(w, i);
    w.i16(2).i32(1111).i32(2222);
    return w.bytes();
}

TEST(SignUpBodies, MatchListOf50IsFollowedByItsIdsAnd51Refused) {
    const golden::Bytes body = MatchListBody(50);
    MsgStream s = MsgStream::ForReading(body.data(), body.size());
    int32_t lead = 0;
    auto list = std::make_unique<MatchList>();
    MatchIdList ids{};
    // The three parts must be read in this order from one stream. A match entry read with a wrong
    // size would shift the ids behind it.
    s.ReadInt32(lead);
    ReadMatchList(s, *list);
    ReadIdList(s, ids);
    EXPECT_EQ(lead, 5);
    EXPECT_EQ(list->count, 50);
    EXPECT_EQ(list->matches[49].itemId, 149);
    EXPECT_EQ(list->matches[49].value1, 1);
    EXPECT_EQ(list->matches[49].value2, 2);
    EXPECT_EQ(ids.count, 2);
    EXPECT_EQ(ids.ids[1], 2222);
    EXPECT_EQ(s.Left(), 0u);

    const golden::Bytes over = MatchListBody(51);
    // Drops the leading int32, because ReadMatchList expects the count first.
    EXPECT_EQ(golden::Outcome(golden::Bytes(over.begin() + 4, over.end()), ReadMatchList),
              "agpro2");
    EXPECT_EQ(golden::ReadAll(Wire().i16(-1).bytes(), ReadMatchList)->count, 0);
}

TEST(SignUpBodies, CountsReadAsTheirLimit) {
    Wire ids = Wire().i16(25);
    for (int i = 0; i < 25; ++i) ids.i32(i);
    size_t left = 0;
    const auto idList = golden::ReadAll(ids.bytes(), ReadIdList, &left);
    EXPECT_EQ(idList->count, 20);
    EXPECT_EQ(idList->ids[19], 19);
    // Ids 20 to 24, four bytes each, are left unread.
    EXPECT_EQ(left, 5u * 4);
    EXPECT_EQ(golden::ReadAll(Wire().i16(-4).bytes(), ReadIdList)->count, 0);

    Wire numbers = Wire().i16(60);
    for (int i = 0; i < 60; ++i) numbers.i32(i).i32(i).i32(i);
    // 60 entries are announced and sent, and 50 are kept.
    EXPECT_EQ(golden::ReadAll(numbers.bytes(), ReadSignUpNumberList)->count, 50);

    Wire awards = Wire().i32(6);
    for (int i = 0; i < 6; ++i) awards.str("a" + std::to_string(i));
    awards.i32(1).i32(2).i32(3);
    const auto award = golden::ReadAll(awards.bytes(), ReadMatchAwardInfo, &left);
    EXPECT_EQ(award->count, 4);
    EXPECT_EQ(award->awards[3], "a3");
    // The three values are read right behind the fourth text: from the bytes 02 'a' '4' 02.
    EXPECT_EQ(award->value1, 0x02 | 'a' << 8 | '4' << 16 | 0x02 << 24);
}

}  // namespace
