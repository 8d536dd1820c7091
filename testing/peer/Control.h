// Peer::CControl: the lines of a failure script for the local platform, so that a person or a
// test makes one server misbehave at any stage of the road (LocalPlatform --control reads them
// from its standard input). Every line that runs is journalled as "platform 0 0 CONTROL
// line=...".
//
//   refuse <server>                    connects are refused (the listener closes)
//   listen <server>                    connects are taken again, on the same port
//   answer <server> <id|*> <how>       how the server answers that message (* every message
//                                      without a script of its own):
//                                        usual    as the world says
//                                        none     not at all
//                                        close    closes the connection instead
//                                        reset    resets the connection instead
//                                        result <code>   MSGRESULT for the request, that code
//   send <server> <id> [<hex body>]    a frame on the server's newest open connection (a body
//                                      up to 32767 bytes, larger than the lobby takes)
//   raw <server> <hex bytes>           bytes as they are on that connection (a broken frame)
//   drop <server>                      closes every open connection of the server
//   host <path|*> <how>                how the configuration host answers the path:
//                                        usual | status <code> | delay <ms> | reset <bytes>
//                                        | stall <bytes> | length <bytes>
//   clear                              every server and the host as the world says
//
// Servers: auth, lobby, signup, game; config too for refuse and listen.
#pragma once

#include <set>
#include <string>

#include "testing/HttpHost.h"
#include "testing/peer/LocalPlatform.h"

namespace Peer {

// One line of the script, read.
struct ControlCommand {
    enum class Verb { kRefuse, kListen, kAnswer, kSend, kRaw, kDrop, kHost, kClear };
    enum class How { kUsual, kNone, kClose, kReset, kResult };
    Verb verb = Verb::kClear;
    Server server = Server::kConfig;
    int id = CLocalPlatform::kAnyMessage;     // answer, send
    How how = How::kUsual;                    // answer
    int result = 0;                           // answer with kResult
    std::string body;                         // send, raw
    std::string path;                         // host: a path, or "*"
    Testing::CHttpHost::Behaviour behaviour;  // host
};

// false, with why, when the line is not a command of the script.
bool ParseControl(const std::string& line, ControlCommand& out, std::string& why);

class CControl {
  public:
    explicit CControl(CLocalPlatform& platform) : m_platform(platform) {}

    // Reads and runs one line on the running platform; false, with why, when it is no command
    // or cannot run (a send without a connection). Not from an override.
    bool Run(const std::string& line, std::string& why);

  private:
    CLocalPlatform& m_platform;
    std::set<std::string> m_hostPaths;  // given a behaviour here; clear serves them again
};

}  // namespace Peer
