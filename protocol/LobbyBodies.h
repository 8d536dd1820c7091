// Bodies of the lobby server's own messages (ids 11001 to 11130). MSGLSLOGIN takes LoginReq
// (AuthBodies.h); MSGLSSINGUP and MSGLSGIFTBAG take UserIdInfo (CommonBodies.h); MSGLSBIGWHEEL
// has no body.
#pragma once

#include <cstdint>

#include "protocol/MsgStream.h"

// MSGLSMODIFYINFO. The wire holds an int16 0 behind nickname.
struct ModifyInfoReq {
    int32_t areaId, userNumber;
    FixedText<33> digest;
    FixedText<21> nickname;
    uint8_t gender;
    int32_t headIndex;
    int32_t headIndex2;  // the head index again
    bool operator==(const ModifyInfoReq&) const = default;
};

// MSGLSLOCKMACHINE
struct LockMachineReq {
    int32_t areaId, userNumber;
    int16_t lock;  // 1 bind the account to this machine, 0 release it
    FixedText<33> digest;
    uint8_t token[16];
    FixedText<21> mac;  // empty when releasing
    bool operator==(const LockMachineReq&) const = default;
};

// MSGBANKTRANSFERCFG: four int32, an int16 and an int32 on the wire; the int16 fills the low
// 16 bits of value[4], whose upper half stays zero.
struct BankTransferCfg {
    int32_t value[6];
    bool operator==(const BankTransferCfg&) const = default;
};

// MSGBANKTRANSFER
struct BankTransferReq {
    int32_t areaId, userNumber;
    int32_t targetAreaId;  // the own area id again
    int32_t targetUserNumber;
    int32_t amount;
    FixedText<36> digest;  // bank password
    bool operator==(const BankTransferReq&) const = default;
};

// MSGLSSINGUPCFG: the low-income allowance's settings.
struct AllowanceCfg {
    int32_t value1, value2;
    bool operator==(const AllowanceCfg&) const = default;
};

// MSGLSDAYFIRSTLOGIN
struct DayFirstLoginInfo {
    uint8_t flag;
    int32_t value;
    bool operator==(const DayFirstLoginInfo&) const = default;
};

// MSGLSCDKEY
struct CdKeyReq {
    int32_t areaId, userNumber;
    FixedText<10> cardNumber;
    FixedText<33> text;    // always sent empty
    FixedText<33> digest;  // card password, unsalted
    bool operator==(const CdKeyReq&) const = default;
};

MsgStream& ReadModifyInfoReq(MsgStream& s, ModifyInfoReq& r);
MsgStream& WriteModifyInfoReq(MsgStream& s, const ModifyInfoReq& r);
MsgStream& ReadLockMachineReq(MsgStream& s, LockMachineReq& r);
MsgStream& WriteLockMachineReq(MsgStream& s, const LockMachineReq& r);
MsgStream& ReadBankTransferCfg(MsgStream& s, BankTransferCfg& r);
MsgStream& WriteBankTransferCfg(MsgStream& s, const BankTransferCfg& r);
MsgStream& ReadBankTransferReq(MsgStream& s, BankTransferReq& r);
MsgStream& WriteBankTransferReq(MsgStream& s, const BankTransferReq& r);
MsgStream& ReadAllowanceCfg(MsgStream& s, AllowanceCfg& r);
MsgStream& WriteAllowanceCfg(MsgStream& s, const AllowanceCfg& r);
MsgStream& ReadDayFirstLoginInfo(MsgStream& s, DayFirstLoginInfo& r);
MsgStream& WriteDayFirstLoginInfo(MsgStream& s, const DayFirstLoginInfo& r);
MsgStream& ReadCdKeyReq(MsgStream& s, CdKeyReq& r);
MsgStream& WriteCdKeyReq(MsgStream& s, const CdKeyReq& r);
