// CNetMsgDispatcher: where the wire turns into records. For each received message it logs the
// id, looks it up in its table (id, name, reader, handler), drops what the sending client's
// server may not send, decodes the body on the stack and calls the handler of INetMsgHandler.
// Decoding and handling run inside one catch-all per message, so a malformed body is logged
// ("CLobbyDlg::OnMsg <name> catch") and dropped and never disturbs the next. Bytes behind the
// fields a reader takes are ignored.
//
// Which ids come from which server: 10001-10020 the authentication client, 11001-11130 the
// lobby client, 12001-12060 the sign-up client, 13010-13200 the game clients; MSGRESULT by the
// id of the request it answers; every other id of the table from any client.
//
// User-interface thread; no allocation from body to handler.
#pragma once

#include <cstdint>
#include <functional>

#include "net/NetMsgHandler.h"
#include "net/NetTypes.h"

class CNetMsgDispatcher {
  public:
    // Whether a message comes from a client the lobby still holds.
    using SourceCheck = std::function<bool(const NetMsgHeader&)>;

    explicit CNetMsgDispatcher(INetMsgHandler& handler) : m_handler(handler) {}

    // Messages from clients that fail the check are dropped; none without a check.
    void SetSourceCheck(SourceCheck check) { m_sourceCheck = std::move(check); }

    // One message: header.bodyLen bytes at body. Always 0.
    LRESULT OnMsg(const NetMsgHeader& header, const void* body);

    // The name of an id of the table ("MSGCHAT"), null for any other id.
    static const char* MsgName(int32_t id);
    // The client kind whose server owns the id, 0 for the common ids.
    static int ServerKindOf(int32_t id);

  private:
    INetMsgHandler& m_handler;
    SourceCheck m_sourceCheck;
};
