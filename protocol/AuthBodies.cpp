/*
 * Gives each authentication body one ordered field list, from which the macros at the end build a
 * reader that clears the record and a writer. The order of calls is the wire order, so moving one
 * changes both sides together.
 */
#include "protocol/AuthBodies.h"

#include "protocol/BodyIo.h"

namespace {

template <class Io, class R>
void LoginReqFields(Io& io, R& r) {
    io.Text(r.account);
    io.Int32(r.areaId);
    io.Int32(r.userNumber);
    io.Const16(0);
    io.Text(r.digest);
    io.Text(r.mac);
    io.Block(r.token);
}

template <class Io, class R>
void AuthLoginReqFields(Io& io, R& r) {
    io.Const32(0);
    LoginReqFields(io, r);
}

template <class Io, class R>
void AuthLoginResultFields(Io& io, R& r) {
    io.Int32(r.result);
    io.Int32(r.userNumber);
    io.Block(r.token);
    io.Text(r.text);
}

template <class Io, class R>
void RegisterReqFields(Io& io, R& r) {
    io.Text(r.account);
    io.Text(r.nickname);
    io.Int32(r.areaId);
    io.Const16(0);
    io.Text(r.digest);
    io.Byte(r.gender);
    io.Text(r.mac);
    io.Const32(0);
    io.Text(r.extra);
    io.Int32(r.headIndex);
    io.Int32(r.headIndex2);
}

// The whole MSGAUTHLOGIN body shares LoginReq's record.
using AuthLoginReq = LoginReq;

}  // namespace

// The alias below exists because the macro pastes Fields onto the record's name, which picks
// AuthLoginReqFields while the type stays LoginReq.
LOBBY_BODY(LoginReq)
LOBBY_BODY_NAMED(AuthLoginReq, AuthLoginReq)
LOBBY_BODY(AuthLoginResult)
LOBBY_BODY(RegisterReq)
