// Bodies of the common messages (ids 2 to 120), which several servers send or receive.
// Every reader clears its record first and reads exactly its fields; bytes behind them are left
// unread. Texts are UTF-8 in the records; widths are the GBK widths of the wire.
#pragma once

#include <cstdint>

#include "protocol/MsgStream.h"

// The leading user id of MSGPLAYERBASEINFO, MSGPLAYERVALUE and MSGPLAYERGAMEINFO, and the whole
// body of MSGLSSINGUP and MSGLSGIFTBAG.
struct UserIdInfo {
    int32_t areaId;
    int32_t userNumber;
    bool operator==(const UserIdInfo&) const = default;
};

// MSGRESULT: the generic answer to a request.
struct ResultInfo {
    int32_t requestId;  // the id of the message answered
    int32_t result;     // 0 success, otherwise a reason code
    int32_t value1, value2, value3;
    FixedText<255> text;
    bool operator==(const ResultInfo&) const = default;
};

// MSGRESNETTYPE: always sent unchanged (five zero bytes).
struct NetTypeInfo {
    int32_t value;
    FixedText<1> text;
    bool operator==(const NetTypeInfo&) const = default;
};

// MSGSYSSYNC
struct SysSyncInfo {
    int32_t serverTime;  // seconds since 1970
    bool operator==(const SysSyncInfo&) const = default;
};

// MSGSYSLOOTITEM: a system notice for one room's game window.
struct LootItemInfo {
    int32_t roomId;
    FixedText<255> text;
    bool operator==(const LootItemInfo&) const = default;
};

// MSGREQPLAYERINFO
struct PlayerInfoReq {
    int32_t areaId, userNumber;
    FixedText<21> account;
    FixedText<35> digest;
    int32_t mask;    // which data to send back
    int32_t gameId;  // with mask 0x100000, else 0
    int32_t param;   // the request's parameter, else 0; a 0 follows on the wire
    bool operator==(const PlayerInfoReq&) const = default;
};

// MSGPLAYERBASEINFO, after the user id.
struct PlayerBaseInfo {
    FixedText<21> account;
    FixedText<21> nickname;
    uint8_t gender;  // '1' for male
    int32_t headIndex;
    int32_t headIndex2;  // set together with the head index
    int32_t value3;
    int32_t memberLevel;
    int32_t memberEndTime;  // seconds since 1970
    int32_t memberDays;
    int32_t onlineTime;  // seconds
    int32_t flags;
    bool operator==(const PlayerBaseInfo&) const = default;
};

// MSGPLAYERVALUE, after the user id. The wire order is 1, 2, 3, 4, 6, 7, 5.
struct PlayerValueInfo {
    int32_t value1;
    int32_t value2;  // ingots
    int32_t value3;  // gold carried
    int32_t value4;  // gold in the bank
    int32_t value5, value6, value7;
    bool operator==(const PlayerValueInfo&) const = default;
};

struct PlayerItemEntry {
    int32_t itemId;
    int16_t value1, value2, value3;
    int32_t value4, value5;
    bool operator==(const PlayerItemEntry&) const = default;
};

// MSGPLAYERITEMINFO: a count outside 0..200 refuses the body.
struct PlayerItemList {
    static constexpr int kMaxItems = 200;
    int32_t areaId, userNumber;
    int16_t count;
    PlayerItemEntry items[kMaxItems];
    bool operator==(const PlayerItemList&) const = default;
};

struct PlayerMailEntry {
    int32_t mailId;
    int32_t value1, value2, value3, value4;
    FixedText<22> sender;
    int32_t value5, value6;
    FixedText<33> title;
    FixedText<513> content;
    FixedText<513> attachment;
    bool operator==(const PlayerMailEntry&) const = default;
};

// MSGPLAYERMAILINFO: a count outside 0..5 refuses the body.
struct PlayerMailList {
    static constexpr int kMaxMails = 5;
    int32_t areaId, userNumber;
    int16_t count;
    PlayerMailEntry mails[kMaxMails];
    bool operator==(const PlayerMailList&) const = default;
};

// One task. On the wire: mask, base values, then only the groups whose bit is set in mask, in
// the order 0x1, 0x2, 0x4, 0x8, 0x20. The record keeps group 0x2 before group 0x1.
struct TaskEntry {
    int32_t mask;
    int32_t base[7];
    int32_t group2[3];
    int32_t group1[2];
    int32_t group4[7];
    int32_t group8[4];
    int32_t group20[5];
    bool operator==(const TaskEntry&) const = default;
};

// MSGPLAYERTASKINFO: a count outside 0..20 refuses the body.
struct PlayerTaskList {
    static constexpr int kMaxTasks = 20;
    int32_t count;
    TaskEntry tasks[kMaxTasks];
    bool operator==(const PlayerTaskList&) const = default;
};

// MSGMARKMAIL
struct MarkMailReq {
    int16_t action;
    int32_t areaId, userNumber;
    int32_t mailId;
    bool operator==(const MarkMailReq&) const = default;
};

// MSGMODIFYPASSWORD
struct ModifyPasswordReq {
    int32_t areaId, userNumber;
    int32_t kind;  // which password; 1 from the safe-password window
    FixedText<33> digest1;
    FixedText<35> digest2;
    bool operator==(const ModifyPasswordReq&) const = default;
};

// MSGBANKINOUT
struct BankInOutReq {
    int32_t areaId, userNumber;
    FixedText<36> digest;  // bank password
    int32_t direction;
    int32_t amount;
    bool operator==(const BankInOutReq&) const = default;
};

struct OnlineEntry {
    int32_t id;
    int32_t online;
    bool operator==(const OnlineEntry&) const = default;
};

