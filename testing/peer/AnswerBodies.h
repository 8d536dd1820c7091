// The bodies the local platform's servers send, written field by field with Testing::CWire from
// the body tables (not with the lobby's writers). Texts are UTF-8 here and go out as GBK, cut to
// what their field holds. Values the tables leave unnamed are sent as 0. Tests use these to
// script their own answers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/peer/FrameCutter.h"
#include "testing/peer/World.h"

namespace Peer {

// The 17 values of a player's game part, in wire order.
struct GameInfo {
    int score = 0;
    int wins = 0;
    int losses = 0;
    int draws = 0;
    int value5 = 0;
    int value6 = 0;
    int status = 0;  // 1 seated, 3 ready, 4 playing, 5 watching
    int value8 = 0;
    int roomId = 0;  // value9
    int table = -1;
    int seat = -1;
    int rest[6] = {};
};

// A player as the game server lists him.
struct RoomPlayer {
    int areaId = 0;
    int userNumber = 0;
    std::string nickname;
    char gender = '1';
    int head = 0;
    int vip = 0;
    int gold = 0;
    GameInfo game;
};

struct ChatBody {
    int roomId = 0;
    int kind = 0;
    int value1 = 0, value2 = 0;
    std::string sender;
    int value3 = 0, value4 = 0, value5 = 0;
    std::string text;
};

struct SeatChange {
    int roomId = 0;
    int areaId = 0;
    int userNumber = 0;
    int fromTable = -1, fromSeat = -1;
    int flag1 = 0;
    int toTable = -1, toSeat = -1;
    int flag2 = 0;         // the lock of the table he went to
    std::string nickname;  // in the password field
    int value1 = 0, value2 = 0;
    int flag3 = 0;  // watching
    int flag4 = 0;
};

struct TableEntry {
    int index = 0;
    bool locked = false;
    std::string name;
    int baseStake = 1;
};

Frame MakeFrame(int id, std::string body);

std::string ResultBody(int requestId, int result, int value1 = 0, int value2 = 0, int value3 = 0,
                       std::string_view text = {});
Frame Result(int requestId, int result, int value1 = 0, int value2 = 0, int value3 = 0,
             std::string_view text = {});
// token holds 16 bytes.
std::string AuthLoginResultBody(int result, int userNumber, std::string_view token,
                                std::string_view text);
std::string PlayerBaseBody(int areaId, const Account& account);
// value1..value7 in the record's order; written 1, 2, 3, 4, 6, 7, 5.
std::string PlayerValueBody(int areaId, int userNumber, const int (&values)[7]);
std::string PlayerGameBody(int areaId, int userNumber, const GameInfo& game);
std::string ItemListBody(int areaId, const Account& account);
std::string MailListBody(int areaId, const Account& account);
// The account's mails as the lobby takes them: five to a body (none: one empty body).
std::vector<std::string> MailListBodies(int areaId, const Account& account);
std::string TaskListBody(const Account& account);
std::string OnlineBody(int total, const std::vector<std::pair<int, int>>& rooms);
std::string BankTransferCfgBody(const int (&limits)[6]);
std::string AllowanceBody(int threshold, int claimsLeft);
std::string DayFirstLoginBody(int flag, int value);
std::string ChatInfoBody(const ChatBody& chat);
std::string MatchListBody(int itemId, const std::vector<MatchEntry>& matches);
std::string TableListBody(const std::vector<TableEntry>& tables);
std::string PlayerListBody(int page, int pages, const std::vector<RoomPlayer>& players);
std::string PlayerInfoRoomBody(const RoomPlayer& player);
std::string SeatChangeBody(const SeatChange& change);
std::string TableStatusBody(int roomId, int table, int status);
std::string GameMsgBody(int roomId, std::string_view data);
std::string PlayerActBody(int roomId, int action, int areaId, int userNumber, int value1 = 0,
                          int value2 = 0, int value3 = 0);
// MSGREFRESHPLAYERITEM: the acting area and user, the item, the action (0 added, 1 used, 2 given,
// 3 received), the count, the target area and user.
std::string PropActBody(const int (&values)[7]);
// MSGSSRESMATCHIO: item, match, 1 for a sign-up or 0 for a withdrawal, the result, 0, 0.
std::string MatchIOResultBody(int itemId, int matchId, int signUp, int result);

}  // namespace Peer
