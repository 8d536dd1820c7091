// Peer::CLocalPlatform: the local platform for tests and the demo. On free loopback ports it runs
// the configuration host (Testing::CHttpHost, serving the files of ConfigFiles.h) and the
// authentication, lobby, sign-up and game servers, which speak link frames and the protocol
// bodies from the server side with codecs of their own, answer from a scripted World, and journal
// every message they receive (Journal.h). A malformed frame or body is journalled and closes that
// connection only.
//
//   Peer::CLocalPlatform platform;                     // the default world
//   ASSERT_TRUE(platform.Start());
//   ... the lobby downloads from platform.BaseUrl() ...
//   platform.SetOverride(Peer::Server::kGame, MSGPLAYERCHANGESEAT, [](const Peer::Incoming&) {
//       return Peer::Reply{{Peer::Result(13080, 113012)}};
//   });
//   auto seat = platform.Journal().WaitFor(Peer::Received("game", 13080), 5s);
//
// The servers run on one I/O thread of the platform; overrides are called there. Start and Stop
// belong to the thread that owns the platform; every other function may be called from any
// thread while it runs.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testing/HttpHost.h"
#include "testing/peer/ConfigFiles.h"
#include "testing/peer/FrameCutter.h"
#include "testing/peer/Journal.h"
#include "testing/peer/RequestBodies.h"
#include "testing/peer/World.h"

namespace Peer {

enum class Server { kConfig, kAuth, kLobby, kSignUp, kGame };
// "config", "auth", "lobby", "signup", "game": the first word of their journal lines.
const char* ServerName(Server server);

// A message as a server received it: its frame and its decoded body.
struct Incoming {
    Server server = Server::kAuth;
    int conn = 0;
    Frame frame;
    DecodedBody body;
};

// What a scripted answer sends back on the connection, in order; close ends the connection once
// they are written, reset resets it (RST) at once instead.
struct Reply {
    std::vector<Frame> frames;
    bool close = false;
    bool reset = false;
};

// nullopt: the world answers as usual.
using Override = std::function<std::optional<Reply>(const Incoming& in)>;

class CLocalPlatform {
  public:
    explicit CLocalPlatform(World world = DefaultWorld());
    ~CLocalPlatform();
    CLocalPlatform(const CLocalPlatform&) = delete;
    CLocalPlatform& operator=(const CLocalPlatform&) = delete;

    // Starts the servers and the host, writes the host's files under root (a temporary folder
    // of its own, removed by Stop, when root is empty) and journals a READY line with the
    // addresses. Once; false when a socket or a file cannot be made.
    bool Start(const std::string& root = {});
    // Closes every connection and joins the threads. Also run by the destructor.
    void Stop();

    const Endpoints& GetEndpoints() const { return m_endpoints; }
    // "http://127.0.0.1:<port>/": downlink and standby of the served config.ini.
    const std::string& BaseUrl() const { return m_endpoints.baseUrl; }
    const World& GetWorld() const { return m_world; }
    Testing::CHttpHost& Host();
    CJournal& Journal() { return m_journal; }
    // Before Start: the host serves the update of each catalogue module that has a folder of
    // its key below folder (folder/<key>/ holds the module's files; ConfigFiles.h), each archive
    // after pace, so that a person sees the updater's progress.
    void ServeModules(const std::string& folder,
                      std::chrono::milliseconds pace = std::chrono::milliseconds(0));
    // Writes a program directory's config.ini and config/versions.dat for this platform, with
    // the modules of the outdated keys installed at an older version.
    bool WriteHome(const std::string& dir, const std::vector<std::string>& outdated = {}) const;

    // Scripts the answer to one message id of one server (replacing an earlier script of it);
    // kAnyMessage scripts every message of the server that has no script of its own.
    static constexpr int kAnyMessage = 0;
    void SetOverride(Server server, int id, Override script);
    void ClearOverrides();

    // Sends a frame on a connection of a server, after what is queued for it.
    void Send(Server server, int conn, Frame frame);
    // Sends bytes as they are (a broken frame), after what is queued.
    void SendBytes(Server server, int conn, std::string bytes);
    // Closes a connection of a server once what is queued for it is written.
    void Close(Server server, int conn);
    // The open connections of a server, oldest first. Not from an override.
    std::vector<int> OpenConns(Server server);
    // true: the server (or the configuration host) refuses connects; false: it takes them again
    // on the same port. Open connections go on. Not from an override.
    void SetRefusing(Server server, bool refusing);

  private:
    class Impl;
    World m_world;
    CJournal m_journal;
    Endpoints m_endpoints;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace Peer