// MSGONLINE: a count above 200 is read as 200 (the rest ignored); 0 or less means none.
struct OnlineInfo {
    static constexpr int kMaxEntries = 200;
    int32_t total;
    int32_t count;
    OnlineEntry entries[kMaxEntries];
    bool operator==(const OnlineInfo&) const = default;
};

// Four int32: MSGONLINETIME, MSGPLAYERTASKACT, MSGTABLEMULTIPLE.
struct IntQuad {
    int32_t value[4];
    bool operator==(const IntQuad&) const = default;
};
using OnlineTimeInfo = IntQuad;
using TaskActReq = IntQuad;

// MSGCHAT in, MSGGSCHAT out.
struct ChatInfo {
    int32_t roomId;  // 0 outside a room
    int32_t kind;    // 3 big speaker, 4 small speaker, others ordinary chat
    int32_t value1, value2;
    FixedText<24> sender;
    int32_t value3, value4, value5;
    FixedText<1025> text;
    bool operator==(const ChatInfo&) const = default;
};

// MSGPLAYERITEMACT: the wire holds 1, 1 between itemId and value1.
struct ItemActReq {
    int32_t areaId, userNumber;
    int32_t itemId;
    int32_t value1, value2;  // target and parameter of the use
    bool operator==(const ItemActReq&) const = default;
};

// MSGREFRESHPLAYERITEM: the user and the item acted on.
struct PropActInfo {
    int32_t value[7];
    bool operator==(const PropActInfo&) const = default;
};

// MSGBUYITEM: the wire holds an int32 0 behind count.
struct BuyItemReq {
    int32_t goodsId;
    int16_t count;
    int32_t areaId, userNumber;
    FixedText<36> digest;  // safe password
    int32_t value1, value2;
    bool operator==(const BuyItemReq&) const = default;
};

MsgStream& ReadUserIdInfo(MsgStream& s, UserIdInfo& r);
MsgStream& WriteUserIdInfo(MsgStream& s, const UserIdInfo& r);
MsgStream& ReadResultInfo(MsgStream& s, ResultInfo& r);
MsgStream& WriteResultInfo(MsgStream& s, const ResultInfo& r);
MsgStream& ReadNetTypeInfo(MsgStream& s, NetTypeInfo& r);
MsgStream& WriteNetTypeInfo(MsgStream& s, const NetTypeInfo& r);
MsgStream& ReadSysSyncInfo(MsgStream& s, SysSyncInfo& r);
MsgStream& WriteSysSyncInfo(MsgStream& s, const SysSyncInfo& r);
MsgStream& ReadLootItemInfo(MsgStream& s, LootItemInfo& r);
MsgStream& WriteLootItemInfo(MsgStream& s, const LootItemInfo& r);
MsgStream& ReadPlayerInfoReq(MsgStream& s, PlayerInfoReq& r);
MsgStream& WritePlayerInfoReq(MsgStream& s, const PlayerInfoReq& r);
MsgStream& ReadPlayerBaseInfo(MsgStream& s, PlayerBaseInfo& r);
MsgStream& WritePlayerBaseInfo(MsgStream& s, const PlayerBaseInfo& r);
MsgStream& ReadPlayerValueInfo(MsgStream& s, PlayerValueInfo& r);
MsgStream& WritePlayerValueInfo(MsgStream& s, const PlayerValueInfo& r);
MsgStream& ReadPlayerItemList(MsgStream& s, PlayerItemList& r);
MsgStream& WritePlayerItemList(MsgStream& s, const PlayerItemList& r);
MsgStream& ReadMailInfo(MsgStream& s, PlayerMailEntry& r);
MsgStream& WriteMailInfo(MsgStream& s, const PlayerMailEntry& r);
MsgStream& ReadPlayerMailList(MsgStream& s, PlayerMailList& r);
MsgStream& WritePlayerMailList(MsgStream& s, const PlayerMailList& r);
MsgStream& ReadTaskInfo(MsgStream& s, TaskEntry& r);
MsgStream& WriteTaskInfo(MsgStream& s, const TaskEntry& r);
MsgStream& ReadPlayerTaskList(MsgStream& s, PlayerTaskList& r);
MsgStream& WritePlayerTaskList(MsgStream& s, const PlayerTaskList& r);
MsgStream& ReadMarkMailReq(MsgStream& s, MarkMailReq& r);
MsgStream& WriteMarkMailReq(MsgStream& s, const MarkMailReq& r);
MsgStream& ReadModifyPasswordReq(MsgStream& s, ModifyPasswordReq& r);
MsgStream& WriteModifyPasswordReq(MsgStream& s, const ModifyPasswordReq& r);
MsgStream& ReadBankInOutReq(MsgStream& s, BankInOutReq& r);
MsgStream& WriteBankInOutReq(MsgStream& s, const BankInOutReq& r);
MsgStream& ReadOnlineInfo(MsgStream& s, OnlineInfo& r);
MsgStream& WriteOnlineInfo(MsgStream& s, const OnlineInfo& r);
MsgStream& ReadIntQuad(MsgStream& s, IntQuad& r);
MsgStream& WriteIntQuad(MsgStream& s, const IntQuad& r);
MsgStream& ReadChatInfo(MsgStream& s, ChatInfo& r);
MsgStream& WriteChatInfo(MsgStream& s, const ChatInfo& r);
MsgStream& ReadItemActReq(MsgStream& s, ItemActReq& r);
MsgStream& WriteItemActReq(MsgStream& s, const ItemActReq& r);
MsgStream& ReadPropActInfo(MsgStream& s, PropActInfo& r);
MsgStream& WritePropActInfo(MsgStream& s, const PropActInfo& r);
MsgStream& ReadBuyItemReq(MsgStream& s, BuyItemReq& r);
MsgStream& WriteBuyItemReq(MsgStream& s, const BuyItemReq& r);
