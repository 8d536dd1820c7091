// What the protocol clients hand to the main window: the kinds of client, the header of a
// received message (WM_LOBBY_NETMSG), a link's state change (WM_LOBBY_LINKSTATE) and the
// connector's result (WM_LOBBY_CONNECTDONE), and the authentication requests that wait for
// their link.
//
// Every record names the client it comes from, so that the main window can tell the events of
// the clients it holds from those of a client it has already replaced or let go.
#pragma once

#include <cstdint>
#include <string>

#include "base/LinkFrame.h"
#include "platform/WindowMessage.h"

class ILink;

// The client kinds; kGameReconnect only names a connector task (a room's game server again).
enum ClientKind : int {
    kAuthClient = 1,
    kLobbyClient = 2,
    kGameClient = 3,
    kSignUpClient = 4,
    kGameReconnect = 5,
};

// Posted by the connector for every task it has tried: wParam the task's kind, lParam a
// const ConnectResult*.
constexpr UINT WM_LOBBY_CONNECTDONE = WM_USER + 3;  // 0x403, posted

// Behind wParam of WM_LOBBY_NETMSG; lives on the network thread's stack during the send.
struct NetMsgHeader {
    int32_t msgId;    // the frame's type
    int32_t bodyLen;  // lParam points to that many body bytes
    int32_t param1, param2, param3, param4;
    int32_t roomId;   // the game client's room, 0 from the other clients
    int32_t kind;     // ClientKind of the client that received it (1 to 4)
    uint64_t client;  // which client (CProtocolClient::Id)
};

// Behind lParam of WM_LOBBY_LINKSTATE; wParam is the client kind (1 to 4).
struct LinkStateInfo {
    int32_t state;  // 1 the link is up, 0 it is down
    int32_t roomId;
    uint8_t connected;
    uint8_t active;     // this side asked for the close
    uint8_t reconnect;  // the link layer will try again
    uint64_t client;
};

// One connector task.
struct ConnectTask {
    int32_t kind = 0;     // ClientKind
    std::string address;  // queued: the host as configured; done: its dotted IPv4 address
    int32_t port = 0;
    int32_t roomId = 0;  // kinds 3 and 5 only
};

// What the connector posts: the task and its link, null when the connect failed. A link not
// taken by the main window stays with the link pool until the pool goes.
struct ConnectResult {
    ConnectTask task;
    ILink* link = nullptr;
};

// A request for the authentication server made while its link was not up.
struct PendingPacket {
    int32_t msgId = 0;
    int32_t length = 0;
    char body[MAX_LINK_BODY];
    int32_t value1 = 0, value2 = 0;  // header values, always 0
};
