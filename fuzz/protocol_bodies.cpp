// Arbitrary bytes read as every message body: the first byte picks the body kind, the rest is
// the body. A read may only throw the codec's two exceptions and never reads past the body; a
// record that was read is written back and read again to the same record; and the body read into
// a record that held other bytes gives the same record as a fresh one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "protocol/AuthBodies.h"
#include "protocol/CommonBodies.h"
#include "protocol/GameBodies.h"
#include "protocol/LobbyBodies.h"
#include "protocol/SignUpBodies.h"

namespace {

// The reader and writer are template arguments, so each pair becomes a plain function of one
// signature and can sit in kBodies. R needs a default constructor and an operator==, and the
// comparisons below see only what that operator compares.
template <class R, MsgStream& (*Read)(MsgStream&, R&), MsgStream& (*Write)(MsgStream&, const R&)>
void Check(const uint8_t* data, size_t size) {
    // Value-initialised, which gives the later comparison with a dirty record a known starting
    // state.
    auto first = std::make_unique<R>();
    MsgStream s = MsgStream::ForReading(data, size);
    try {
        Read(s, *first);
    } catch (const biosexception&) {
        // A refused body ends the check, and the partly filled record is not examined. An
        // exception of another type is not caught and fails the run.
        return;
    } catch (const agproexception&) {
        return;
    }
    // Stopping short of the end is accepted here, since arbitrary input may carry bytes after the
    // body.
    if (s.cur < s.start || s.cur > s.end) std::abort();
    // Overwriting an object's bytes is only allowed for trivially copyable types; a record owning,
    // say, a std::string would be corrupted by the memset.
    if constexpr (std::is_trivially_copyable_v<R>) {
        auto used = std::make_unique<R>();
        std::memset(static_cast<void*>(used.get()), 0x5A, sizeof(R));
        MsgStream over = MsgStream::ForReading(data, size);
        // Outside the try block: these same bytes were just read without an exception, so a throw
        // now would mean the result depends on what the record held before. A field that Read
        // leaves unset keeps its 0x5A bytes and shows up in the comparison.
        Read(over, *used);
        if (!(*used == *first)) std::abort();
    }

    // 65536 bytes for the rewritten body. The write is not guarded either, so a record that could
    // be read must also be writable within this space.
    std::vector<uint8_t> buffer(1 << 16);
    MsgStream w = MsgStream::ForWriting(buffer.data(), buffer.size());
    Write(w, *first);
    auto second = std::make_unique<R>();
    // Limited to the bytes written, so the zeros in the rest of the buffer cannot stand in for
    // fields that Write left out.
    MsgStream again = MsgStream::ForReading(buffer.data(), w.Used());
    Read(again, *second);
    // Records are compared, not bytes, because the input may have had a tail that Write does not
    // reproduce. Bytes left over here mean that Write put out more than Read takes.
    if (!(*first == *second) || again.Left() != 0) std::abort();
}

using Checker = void (*)(const uint8_t*, size_t);

// The record type and function name are separate because they can differ: BODY(PlayerMailEntry,
// MailInfo) uses ReadMailInfo and WriteMailInfo. LoginReq is listed twice, once for each of its
// two reader and writer pairs.
#define BODY(Record, Name) &Check<Record, Read##Name, Write##Name>

// Selected by the first byte modulo the size: with 64 entries, 70 gives index 6, PlayerBaseInfo.
// One byte can reach at most 256 entries, and reordering them changes what saved inputs test.
const Checker kBodies[] = {
    BODY(UserIdInfo, UserIdInfo),
    BODY(ResultInfo, ResultInfo),
    BODY(NetTypeInfo, NetTypeInfo),
    BODY(SysSyncInfo, SysSyncInfo),
    BODY(LootItemInfo, LootItemInfo),
    BODY(PlayerInfoReq, PlayerInfoReq),
    BODY(PlayerBaseInfo, PlayerBaseInfo),
    BODY(PlayerValueInfo, PlayerValueInfo),
    BODY(PlayerItemList, PlayerItemList),
    BODY(PlayerMailEntry, MailInfo),
    BODY(PlayerMailList, PlayerMailList),
    BODY(TaskEntry, TaskInfo),
    BODY(PlayerTaskList, PlayerTaskList),
    BODY(MarkMailReq, MarkMailReq),
    BODY(ModifyPasswordReq, ModifyPasswordReq),
    BODY(BankInOutReq, BankInOutReq),
    BODY(OnlineInfo, OnlineInfo),
    BODY(IntQuad, IntQuad),
    BODY(ChatInfo, ChatInfo),
    BODY(ItemActReq, ItemActReq),
    BODY(PropActInfo, PropActInfo),
    BODY(BuyItemReq, BuyItemReq),
    BODY(LoginReq, LoginReq),
    BODY(LoginReq, AuthLoginReq),
    BODY(AuthLoginResult, AuthLoginResult),
    BODY(RegisterReq, RegisterReq),
    BODY(ModifyInfoReq, ModifyInfoReq),
    BODY(LockMachineReq, LockMachineReq),
    BODY(BankTransferCfg, BankTransferCfg),
    BODY(BankTransferReq, BankTransferReq),
    BODY(AllowanceCfg, AllowanceCfg),
    BODY(DayFirstLoginInfo, DayFirstLoginInfo),
    BODY(CdKeyReq, CdKeyReq),
    BODY(SignUpLoginReq, SignUpLoginReq),
    BODY(MatchList, MatchList),
    BODY(MatchIdList, IdList),
    BODY(SignUpNumberList, SignUpNumberList),
    BODY(MatchIOReq, MatchIOReq),
    BODY(IntSix, IntSix),
    BODY(JoinMatchInfo, JoinMatchInfo),
    BODY(MatchAwardInfo, MatchAwardInfo),
    BODY(PlayerGameInfo, PlayerGameInfo),
    BODY(RoomPlayerExt, RoomPlayerExt),
    BODY(RoomSetInfo, RoomSetInfo),
    BODY(RoomPlayerInfo, RoomPlayerInfo),
    BODY(SeatChangeInfo, SeatChangeInfo),
    BODY(GameMsgInfo, GameMsgInfo),
    BODY(TableInfo, TableInfo),
    BODY(TableList, TableList),
    BODY(RoomPlayerList, RoomPlayerList),
    BODY(PlayerActInfo, PlayerActInfo),
    BODY(WatcherLeaveInfo, WatcherLeaveInfo),
    BODY(ClientEnterReq, ClientEnterReq),
    BODY(GetDataReq, GetDataReq),
    BODY(PlayerStateReq, PlayerStateReq),
    BODY(AcceptInviteReq, AcceptInviteReq),
    BODY(RoomIdReq, RoomIdReq),
    BODY(RoomSetReq, RoomSetReq),
    BODY(MatchStartInfo, MatchStartInfo),
    BODY(MatchStepInfo, MatchStepInfo),
    BODY(MatchDataInfo, MatchDataInfo),
    BODY(TableStatusInfo, TableStatusInfo),
    BODY(GameResultInfo, GameResultInfo),
    BODY(NotifyClientInfo, NotifyClientInfo),
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The selector byte is required, but the body may be empty: an input of one byte still runs
    // its checker with size 0.
    if (size == 0) return 0;
    const size_t kind = data[0] % (sizeof kBodies / sizeof kBodies[0]);
    kBodies[kind](data + 1, size - 1);
    return 0;
}
