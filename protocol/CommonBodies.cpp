/*
 * Describes the wire layout of the common message bodies as templates that a reader and a writer
 * both walk, so one list serves both directions. The macros at the end turn the lists into the
 * public Read and Write functions. A reader clears the outermost record once, then fills fields in
 * call order, so entries beyond a count and groups not sent stay zero. Nested entries use the same
 * io object and therefore continue at the list's position.
 */
#include "protocol/CommonBodies.h"

#include "protocol/BodyIo.h"

using Protocol::Over;
using Protocol::Under;

namespace {

template <class Io, class R>
void UserIdInfoFields(Io& io, R& r) {
    io.Int32(r.areaId);
    io.Int32(r.userNumber);
}

template <class Io, class R>
void ResultInfoFields(Io& io, R& r) {
    io.Int32(r.requestId);
    io.Int32(r.result);
    io.Int32(r.value1);
    io.Int32(r.value2);
    io.Int32(r.value3);
    io.Text(r.text);
}

template <class Io, class R>
void NetTypeInfoFields(Io& io, R& r) {
    io.Int32(r.value);
    io.Text(r.text);
}

template <class Io, class R>
void SysSyncInfoFields(Io& io, R& r) {
    io.Int32(r.serverTime);
}

template <class Io, class R>
void LootItemInfoFields(Io& io, R& r) {
    io.Int32(r.roomId);
    io.Text(r.text);
}

template <class Io, class R>
void PlayerInfoReqFields(Io& io, R& r) {
    io.Int32(r.areaId);
    io.Int32(r.userNumber);
    io.Text(r.account);
    io.Text(r.digest);
    io.Int32(r.mask);
    io.Int32(r.gameId);
    io.Int32(r.param);
    io.Const32(0);
}

template <class Io, class R>
void PlayerBaseInfoFields(Io& io, R& r) {
    io.Text(r.account);
    io.Text(r.nickname);
    io.Byte(r.gender);
    io.Int32(r.headIndex);
    io.Int32(r.headIndex2);
    io.Int32(r.value3);
    io.Int32(r.memberLevel);
    io.Int32(r.memberEndTime);
    io.Int32(r.memberDays);
    io.Int32(r.onlineTime);
    io.Int32(r.flags);
}

template <class Io, class R>
void PlayerValueInfoFields(Io& io, R& r) {
    io.Int32(r.value1);
    io.Int32(r.value2);
    io.Int32(r.value3);
    io.Int32(r.value4);
    io.Int32(r.value6);
    io.Int32(r.value7);
    io.Int32(r.value5);
}

// An entry takes 4 + 3*2 + 2*4 = 18 bytes on the wire, without the padding a compiler usually puts
// after value3, so it has to go field by field.
template <class Io, class R>
void PlayerItemEntryFields(Io& io, R& r) {
    io.Int32(r.itemId);
    io.Int16(r.value1);
    io.Int16(r.value2);
    io.Int16(r.value3);
    io.Int32(r.value4);
    io.Int32(r.value5);
}

template <class Io, class R>
void PlayerItemListFields(Io& io, R& r) {
    io.Int32(r.areaId);
    io.Int32(r.userNumber);
    // Must come before the loop, which trusts count as an index bound: 200 passes, 201 or -1
    // throws in both directions before any entry is touched. The two ids are already done by then,
    // so the stream has moved past them.
    io.Count(r.count, PlayerItemList::kMaxItems, Over::kFail, Under::kFail);
    for (int i = 0; i < r.count; ++i) PlayerItemEntryFields(io, r.items[i]);
}

template <class Io, class R>
void PlayerMailEntryFields(Io& io, R& r) {
    io.Int32(r.mailId);
    io.Int32(r.value1);
    io.Int32(r.value2);
    io.Int32(r.value3);
    io.Int32(r.value4);
    io.Text(r.sender);
    io.Int32(r.value5);
    io.Int32(r.value6);
    io.Text(r.title);
    io.Text(r.content);
    io.Text(r.attachment);
}

template <class Io, class R>
void PlayerMailListFields(Io& io, R& r) {
    io.Int32(r.areaId);
    io.Int32(r.userNumber);
    io.Count(r.count, PlayerMailList::kMaxMails, Over::kFail, Under::kFail);
    for (int i = 0; i < r.count; ++i) PlayerMailEntryFields(io, r.mails[i]);
}

// The mask has to come first because it decides which groups follow. With mask 0x21 the task takes
// 4 + 28 + 8 + 20 = 60 bytes: mask, base, group1 and group20. A writer drops the values of a group
// whose bit is clear, and bit 0x10 selects nothing.
template <class Io, class R>
void TaskEntryFields(Io& io, R& r) {
    io.Int32(r.mask);
    io.Int32s(r.base);
    if (r.mask & 0x1) io.Int32s(r.group1);
    if (r.mask & 0x2) io.Int32s(r.group2);
    if (r.mask & 0x4) io.Int32s(r.group4);
    if (r.mask & 0x8) io.Int32s(r.group8);
    if (r.mask & 0x20) io.Int32s(r.group20);
}

template <class Io, class R>
void PlayerTaskListFields(Io& io, R& r) {
    // The width on the wire follows the member's type: this count takes four bytes, those of the
    // item and mail lists two.
    io.Count(r.count, PlayerTaskList::kMaxTasks, Over::kFail, Under::kFail);
    for (int i = 0; i < r.count; ++i) TaskEntryFields(io, r.tasks[i]);
}

template <class Io, class R>
void MarkMailReqFields(Io& io, R& r) {
    io.Int16(r.action);
    io.Int32(r.areaId);
    io.Int32(r.userNumber);
    io.Int32(r.mailId);
}

template <class Io, class R>
void ModifyPasswordReqFields(Io& io, R& r) {
    io.Int32(r.areaId);
    io.Int32(r.userNumber);
    io.Int32(r.kind);
    io.Text(r.digest1);
    io.Text(r.digest2);
}

template <class Io, class R>
void BankInOutReqFields(Io& io, R& r) {
    io.Int32(r.areaId);
    io.Int32(r.userNumber);
    io.Text(r.digest);
    io.Int32(r.direction);
    io.Int32(r.amount);
}

template <class Io, class R>
void OnlineInfoFields(Io& io, R& r) {
    io.Int32(r.total);
    // Reading a count of 250 stores 200, so 50 entries of 8 bytes stay unread; total keeps its
    // received value. The two policies apply to reading only: a writer throws on a count outside
    // 0..200.
    io.Count(r.count, OnlineInfo::kMaxEntries, Over::kCut, Under::kNone);
    for (int i = 0; i < r.count; ++i) {
        io.Int32(r.entries[i].id);
        io.Int32(r.entries[i].online);
    }
}

template <class Io, class R>
void IntQuadFields(Io& io, R& r) {
    io.Int32s(r.value);
}

template <class Io, class R>
void ChatInfoFields(Io& io, R& r) {
    io.Int32(r.roomId);
    io.Int32(r.kind);
    io.Int32(r.value1);
    io.Int32(r.value2);
    io.Text(r.sender);
    io.Int32(r.value3);
    io.Int32(r.value4);
    io.Int32(r.value5);
    io.Text(r.text);
}

template <class Io, class R>
void ItemActReqFields(Io& io, R& r) {
    io.Int32(r.areaId);
    io.Int32(r.userNumber);
    io.Int32(r.itemId);
    // A reader skips both values without checking that they are 1.
    io.Const32(1);
    io.Const32(1);
    io.Int32(r.value1);
    io.Int32(r.value2);
}

template <class Io, class R>
void PropActInfoFields(Io& io, R& r) {
    io.Int32s(r.value);
}

template <class Io, class R>
void BuyItemReqFields(Io& io, R& r) {
    io.Int32(r.goodsId);
    // A plain number and not a list count, so no range is checked and a negative value passes both
    // ways.
    io.Int16(r.count);
    io.Const32(0);
    io.Int32(r.areaId);
    io.Int32(r.userNumber);
    io.Text(r.digest);
    io.Int32(r.value1);
    io.Int32(r.value2);
}

}  // namespace

// The two NAMED lines give a single mail or task its own functions from the same field list that
// the mail and task lists walk per entry, so both forms keep one layout.
LOBBY_BODY(UserIdInfo)
LOBBY_BODY(ResultInfo)
LOBBY_BODY(NetTypeInfo)
LOBBY_BODY(SysSyncInfo)
LOBBY_BODY(LootItemInfo)
LOBBY_BODY(PlayerInfoReq)
LOBBY_BODY(PlayerBaseInfo)
LOBBY_BODY(PlayerValueInfo)
LOBBY_BODY(PlayerItemList)
LOBBY_BODY_NAMED(PlayerMailEntry, MailInfo)
LOBBY_BODY(PlayerMailList)
LOBBY_BODY_NAMED(TaskEntry, TaskInfo)
LOBBY_BODY(PlayerTaskList)
LOBBY_BODY(MarkMailReq)
LOBBY_BODY(ModifyPasswordReq)
LOBBY_BODY(BankInOutReq)
LOBBY_BODY(OnlineInfo)
LOBBY_BODY(IntQuad)
LOBBY_BODY(ChatInfo)
LOBBY_BODY(ItemActReq)
LOBBY_BODY(PropActInfo)
LOBBY_BODY(BuyItemReq)
