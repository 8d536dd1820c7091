/*
 * Lays out the lobby server's message bodies, one template per record, with the fields in wire
 * order for reading and writing alike. Only BankTransferCfg treats the two directions differently,
 * because one of its values is narrower on the wire than in memory.
 */
#include "protocol/LobbyBodies.h"

#include "protocol/BodyIo.h"

namespace {

template <class Io, class R>
void ModifyInfoReqFields(Io& io, R& r) {
    io.Int32(r.areaId);
    io.Int32(r.userNumber);
    io.Text(r.digest);
    io.Text(r.nickname);
    io.Const16(0);
    io.Byte(r.gender);
    io.Int32(r.headIndex);
    io.Int32(r.headIndex2);
}

template <class Io, class R>
void LockMachineReqFields(Io& io, R& r) {
    io.Int32(r.areaId);
    io.Int32(r.userNumber);
    io.Int16(r.lock);
    io.Text(r.digest);
    io.Block(r.token);
    io.Text(r.mac);
}

template <class Io, class R>
void BankTransferCfgFields(Io& io, R& r) {
    for (int i = 0; i < 4; ++i) io.Int32(r.value[i]);
    // The branch is chosen at compile time, as the assignment to value[4] would not compile for
    // the const record of a writer.
    if constexpr (Io::kReading) {
        int16_t low;
        io.Int16(low);
        // Going through uint16_t prevents sign extension: 0xFFFF on the wire becomes 65535, not
        // -1.
        r.value[4] = static_cast<uint16_t>(low);
    } else {
        // Only the low 16 bits are sent, so 70000 goes out as 4464.
        io.Int16(static_cast<int16_t>(r.value[4]));
    }
    io.Int32(r.value[5]);
}

template <class Io, class R>
void BankTransferReqFields(Io& io, R& r) {
    io.Int32(r.areaId);
    io.Int32(r.userNumber);
    io.Int32(r.targetAreaId);
    io.Int32(r.targetUserNumber);
    io.Int32(r.amount);
    io.Text(r.digest);
}

template <class Io, class R>
void AllowanceCfgFields(Io& io, R& r) {
    io.Int32(r.value1);
    io.Int32(r.value2);
}

template <class Io, class R>
void DayFirstLoginInfoFields(Io& io, R& r) {
    io.Byte(r.flag);
    io.Int32(r.value);
}

template <class Io, class R>
void CdKeyReqFields(Io& io, R& r) {
    io.Int32(r.areaId);
    io.Int32(r.userNumber);
    io.Text(r.cardNumber);
    io.Text(r.text);
    io.Text(r.digest);
}

}  // namespace

LOBBY_BODY(ModifyInfoReq)
LOBBY_BODY(LockMachineReq)
LOBBY_BODY(BankTransferCfg)
LOBBY_BODY(BankTransferReq)
LOBBY_BODY(AllowanceCfg)
LOBBY_BODY(DayFirstLoginInfo)
LOBBY_BODY(CdKeyReq)
