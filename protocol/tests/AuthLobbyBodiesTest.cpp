/*
 * Checks the login, registration and lobby records against wire bytes spelled out by hand. Each
 * golden case joins a record, its expected bytes and its read and write functions, so a field that
 * is moved, widened or dropped shows up as a difference in bytes. Chinese texts are given as UTF-8
 * in the record and as GBK escapes on the wire. A separate test feeds bodies that are too long or
 * too short and compares the exception that results.
 */
#include "protocol/AuthBodies.h"
#include "protocol/LobbyBodies.h"
#include "protocol/tests/Golden.h"

namespace {

using golden::Both;
using golden::Wire;

// Goes over the wire as a text of 32 characters behind a length prefix, not as 16 raw bytes.
const char kDigest[] = "94E304F6984ED9607382B7FBB6133EE4";
const char kMac[] = "00-1A-2B-3C-4D-5E";
// Sixteen characters, one for each token byte; raw() puts them on the wire with no length prefix,
// unlike str().
const std::string kToken = "0123456789ABCDEF";

// N comes from the array, so kToken must hold at least N characters.
template <size_t N>
void Token(uint8_t (&token)[N]) {
    for (size_t i = 0; i < N; ++i) token[i] = static_cast<uint8_t>(kToken[i]);
}

TEST(AuthBodies, GoldenBytes) {
    // For the MSGAUTHLOGIN case, whose body is an int32 0 followed by the same layout as LoginReq.
    // The token stays empty and is still sent, as 16 zero bytes. The account takes 6 bytes in GBK,
    // against 9 in UTF-8.
    LoginReq login{.account = "百夫长",
                   .areaId = 3,
                   .userNumber = 0,
                   .digest = kDigest,
                   .mac = kMac,
                   .token = {}};
    LoginReq lobbyLogin{.account = "acc",
                        .areaId = 3,
                        .userNumber = 123456,
                        .digest = kDigest,
                        .mac = kMac,
                        .token = {}};
    // An array member cannot be initialised from kToken in the braces above, so the token is
    // filled in afterwards, before the record goes into its case.
    Token(lobbyLogin.token);
    AuthLoginResult result{.result = 0, .userNumber = 123456, .token = {}, .text = "欢迎"};
    Token(result.token);
    // Some wire values have no field in the record: the int16 0 before the digest in the login and
    // register bodies, and the int32 0 between mac and extra in RegisterReq. Gender travels as the
    // character '0', byte 0x30, not as the number 0.
    golden::Run({
        Both("LoginReq (MSGLSLOGIN)", lobbyLogin,
             Wire().str("acc").i32(3).i32(123456).i16(0).str(kDigest).str(kMac).raw(kToken),
             ReadLoginReq, WriteLoginReq),
        Both("MSGAUTHLOGIN", login,
             Wire()
                 .i32(0)
                 .str("\xB0\xD9\xB7\xF2\xB3\xA4")
                 .i32(3)
                 .i32(0)
                 .i16(0)
                 .str(kDigest)
                 .str(kMac)
                 .fill(16, 0),
             ReadAuthLoginReq, WriteAuthLoginReq),
        Both("AuthLoginResult", result,
             Wire().i32(0).i32(123456).raw(kToken).str("\xBB\xB6\xD3\xAD"), ReadAuthLoginResult,
             WriteAuthLoginResult),
        Both("RegisterReq",
             RegisterReq{.account = "player01",
                         .nickname = "玩家",
                         .areaId = 3,
                         .digest = kDigest,
                         .gender = '0',
                         .mac = kMac,
                         .extra = "",
                         .headIndex = 4,
                         .headIndex2 = 4},
             Wire()
                 .str("player01")
                 .str("\xCD\xE6\xBC\xD2")
                 .i32(3)
                 .i16(0)
                 .str(kDigest)
                 .u8('0')
                 .str(kMac)
                 .i32(0)
                 .str("")
                 .i32(4)
                 .i32(4),
             ReadRegisterReq, WriteRegisterReq),
    });
}

TEST(AuthBodies, DigestAndMacFieldsKeepTheirWidths) {
    // LoginReq's MAC field is 18 wide: 17 characters fit, 18 refuse the body.
    const auto body = [](const std::string& mac) {
        // Only the MAC varies; the other fields are valid, so a refusal can come from nothing
        // else.
        return Wire().str("acc").i32(3).i32(0).i16(0).str(kDigest).str(mac).fill(16, 0).bytes();
    };
    // Outcome gives the exception and its reason as text: "agpro2" is agproexception with reason
    // 2, "bios1" is biosexception with reason 1, "none" means the body was read.
    EXPECT_EQ(golden::Outcome(body(kMac), ReadLoginReq), "none");
    // The prefix says 18, and a length equal to the width is refused because the last byte is kept
    // for the terminator.
    EXPECT_EQ(golden::Outcome(body(std::string(kMac) + "F"), ReadLoginReq), "agpro2");
    // A missing token is a short block.
    EXPECT_EQ(golden::Outcome(Wire().i32(0).i32(1).fill(15, 0).bytes(), ReadAuthLoginResult),
              "bios1");
}

TEST(LobbyBodies, GoldenBytes) {
    LockMachineReq lock{
        .areaId = 3, .userNumber = 9, .lock = 1, .digest = kDigest, .token = {}, .mac = kMac};
    Token(lock.token);
    // The orders differ between similar records: LockMachineReq sends the token before the MAC,
    // LoginReq after it. ModifyInfoReq has an int16 0 between nickname and gender that the record
    // does not hold. The lock value is sent as an int16, the day-first-login flag as a single
    // byte, so the int32 behind it starts at offset 1. An empty text, as in CdKeyReq, still takes
    // its prefix byte of 0.
    golden::Run({
        Both("ModifyInfoReq",
             ModifyInfoReq{.areaId = 3,
                           .userNumber = 9,
                           .digest = kDigest,
                           .nickname = "百夫长",
                           .gender = '1',
                           .headIndex = 2,
                           .headIndex2 = 2},
             Wire()
                 .i32(3)
                 .i32(9)
                 .str(kDigest)
                 .str("\xB0\xD9\xB7\xF2\xB3\xA4")
                 .i16(0)
                 .u8('1')
                 .i32(2)
                 .i32(2),
             ReadModifyInfoReq, WriteModifyInfoReq),
        Both("LockMachineReq", lock, Wire().i32(3).i32(9).i16(1).str(kDigest).raw(kToken).str(kMac),
             ReadLockMachineReq, WriteLockMachineReq),
        // The int16 fills the low half of the fifth value only: 0xFFFE stays 65534.
        Both("BankTransferCfg", BankTransferCfg{{1, 2, 3, 4, 0xFFFE, 6}},
             Wire().i32(1).i32(2).i32(3).i32(4).i16(0xFFFE).i32(6), ReadBankTransferCfg,
             WriteBankTransferCfg),
        Both("BankTransferReq",
             BankTransferReq{.areaId = 3,
                             .userNumber = 9,
                             .targetAreaId = 3,
                             .targetUserNumber = 10,
                             .amount = 1000,
                             .digest = kDigest},
             Wire().i32(3).i32(9).i32(3).i32(10).i32(1000).str(kDigest), ReadBankTransferReq,
             WriteBankTransferReq),
        Both("AllowanceCfg", AllowanceCfg{.value1 = 3, .value2 = 2000}, Wire().i32(3).i32(2000),
             ReadAllowanceCfg, WriteAllowanceCfg),
        Both("DayFirstLoginInfo", DayFirstLoginInfo{.flag = 1, .value = 500}, Wire().u8(1).i32(500),
             ReadDayFirstLoginInfo, WriteDayFirstLoginInfo),
        Both("CdKeyReq",
             CdKeyReq{.areaId = 3,
                      .userNumber = 9,
                      .cardNumber = "123456789",
                      .text = "",
                      .digest = kDigest},
             Wire().i32(3).i32(9).str("123456789").str("").str(kDigest), ReadCdKeyReq,
             WriteCdKeyReq),
    });
}

}  // namespace
