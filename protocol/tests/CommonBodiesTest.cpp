/*
 * Checks the records shared by several messages, first byte for byte and then at their limits. The
 * golden cases pair a record with its expected wire bytes and its read and write functions. The
 * tests behind them build bodies with Wire and look at what the reader makes of counts and texts
 * at, above and below their bounds. They also fix which exception a bad body gives, since callers
 * can tell missing bytes (biosexception) from values out of range (agproexception). The last test
 * covers the writing side, where texts are cut but an excessive count throws.
 */
#include "protocol/CommonBodies.h"
#include "protocol/tests/Golden.h"

namespace {

using golden::Both;
using golden::Wire;

// 32 characters, sent as a prefixed text; the prefix byte is therefore 32.
const char kDigest[] = "C6439FD3E40B8CC59C78744163202787";

// Some GBK literals are split in two, as in "\xB3" "a" and "\xD2" "01". A hex escape takes in
// every hex digit that follows, so "\xB3a" would be read as one escape too large for a char.
// Before " chat" no split is needed, because a space ends the escape.
TEST(CommonBodies, GoldenBytes) {
    // Several bodies carry constants that the record does not hold, and the expected bytes are the
    // place to see them: PlayerInfoReq ends with an int32 0, ItemActReq has two int32 of 1 between
    // itemId and value1, and BuyItemReq has an int32 0 behind its int16 count. List counts differ
    // in width too: items and mails use an int16, tasks and online entries an int32. Values such
    // as -3 and 0x01020304 reveal a wrong sign or byte order, which small positive numbers can
    // hide.
    golden::Run({
        Both("ResultInfo",
             ResultInfo{.requestId = 11001,
                        .result = 0,
                        .value1 = 1,
                        .value2 = -1,
                        .value3 = 0x01020304,
                        .text = "欢迎"},
             Wire().i32(11001).i32(0).i32(1).i32(-1).i32(0x01020304).str("\xBB\xB6\xD3\xAD"),
             ReadResultInfo, WriteResultInfo),
        Both("NetTypeInfo", NetTypeInfo{}, Wire().fill(5, 0), ReadNetTypeInfo, WriteNetTypeInfo),
        Both("SysSyncInfo", SysSyncInfo{.serverTime = 1700000000}, Wire().i32(1700000000),
             ReadSysSyncInfo, WriteSysSyncInfo),
        Both("LootItemInfo", LootItemInfo{.roomId = 7, .text = "系统a"},
             Wire().i32(7).str("\xCF\xB5\xCD\xB3"
                               "a"),
             ReadLootItemInfo, WriteLootItemInfo),
        Both("UserIdInfo", UserIdInfo{.areaId = 3, .userNumber = 123456}, Wire().i32(3).i32(123456),
             ReadUserIdInfo, WriteUserIdInfo),
        Both("PlayerInfoReq",
             PlayerInfoReq{.areaId = 3,
                           .userNumber = 9,
                           .account = "玩家01",
                           .digest = kDigest,
                           .mask = 0x1043B,
                           .gameId = 0,
                           .param = 5},
             Wire()
                 .i32(3)
                 .i32(9)
                 .str("\xCD\xE6\xBC\xD2"
                      "01")
                 .str(kDigest)
                 .i32(0x1043B)
                 .i32(0)
                 .i32(5)
                 .i32(0),
             ReadPlayerInfoReq, WritePlayerInfoReq),
        Both("PlayerBaseInfo",
             PlayerBaseInfo{.account = "acc",
                            .nickname = "百夫长",
                            .gender = '1',
                            .headIndex = 5,
                            .headIndex2 = 6,
                            .value3 = 7,
                            .memberLevel = 2,
                            .memberEndTime = 1800000000,
                            .memberDays = 30,
                            .onlineTime = 3600,
                            .flags = 0x301},
             Wire()
                 .str("acc")
                 .str("\xB0\xD9\xB7\xF2\xB3\xA4")
                 .u8('1')
                 .i32(5)
                 .i32(6)
                 .i32(7)
                 .i32(2)
                 .i32(1800000000)
                 .i32(30)
                 .i32(3600)
                 .i32(0x301),
             ReadPlayerBaseInfo, WritePlayerBaseInfo),
        // The fifth to seventh wire values are value6, value7, value5.
        Both("PlayerValueInfo",
             PlayerValueInfo{.value1 = 1,
                             .value2 = 2,
                             .value3 = 3,
                             .value4 = 4,
                             .value5 = 7,
                             .value6 = 5,
                             .value7 = 6},
             Wire().i32(1).i32(2).i32(3).i32(4).i32(5).i32(6).i32(7), ReadPlayerValueInfo,
             WritePlayerValueInfo),
        Both("PlayerItemList",
             PlayerItemList{.areaId = 3,
                            .userNumber = 9,
                            .count = 2,
                            .items = {{1001, 1, 2, -3, 4, 5}, {1002, 0, 0, 0, 0, 99}}},
             Wire()
                 .i32(3)
                 .i32(9)
                 .i16(2)
                 .i32(1001)
                 .i16(1)
                 .i16(2)
                 .i16(-3)
                 .i32(4)
                 .i32(5)
                 .i32(1002)
                 .i16(0)
                 .i16(0)
                 .i16(0)
                 .i32(0)
                 .i32(99),
             ReadPlayerItemList, WritePlayerItemList),
        Both("PlayerMailList",
             PlayerMailList{.areaId = 3,
                            .userNumber = 9,
                            .count = 1,
                            .mails = {{.mailId = 77,
                                       .value1 = 1,
                                       .value2 = 2,
                                       .value3 = 3,
                                       .value4 = 4,
                                       .sender = "系统",
                                       .value5 = 5,
                                       .value6 = 6,
                                       .title = "标题",
                                       .content = "内容",
                                       .attachment = "附件"}}},
             Wire()
                 .i32(3)
                 .i32(9)
                 .i16(1)
                 .i32(77)
                 .i32(1)
                 .i32(2)
                 .i32(3)
                 .i32(4)
                 .str("\xCF\xB5\xCD\xB3")
                 .i32(5)
                 .i32(6)
                 .str("\xB1\xEA\xCC\xE2")
                 .str("\xC4\xDA\xC8\xDD")
                 .str("\xB8\xBD\xBC\xFE"),
             ReadPlayerMailList, WritePlayerMailList),
        // Groups 0x1 and 0x2 arrive in bit order; the record keeps 0x2 first. 0x10 selects
        // nothing.
        Both("PlayerTaskList",
             PlayerTaskList{.count = 2,
                            .tasks = {{.mask = 0x3F,
                                       .base = {1, 2, 3, 4, 5, 6, 7},
                                       .group2 = {21, 22, 23},
                                       .group1 = {11, 12},
                                       .group4 = {41, 42, 43, 44, 45, 46, 47},
                                       .group8 = {81, 82, 83, 84},
                                       .group20 = {201, 202, 203, 204, 205}},
                                      {.mask = 0x10, .base = {9, 9, 9, 9, 9, 9, 9}}}},
             Wire()
                 .i32(2)
                 .i32(0x3F)
                 .i32(1)
                 .i32(2)
                 .i32(3)
                 .i32(4)
                 .i32(5)
                 .i32(6)
                 .i32(7)
                 .i32(11)
                 .i32(12)
                 .i32(21)
                 .i32(22)
                 .i32(23)
                 .i32(41)
                 .i32(42)
                 .i32(43)
                 .i32(44)
                 .i32(45)
                 .i32(46)
                 .i32(47)
                 .i32(81)
                 .i32(82)
                 .i32(83)
                 .i32(84)
                 .i32(201)
                 .i32(202)
                 .i32(203)
                 .i32(204)
                 .i32(205)
                 .i32(0x10)
                 .i32(9)
                 .i32(9)
                 .i32(9)
                 .i32(9)
                 .i32(9)
                 .i32(9)
                 .i32(9),
             ReadPlayerTaskList, WritePlayerTaskList),
        Both("MarkMailReq", MarkMailReq{.action = 2, .areaId = 3, .userNumber = 9, .mailId = 77},
             Wire().i16(2).i32(3).i32(9).i32(77), ReadMarkMailReq, WriteMarkMailReq),
        Both("ModifyPasswordReq",
             ModifyPasswordReq{
                 .areaId = 3, .userNumber = 9, .kind = 1, .digest1 = kDigest, .digest2 = "密码"},
             Wire().i32(3).i32(9).i32(1).str(kDigest).str("\xC3\xDC\xC2\xEB"),
             ReadModifyPasswordReq, WriteModifyPasswordReq),
        Both("BankInOutReq",
             BankInOutReq{
                 .areaId = 3, .userNumber = 9, .digest = kDigest, .direction = 1, .amount = 500000},
             Wire().i32(3).i32(9).str(kDigest).i32(1).i32(500000), ReadBankInOutReq,
             WriteBankInOutReq),
        Both("OnlineInfo", OnlineInfo{.total = 1234, .count = 2, .entries = {{101, 50}, {102, 0}}},
             Wire().i32(1234).i32(2).i32(101).i32(50).i32(102).i32(0), ReadOnlineInfo,
             WriteOnlineInfo),
        Both("IntQuad", IntQuad{{1, -2, 3, 0x7FFFFFFF}},
             Wire().i32(1).i32(-2).i32(3).i32(0x7FFFFFFF), ReadIntQuad, WriteIntQuad),
        Both("ChatInfo",
             ChatInfo{.roomId = 0,
                      .kind = 3,
                      .value1 = 3,
                      .value2 = 9,
                      .sender = "百夫长",
                      .value3 = 0,
                      .value4 = 1,
                      .value5 = 2,
                      .text = "中文 chat"},
             Wire()
                 .i32(0)
                 .i32(3)
                 .i32(3)
                 .i32(9)
                 .str("\xB0\xD9\xB7\xF2\xB3\xA4")
                 .i32(0)
                 .i32(1)
                 .i32(2)
                 .str("\xD6\xD0\xCE\xC4 chat"),
             ReadChatInfo, WriteChatInfo),
        Both("ItemActReq",
             ItemActReq{.areaId = 3, .userNumber = 9, .itemId = 1001, .value1 = 12, .value2 = 34},
             Wire().i32(3).i32(9).i32(1001).i32(1).i32(1).i32(12).i32(34), ReadItemActReq,
             WriteItemActReq),
        Both("PropActInfo", PropActInfo{{1, 2, 3, 4, 5, 6, 7}},
             Wire().i32(1).i32(2).i32(3).i32(4).i32(5).i32(6).i32(7), ReadPropActInfo,
             WritePropActInfo),
        Both("BuyItemReq",
             BuyItemReq{.goodsId = 5,
                        .count = 3,
                        .areaId = 3,
                        .userNumber = 9,
                        .digest = kDigest,
                        .value1 = 1,
                        .value2 = 2},
             Wire().i32(5).i16(3).i32(0).i32(3).i32(9).str(kDigest).i32(1).i32(2), ReadBuyItemReq,
             WriteBuyItemReq),
    });
}

TEST(CommonBodies, ItemListHoldsAtMost200) {
    // The head takes 10 bytes: two int32 and the int16 count.
    Wire full = Wire().i32(3).i32(9).i16(200);
    // Each entry takes 18 bytes: three int32 and three int16. The id and the last value depend on
    // i, so that an entry read from a wrong offset shows.
    for (int i = 0; i < 200; ++i) full.i32(i).i16(1).i16(2).i16(3).i32(4).i32(i * 10);
    const auto list = golden::ReadAll(full.bytes(), ReadPlayerItemList);
    EXPECT_EQ(list->count, 200);
    // Checking the last entry covers the ones before it: a wrong width in any of them would shift
    // this id and the 199 * 10 below.
    EXPECT_EQ(list->items[199].itemId, 199);
    EXPECT_EQ(list->items[199].value5, 1990);

    // All 201 entries are really present, so the refusal comes from the count and not from missing
    // bytes, which would give biosexception.
    Wire over = Wire().i32(3).i32(9).i16(201);
    for (int i = 0; i < 201; ++i) over.i32(i).i16(1).i16(2).i16(3).i32(4).i32(5);
    EXPECT_EQ(golden::Outcome(over.bytes(), ReadPlayerItemList), "agpro2");
    // A negative count is refused here, whereas the online list below takes it as empty. No
    // entries follow the count in this body or the next two, so "agpro2" also shows that the count
    // is checked before an entry is read; otherwise the missing integers would give "bios2".
    EXPECT_EQ(golden::Outcome(Wire().i32(3).i32(9).i16(-1).bytes(), ReadPlayerItemList), "agpro2");
    EXPECT_EQ(golden::Outcome(Wire().i32(3).i32(9).i16(6).bytes(), ReadPlayerMailList), "agpro2");
    // The task list starts directly with its int32 count, with no area or user number in front.
    EXPECT_EQ(golden::Outcome(Wire().i32(21).bytes(), ReadPlayerTaskList), "agpro2");
}

TEST(CommonBodies, OnlineListOf250IsReadAs200) {
    // The total is independent of the number of entries and is not changed when the list is cut.
    Wire wire = Wire().i32(999).i32(250);
    // 250 pairs of int32 make 2000 bytes, of which the reader takes 1600.
    for (int i = 0; i < 250; ++i) wire.i32(i).i32(i + 1000);
    // Receives the number of bytes the reader did not consume.
    size_t left = 0;
    const auto online = golden::ReadAll(wire.bytes(), ReadOnlineInfo, &left);
    EXPECT_EQ(online->total, 999);
    // The stored count is the cut one, so code that loops up to count stays inside the entries.
    EXPECT_EQ(online->count, 200);
    EXPECT_EQ(online->entries[199].id, 199);
    // Entry 199 was written as 199 + 1000.
    EXPECT_EQ(online->entries[199].online, 1199);
    EXPECT_EQ(left, 50u * 8);  // the rest is left unread
    // No entries follow, and none are asked for: -3 becomes 0 instead of refusing the body as the
    // item list does.
    const auto none = golden::ReadAll(Wire().i32(5).i32(-3).bytes(), ReadOnlineInfo);
    EXPECT_EQ(none->count, 0);
}

TEST(CommonBodies, ResultTextOf254BytesIsTakenAnd255Refused) {
    // 254 is the longest text this field takes and also the longest length that fits a one-byte
    // prefix. At 255 the prefix grows to three bytes, 255 and then the length as an int16, so the
    // refusal below also passes through the longer form.
    const std::string text254(254, 'x');
    const auto ok =
        golden::ReadAll(Wire().i32(2).i32(0).i32(0).i32(0).i32(0).str(text254), ReadResultInfo);
    // The whole text must come back: nothing is cut on reading, a text either fits or refuses the
    // body.
    EXPECT_EQ(ok->text.View(), text254);
    EXPECT_EQ(golden::Outcome(
                  Wire().i32(2).i32(0).i32(0).i32(0).i32(0).str(std::string(255, 'x')).bytes(),
                  ReadResultInfo),
              "agpro2");
    // 127 Chinese characters are 254 GBK bytes: taken whole, 381 bytes of UTF-8 in memory.
    std::string gbk, utf8;
    // Both strings grow together, two bytes of GBK and three of UTF-8 per character.
    for (int i = 0; i < 127; ++i) gbk += "\xD6\xD0", utf8 += "中";
    // The prefix says 254, the GBK length, and the width is compared with that before the
    // conversion.
    const auto wide =
        golden::ReadAll(Wire().i32(2).i32(0).i32(0).i32(0).i32(0).str(gbk), ReadResultInfo);
    // The 381 bytes come back complete, so the field's storage must have room for more UTF-8 bytes
    // than its GBK width.
    EXPECT_EQ(wide->text.View(), utf8);
}

TEST(CommonBodies, ShortBodiesThrowTheCodecsExceptions) {
    // The first field is an int32, and missing integers carry reason 2.
    EXPECT_EQ(golden::Outcome(golden::Bytes{}, ReadResultInfo), "bios2");
    // All five int32 are there but the text's prefix byte is not; a missing byte carries reason 1,
    // so the two short bodies can be told apart.
    EXPECT_EQ(golden::Outcome(Wire().i32(2).i32(0).i32(0).i32(0).i32(0).bytes(), ReadResultInfo),
              "bios1");
    // The account is complete, and the body ends where the nickname's prefix should stand.
    EXPECT_EQ(golden::Outcome(Wire().str("abc").bytes(), ReadPlayerBaseInfo), "bios1");
    // A text longer than its field refuses the body.
    EXPECT_EQ(golden::Outcome(Wire().str(std::string(21, 'a')).bytes(), ReadPlayerBaseInfo),
              "agpro2");
}

TEST(CommonBodies, WritersCutTextsToTheirFieldWithoutSplittingACharacter) {
    // An account field of 21 bytes sends at most 20: ten Chinese characters, not a half one.
    PlayerInfoReq req{};
    // Too long for the field; the assignment itself cuts it, as the next check shows before
    // anything is written.
    req.account = "中中中中中中中中中中中";
    EXPECT_EQ(req.account.View(), "中中中中中中中中中中");
    // The vector's bytes start as zeros, which ForWriting expects of its caller.
    std::vector<uint8_t> buffer(10200);
    MsgStream s = MsgStream::ForWriting(buffer.data(), buffer.size());
    WritePlayerInfoReq(s, req);
    // areaId and userNumber fill bytes 0 to 7, so byte 8 is the account's length prefix: ten
    // characters of two GBK bytes each.
    EXPECT_EQ(buffer[8], 20);
    // A writer never sends more entries than the record holds.
    auto items = std::make_unique<PlayerItemList>();
    // One more than the items array holds; writing it would read past items[199].
    items->count = 201;
    // A new stream puts cur back at the start of the buffer. Even 201 entries would need only 10 +
    // 201 * 18 = 3628 bytes, so lack of room cannot be what makes the writer throw.
    s = MsgStream::ForWriting(buffer.data(), buffer.size());
    // The type matters: agproexception stands for a count out of bounds, as when reading, while a
    // body too big for the buffer would give biosexception.
    EXPECT_THROW(WritePlayerItemList(s, *items), agproexception);
}

}  // namespace
