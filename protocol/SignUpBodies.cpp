/*
 * Describes the wire order of each sign-up record once, as a template over the Io object that
 * handles the fields, so that reading and writing share one layout. The order of the calls is the
 * format: moving a line changes the bytes. In the lists the count is handled first, because the
 * loop behind it runs on the checked r.count.
 */
#include "protocol/SignUpBodies.h"

#include "protocol/BodyIo.h"

using Protocol::Over;
using Protocol::Under;

namespace {

template <class Io, class R>
void SignUpLoginReqFields(Io& io, R& r) {
    io.Int32(r.areaId);
    io.Int32(r.userNumber);
    io.Text(r.digest);
    io.Const16(0);
    io.Block(r.token);
}

template <class Io, class R>
void MatchListFields(Io& io, R& r) {
    // Has to precede the loop: a count of 51 fails here, before matches[50] could be touched.
    io.Count(r.count, MatchList::kMaxMatches, Over::kFail, Under::kNone);
    for (int i = 0; i < r.count; ++i) {
        auto& m = r.matches[i];
        io.Int32(m.itemId);
        io.Int32(m.roomId);
        io.Int16(m.status);
        io.Int32(m.value2);
        io.Int32(m.value1);
        io.Int32(m.value3);
        io.Int32(m.value4);
        io.Int32(m.value5);
    }
}

template <class Io, class R>
void MatchIdListFields(Io& io, R& r) {
    // A count of 25 becomes 20, so the loop handles 20 ids and does not consume the other five.
    io.Count(r.count, MatchIdList::kMaxIds, Over::kCut, Under::kNone);
    for (int i = 0; i < r.count; ++i) io.Int32(r.ids[i]);
}

template <class Io, class R>
void SignUpNumberListFields(Io& io, R& r) {
    io.Count(r.count, SignUpNumberList::kMaxEntries, Over::kCut, Under::kNone);
    for (int i = 0; i < r.count; ++i) {
        io.Int32(r.entries[i].itemId);
        io.Int32(r.entries[i].roomId);
        io.Int32(r.entries[i].number);
    }
}

template <class Io, class R>
void MatchIOReqFields(Io& io, R& r) {
    io.Int32(r.matchId);
    io.Int32(r.roomId);
    io.Int32(r.signUp);
}

template <class Io, class R>
void IntSixFields(Io& io, R& r) {
    io.Int32s(r.value);
}

template <class Io, class R>
void JoinMatchInfoFields(Io& io, R& r) {
    io.Int32(r.matchId);
}

template <class Io, class R>
void MatchAwardInfoFields(Io& io, R& r) {
    io.Count(r.count, MatchAwardInfo::kMaxAwards, Over::kCut, Under::kNone);
    for (int i = 0; i < r.count; ++i) io.Text(r.awards[i]);
    io.Int32(r.value1);
    io.Int32(r.value2);
    io.Int32(r.value3);
}

}  // namespace

// These lines supply the Read and Write functions declared in the header; the NAMED form is for
// MatchIdList, whose functions are called ReadIdList and WriteIdList.
LOBBY_BODY(SignUpLoginReq)
LOBBY_BODY(MatchList)
LOBBY_BODY_NAMED(MatchIdList, IdList)
LOBBY_BODY(SignUpNumberList)
LOBBY_BODY(MatchIOReq)
LOBBY_BODY(IntSix)
LOBBY_BODY(JoinMatchInfo)
LOBBY_BODY(MatchAwardInfo)
