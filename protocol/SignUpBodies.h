// Bodies of the sign-up (match) server's messages (ids 12001 to 12060).
#pragma once

#include <cstdint>

#include "protocol/MsgStream.h"

// MSGSSLOGIN. The wire holds an int16 0 behind digest.
struct SignUpLoginReq {
    int32_t areaId, userNumber;
    FixedText<34> digest;
    uint8_t token[16];
    bool operator==(const SignUpLoginReq&) const = default;
};

// One match; on the wire value2 comes before value1.
struct MatchEntry {
    int32_t itemId;
    int32_t roomId;
    int16_t status;
    int32_t value1, value2, value3, value4, value5;
    bool operator==(const MatchEntry&) const = default;
};

// MSGSSMATCHSTATUS, and inside MSGSSMATCHLIST: above 50 refuses the body, below 0 means none.
struct MatchList {
    static constexpr int kMaxMatches = 50;
    int16_t count;
    MatchEntry matches[kMaxMatches];
    bool operator==(const MatchList&) const = default;
};

// Inside MSGSSMATCHLIST behind the MatchList: above 20 is read as 20, below 0 as none.
struct MatchIdList {
    static constexpr int kMaxIds = 20;
    int16_t count;
    int32_t ids[kMaxIds];
    bool operator==(const MatchIdList&) const = default;
};

struct SignUpNumberEntry {
    int32_t itemId, roomId, number;
    bool operator==(const SignUpNumberEntry&) const = default;
};

// MSGSSSIGNUPNUMBER: above 50 is read as 50, below 0 as none.
struct SignUpNumberList {
    static constexpr int kMaxEntries = 50;
    int16_t count;
    SignUpNumberEntry entries[kMaxEntries];
    bool operator==(const SignUpNumberList&) const = default;
};

// MSGSSREQMATCHIO
struct MatchIOReq {
    int32_t matchId;
    int32_t roomId;
    int32_t signUp;  // 1 sign up, 0 withdraw
    bool operator==(const MatchIOReq&) const = default;
};

// Six int32: MSGSSRESMATCHIO (item id, match id, sign-up flag, result, two unused values) and
// the alternative tail of RoomPlayerInfo.
struct IntSix {
    int32_t value[6];
    bool operator==(const IntSix&) const = default;
};
using MatchIOResult = IntSix;

// MSGSSJOINMS
struct JoinMatchInfo {
    int32_t matchId;
    bool operator==(const JoinMatchInfo&) const = default;
};

// MSGSSAWARD, behind a leading int32 (the room): above 4 award texts is read as 4.
struct MatchAwardInfo {
    static constexpr int kMaxAwards = 4;
    int32_t count;
    FixedText<128> awards[kMaxAwards];
    int32_t value1, value2, value3;
    bool operator==(const MatchAwardInfo&) const = default;
};

MsgStream& ReadSignUpLoginReq(MsgStream& s, SignUpLoginReq& r);
MsgStream& WriteSignUpLoginReq(MsgStream& s, const SignUpLoginReq& r);
MsgStream& ReadMatchList(MsgStream& s, MatchList& r);
MsgStream& WriteMatchList(MsgStream& s, const MatchList& r);
MsgStream& ReadIdList(MsgStream& s, MatchIdList& r);
MsgStream& WriteIdList(MsgStream& s, const MatchIdList& r);
MsgStream& ReadSignUpNumberList(MsgStream& s, SignUpNumberList& r);
MsgStream& WriteSignUpNumberList(MsgStream& s, const SignUpNumberList& r);
MsgStream& ReadMatchIOReq(MsgStream& s, MatchIOReq& r);
MsgStream& WriteMatchIOReq(MsgStream& s, const MatchIOReq& r);
MsgStream& ReadIntSix(MsgStream& s, IntSix& r);
MsgStream& WriteIntSix(MsgStream& s, const IntSix& r);
MsgStream& ReadJoinMatchInfo(MsgStream& s, JoinMatchInfo& r);
MsgStream& WriteJoinMatchInfo(MsgStream& s, const JoinMatchInfo& r);
MsgStream& ReadMatchAwardInfo(MsgStream& s, MatchAwardInfo& r);
MsgStream& WriteMatchAwardInfo(MsgStream& s, const MatchAwardInfo& r);
