// Bodies of the authentication server's messages (MSGAUTHLOGIN, MSGAUTHLOGINRE, MSGAUTHREGISTER)
// and the login request that the lobby server takes as MSGLSLOGIN.
#pragma once

#include <cstdint>

#include "protocol/MsgStream.h"

// MSGLSLOGIN, and MSGAUTHLOGIN behind a leading int32 0. The wire holds an int16 0 between
// userNumber and digest.
struct LoginReq {
    FixedText<24> account;
    int32_t areaId;      // the configured area id for MSGAUTHLOGIN, the login's for MSGLSLOGIN
    int32_t userNumber;  // 0 for MSGAUTHLOGIN
    FixedText<33> digest;
    FixedText<18> mac;  // "%02X-%02X-%02X-%02X-%02X-%02X"
    uint8_t token[16];  // zero before the first login
    bool operator==(const LoginReq&) const = default;
};

// MSGAUTHLOGINRE
struct AuthLoginResult {
    int32_t result;  // 0 success
    int32_t userNumber;
    uint8_t token[16];  // the session token
    FixedText<256> text;
    bool operator==(const AuthLoginResult&) const = default;
};

// MSGAUTHREGISTER. The wire holds an int16 0 behind areaId and an int32 0 behind mac.
struct RegisterReq {
    FixedText<21> account;
    FixedText<23> nickname;
    int32_t areaId;  // the configured one
    FixedText<33> digest;
    uint8_t gender;  // '1' male, '0' female
    FixedText<20> mac;
    FixedText<44> extra;  // always sent empty
    int32_t headIndex;
    int32_t headIndex2;  // the head index again
    bool operator==(const RegisterReq&) const = default;
};

MsgStream& ReadLoginReq(MsgStream& s, LoginReq& r);
MsgStream& WriteLoginReq(MsgStream& s, const LoginReq& r);
// The whole MSGAUTHLOGIN body: int32 0, then the login request.
MsgStream& ReadAuthLoginReq(MsgStream& s, LoginReq& r);
MsgStream& WriteAuthLoginReq(MsgStream& s, const LoginReq& r);
MsgStream& ReadAuthLoginResult(MsgStream& s, AuthLoginResult& r);
MsgStream& WriteAuthLoginResult(MsgStream& s, const AuthLoginResult& r);
MsgStream& ReadRegisterReq(MsgStream& s, RegisterReq& r);
MsgStream& WriteRegisterReq(MsgStream& s, const RegisterReq& r);
