/*
 * Builds message bodies by appending fields to a CWire and returning its String(), so the order of
 * the calls is the wire layout. Text, Game and Player append to the caller's writer, which keeps a
 * layout used by several bodies in one place. Lists are written as a count followed by that many
 * records, and the two must agree. Bodies are plain strings until MakeFrame pairs one with its
 * message id. No state is kept between calls.
 */
#include "testing/peer/AnswerBodies.h"

#include <algorithm>

#include "testing/Wire.h"
#include "util/CodePage.h"

namespace Peer {

namespace {

using Testing::CWire;

// A text for a field of width bytes: GBK, at most width - 1 bytes.
CWire& Text(CWire& w, std::string_view utf8, size_t width) {
    // The conversion comes before the cut because width counts GBK bytes, not UTF-8 ones. A width
    // of 21 leaves 20 bytes, enough for ten two-byte characters. Width must be at least 1, since 0
    // - 1 wraps to the largest size_t.
    return w.str(CutGbkBytes(Utf8ToAnsi(utf8), width - 1));
}

// Writes 6 + 5 + 6 = 17 integers, rest last. The writer is returned so that a caller can finish
// with String() or go on appending.
CWire& Game(CWire& w, const GameInfo& g) {
    w.i32(g.score).i32(g.wins).i32(g.losses).i32(g.draws).i32(g.value5).i32(g.value6);
    w.i32(g.status).i32(g.value8).i32(g.roomId).i32(g.table).i32(g.seat);
    for (int v : g.rest) w.i32(v);
    return w;
}

CWire& Player(CWire& w, const RoomPlayer& p) {
    w.i32(p.areaId).i32(p.userNumber);
    Text(w, p.nickname, 21).u8(p.gender);
    // value1 head, value2, value3 VIP, value4 gold, value5; then kind 0 and the game part.
    w.i32(p.head).i32(0).i32(p.vip).i32(p.gold).i32(0).u8(0);
    Game(w, p.game);
    // RoomPlayerExt, unnamed: zero.
    w.i32(0).u8(0).u8(0).u8(0).i32(0).i32(0).i32(0).i32(0).str("").i32(0).i32(0).i32(0);
    return w;
}

}  // namespace

Frame MakeFrame(int id, std::string body) {
    Frame frame;
    frame.type = id;
    frame.body = std::move(body);
    return frame;
}

// The text is limited to 254 bytes here, one less than the width given to Text.
std::string ResultBody(int requestId, int result, int value1, int value2, int value3,
                       std::string_view text) {
    CWire w;
    w.i32(requestId).i32(result).i32(value1).i32(value2).i32(value3);
    return Text(w, text, 255).String();
}

Frame Result(int requestId, int result, int value1, int value2, int value3, std::string_view text) {
    // Type 2 is the message id under which this body travels.
    return MakeFrame(2, ResultBody(requestId, result, value1, value2, value3, text));
}

std::string AuthLoginResultBody(int result, int userNumber, std::string_view token,
                                std::string_view text) {
    CWire w;
    // The token always fills 16 bytes: one of 10 bytes is followed by 6 zeros, one of 20 is cut to
    // 16 and gets none. Without std::min the unsigned 16 - 20 would wrap to a huge fill.
    w.i32(result)
        .i32(userNumber)
        .raw(token.substr(0, 16))
        .fill(16 - std::min<size_t>(16, token.size()), 0);
    return Text(w, text, 256).String();
}

std::string PlayerBaseBody(int areaId, const Account& a) {
    CWire w;
    w.i32(areaId).i32(a.userNumber);
    Text(w, a.account, 21);
    Text(w, a.nickname, 21);
    w.u8(a.gender).i32(a.head).i32(a.head).i32(0).i32(a.vip).i32(a.vipEnd).i32(0);
    w.i32(a.onlineTime).i32(a.flags);
    return w.String();
}

// The reference to an array fixes the length at seven, so a named array of another size does not
// compile. v[4] is value5, which the record puts last.
std::string PlayerValueBody(int areaId, int userNumber, const int (&v)[7]) {
    CWire w;
    w.i32(areaId).i32(userNumber).i32(v[0]).i32(v[1]).i32(v[2]).i32(v[3]);
    w.i32(v[5]).i32(v[6]).i32(v[4]);
    return w.String();
}

std::string PlayerGameBody(int areaId, int userNumber, const GameInfo& game) {
    CWire w;
    w.i32(areaId).i32(userNumber);
    return Game(w, game).String();
}

std::string ItemListBody(int areaId, const Account& a) {
    CWire w;
    // The count is an i16 here and in the mail and match lists, but an i32 in the task, table and
    // player lists. With no items the body ends after a count of 0.
    w.i32(areaId).i32(a.userNumber).i16(static_cast<int64_t>(a.items.size()));
    for (const ItemEntry& item : a.items) {
        // itemId; value1, value2 unnamed; value3 the count; value4 unnamed; value5 the expiry.
        w.i32(item.id).i16(0).i16(0).i16(item.count).i32(0).i32(item.expiry);
    }
    return w.String();
}

std::string MailListBody(int areaId, const Account& a) {
    CWire w;
    w.i32(areaId).i32(a.userNumber).i16(static_cast<int64_t>(a.mails.size()));
    for (const MailEntry& mail : a.mails) {
        w.i32(mail.id).i32(0).i32(0).i32(0).i32(0);
        // The widths leave 21 bytes for the sender, 32 for the title and 512 each for content and
        // attachment.
        Text(w, mail.sender, 22);
        w.i32(mail.read).i32(mail.time);
        Text(w, mail.title, 33);
        Text(w, mail.content, 513);
        Text(w, mail.attachment, 513);
    }
    return w.String();
}

std::vector<std::string> MailListBodies(int areaId, const Account& a) {
    constexpr size_t kPerBody = 5;
    std::vector<std::string> bodies;
    // A copy of the account whose mails are replaced by one slice at a time, so that MailListBody
    // can write each part with the right user number and a count of its own.
    Account part = a;
    // Twelve mails give the ranges 0-5, 5-10 and 10-12, the end excluded. With no mails
    // bodies.empty() lets the loop run once, for a body with count 0, and then stops it.
    for (size_t from = 0; from < a.mails.size() || bodies.empty(); from += kPerBody) {
        const size_t to = std::min(a.mails.size(), from + kPerBody);
        part.mails.assign(a.mails.begin() + static_cast<long>(from),
                          a.mails.begin() + static_cast<long>(to));
        bodies.push_back(MailListBody(areaId, part));
    }
    return bodies;
}

std::string TaskListBody(const Account& a) {
    CWire w;
    w.i32(static_cast<int64_t>(a.tasks.size()));
    for (const TaskEntry& task : a.tasks) {
        // Base values 3, 5 and 6 are the id, the end time and the status; the progress rides in
        // value 5 of group 0x20.
        w.i32(0x20).i32(0).i32(0).i32(task.id).i32(0).i32(task.endTime).i32(task.status).i32(0);
        // These five close a task's thirteen integers: the leading 0x20, seven base values and the
        // group, whose last value is the progress.
        w.i32(0).i32(0).i32(0).i32(0).i32(task.progress);
    }
    return w.String();
}

std::string OnlineBody(int total, const std::vector<std::pair<int, int>>& rooms) {
    CWire w;
    w.i32(total).i32(static_cast<int64_t>(rooms.size()));
    for (const auto& [room, online] : rooms) w.i32(room).i32(online);
    return w.String();
}

std::string BankTransferCfgBody(const int (&v)[6]) {
    CWire w;
    // The fifth value is an i16 between i32 fields; widening it would shift the one after it.
    w.i32(v[0]).i32(v[1]).i32(v[2]).i32(v[3]).i16(v[4]).i32(v[5]);
    return w.String();
}

std::string AllowanceBody(int threshold, int claimsLeft) {
    return CWire().i32(threshold).i32(claimsLeft).String();
}

std::string DayFirstLoginBody(int flag, int value) { return CWire().u8(flag).i32(value).String(); }

std::string ChatInfoBody(const ChatBody& c) {
    CWire w;
    w.i32(c.roomId).i32(c.kind).i32(c.value1).i32(c.value2);
    // The sender keeps at most 23 bytes and the message text 1024.
    Text(w, c.sender, 24);
    w.i32(c.value3).i32(c.value4).i32(c.value5);
    return Text(w, c.text, 1025).String();
}

std::string MatchListBody(int itemId, const std::vector<MatchEntry>& matches) {
    CWire w;
    w.i32(itemId).i16(static_cast<int64_t>(matches.size()));
    for (const MatchEntry& m : matches) {
        // The fourth and fifth integers are the record's value2 (online) and value1 (signups).
        w.i32(itemId).i32(m.roomId).i16(m.status).i32(m.online).i32(m.signups);
        w.i32(m.leftTime).i32(m.startTime).i32(m.show);
    }
    // The ids are collected first because their count goes out before them. If rooms 11 and 13 of
    // 11, 12, 13 are signed up, the body ends with 2, 11, 13; with none it ends with a count of 0.
    std::vector<int> signedUp;
    for (const MatchEntry& m : matches) {
        if (m.signedUp) signedUp.push_back(m.roomId);
    }
    w.i16(static_cast<int64_t>(signedUp.size()));
    for (int id : signedUp) w.i32(id);
    return w.String();
}

std::string TableListBody(const std::vector<TableEntry>& tables) {
    CWire w;
    w.i32(0).i32(static_cast<int64_t>(tables.size()));
    for (const TableEntry& t : tables) {
        w.i32(t.index).i32(0).u8(t.locked ? 1 : 0);
        Text(w, t.name, 80);
        w.i32(0).i32(0).i32(t.baseStake).i32(0);
    }
    return w.String();
}

// page and pages are written as given and nothing is sliced here: players must already hold just
// the one page's entries.
std::string PlayerListBody(int page, int pages, const std::vector<RoomPlayer>& players) {
    CWire w;
    w.i32(0).i32(page).i32(pages).i32(static_cast<int64_t>(players.size()));
    for (const RoomPlayer& p : players) Player(w, p);
    return w.String();
}

std::string PlayerInfoRoomBody(const RoomPlayer& player) {
    CWire w;
    w.i32(0);
    return Player(w, player).String();
}

// The seat numbers are not checked, so a side left at its default goes out as -1.
std::string SeatChangeBody(const SeatChange& s) {
    CWire w;
    w.i32(s.roomId).i32(s.areaId).i32(s.userNumber).i32(s.fromTable).i32(s.fromSeat);
    w.u8(s.flag1).i32(s.toTable).i32(s.toSeat).u8(s.flag2);
    Text(w, s.nickname, 33);
    w.i32(s.value1).i32(s.value2).u8(s.flag3).u8(s.flag4);
    return w.String();
}

std::string TableStatusBody(int roomId, int table, int status) {
    return CWire().i32(roomId).i32(table).i32(status).String();
}

std::string GameMsgBody(int roomId, std::string_view data) {
    // The data skips Text's conversion and cut; its length in bytes goes first.
    return CWire().i32(roomId).i32(static_cast<int64_t>(data.size())).raw(data).String();
}

std::string PlayerActBody(int roomId, int action, int areaId, int userNumber, int value1,
                          int value2, int value3) {
    return CWire()
        .i32(roomId)
        .i32(action)
        .i32(areaId)
        .i32(userNumber)
        .i32(value1)
        .i32(value2)
        .i32(value3)
        .String();
}

std::string PropActBody(const int (&v)[7]) {
    CWire w;
    for (int value : v) w.i32(value);
    return w.String();
}

std::string MatchIOResultBody(int itemId, int matchId, int signUp, int result) {
    return CWire().i32(itemId).i32(matchId).i32(signUp).i32(result).i32(0).i32(0).String();
}

}  // namespace Peer
