/*
 * Runs a scripted game platform for tests: it builds its rooms from a World, opens an HTTP host
 * and a set of frame servers, and answers clients from that world. An incoming frame passes from
 * its socket to OnFrame, which decodes it, journals it, offers it to an override and otherwise
 * hands it to the answer function of its server. Per-connection records hold who is logged in, and
 * the token map carries an authentication login over to the lobby and sign-up logins. Frames are
 * handled on one I/O thread, so the public functions post their work there instead of touching
 * connections themselves. Start has to come first, as it makes the host, fills in the endpoints
 * and launches that thread.
 */
#include "testing/peer/LocalPlatform.h"

#include <unistd.h>

#include <asio/post.hpp>
#include <filesystem>
#include <future>

#include "base/LinkFrame.h"
#include "testing/peer/PlatformImpl.h"

namespace Peer {

namespace {

// The general result message: its body names the request it answers, so the lobby and sign-up
// logins share it, with 11001 and 12001 as the answered ids.
constexpr int MSGRESULT_ID = 2;
constexpr int MSGREQNETTYPE_ID = 3;

// An empty view counts as zero too, since no byte contradicts it.
bool IsZero(std::string_view bytes) {
    for (char c : bytes) {
        if (c != 0) return false;
    }
    return true;
}

// Gives the bit by which RequestName tells whether a server knows a message id. The configuration
// host takes no frames and has no bit.
int ServerBitOf(Server server) {
    switch (server) {
        case Server::kAuth:
            return kAuthServer;
        case Server::kLobby:
            return kLobbyServer;
        case Server::kSignUp:
            return kSignUpServer;
        case Server::kGame:
            return kGameServer;
        default:
            return 0;
    }
}

}  // namespace

const char* ServerName(Server server) {
    switch (server) {
        case Server::kConfig:
            return "config";
        case Server::kAuth:
            return "auth";
        case Server::kLobby:
            return "lobby";
        case Server::kSignUp:
            return "signup";
        case Server::kGame:
            return "game";
    }
    return "?";
}

// ---- sockets

void CLocalPlatform::Impl::Socket::OnOpen(int conn) {
    // A fresh record replaces whatever was kept under this number, so no login or net-type flag of
    // an earlier connection carries over.
    m_impl.Conns(m_server)[conn] = Conn{};
    m_impl.m_journal.Add(JournalEntry{ServerName(m_server), conn, 0, "OPEN", {}});
}

void CLocalPlatform::Impl::Socket::OnFrame(int conn, const Frame& frame) {
    m_impl.OnFrame(m_server, conn, frame);
}

// The stream itself could not be cut into frames, so there is no message id to report and the
// entry carries 0.
void CLocalPlatform::Impl::Socket::OnBadStream(int conn, const std::string& why) {
    m_impl.Malformed(m_server, conn, 0, why);
}

// CLOSED is written from this callback, while CLOSE and RESET mark an end that the platform itself
// began in CloseConn or ResetConn.
void CLocalPlatform::Impl::Socket::OnClosed(int conn) {
    m_impl.m_journal.Add(JournalEntry{ServerName(m_server), conn, 0, "CLOSED", {}});
    m_impl.OnConnClosed(m_server, conn);
}

// ---- life

CLocalPlatform::Impl::Impl(CLocalPlatform& owner)
    : m_owner(owner),
      m_world(owner.m_world),
      m_journal(owner.m_journal),
      m_work(asio::make_work_guard(m_io)),
      m_random(std::random_device{}()) {
    // The order must follow the Server enumeration, because Frames finds a socket by the
    // enumerator's value less one: kAuth is 1 and takes slot 0, kGame is 4 and takes slot 3.
    for (Server s : {Server::kAuth, Server::kLobby, Server::kSignUp, Server::kGame}) {
        m_sockets.push_back(std::make_unique<Socket>(*this, s));
    }
    for (const GameClass& c : m_world.classes) {
        for (const Room& r : c.rooms) {
            if (r.roomType == 0) {
                // Each match of an item is a room of the game server, entered by its id.
                for (const MatchEntry& m : r.matches) {
                    // The room points into the owner's world rather than copying it, so the
                    // world's classes and rooms must not be moved or resized afterwards. The
                    // matches of one item share the same info and differ in their id.
                    m_rooms[m.roomId].info = &r;
                    m_rooms[m.roomId].id = m.roomId;
                }
                continue;
            }
            RoomState& state = m_rooms[r.roomId];
            state.info = &r;
            state.id = r.roomId;
            for (const Bot& b : r.bots) {
                // Occupants are keyed by user number, so a bot listed twice in a room takes one
                // place and the later entry overwrites the earlier.
                Occupant& o = state.players[b.userNumber];
                o.player = RoomPlayer{m_world.areaId, b.userNumber, b.nickname, b.gender,
                                      b.head,         b.vip,        b.gold,     GameInfo{}};
                o.player.game.score = b.score;
                o.player.game.status = b.status;
                o.player.game.roomId = r.roomId;
                o.player.game.table = b.table;
                o.player.game.seat = b.seat;
            }
        }
    }
}

CLocalPlatform::Impl::~Impl() { Stop(); }

// Not for kConfig, whose value 0 would give an index far outside the vector. Callers sort that
// server out first.
CFrameServer& CLocalPlatform::Impl::Frames(Server server) {
    return m_sockets[static_cast<size_t>(server) - 1]->Frames();
}

bool CLocalPlatform::Impl::Start(const std::string& root) {
    // The host doubles as the mark of a start already made. It is not cleared again, so a call
    // after Stop, or after a Start that failed further down, returns false as well.
    if (m_host) return false;
    std::string folder = root;
    if (folder.empty()) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "localplatform-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place, so pattern holds the real path
        // afterwards. Setting m_ownRoot is what makes Stop delete the folder; a root given by the
        // caller is left alone.
        if (::mkdtemp(pattern.data()) == nullptr) return false;
        folder = m_ownRoot = pattern;
    }
    m_host = std::make_unique<Testing::CHttpHost>(folder);
    // The lobby asks for the catalogue as "Update//versioncombine.zip"; only that name serves.
    m_host->SetBehaviour("/Update/versioncombine.zip", {.status = 404});
    m_host->SetListener([this](const Testing::CHttpHost::Request& request, int status) {
        // HTTP requests have no connection number here; a running request count fills that field
        // instead.
        JournalEntry entry = JournalEntry{"config", m_httpRequests++, 0, request.method, {}}
                                 .Add("path", request.path)
                                 .Add("status", status);
        // A page opened for the user names him in its query.
        const size_t query = request.target.find('?');
        // For a target of /page?user=7 the entry gets query=user=7, without the question mark. A
        // target without one gets no query field.
        if (query != std::string::npos) entry.Add("query", request.target.substr(query + 1));
        m_journal.Add(std::move(entry));
    });
    // The servers listen before any file is written, because the files are made from the endpoints
    // and the ports must be known by then.
    for (auto& socket : m_sockets) {
        if (!socket->Frames().Listen()) return false;
    }
    if (!m_host->Start()) return false;
    Endpoints& e = m_owner.m_endpoints;
    e.baseUrl = m_host->Url("/");
    e.auth = Frames(Server::kAuth).Port();
    e.lobby = Frames(Server::kLobby).Port();
    e.signUp = Frames(Server::kSignUp).Port();
    e.game = Frames(Server::kGame).Port();
    if (!WriteHostFiles(folder, m_world, e)) return false;
    if (!m_modules.empty()) {
        std::vector<std::string> archives;
        if (!WriteModuleUpdates(folder, m_world, m_modules, &archives)) return false;
        for (const std::string& path : archives) {
            // The pace delays just the module archives, so the other downloads of the host keep
            // their speed.
            m_host->SetBehaviour(path, {.delay = m_modulePace});
        }
    }
    // Written once every port is known and the host's files are in place, so whoever waits for
    // READY can take the addresses from it and begin.
    m_journal.Add(JournalEntry{"platform", 0, 0, "READY", {}}
                      .Add("config", e.baseUrl)
                      .Add("auth", e.auth)
                      .Add("lobby", e.lobby)
                      .Add("signup", e.signUp)
                      .Add("game", e.game));
    // Launched last: until run() begins no posted work is carried out, so the setup above has the
    // frame servers to itself. The work guard m_work keeps run() from returning while there is
    // nothing to do.
    m_thread = std::thread([this] { m_io.run(); });
    return true;
}

// Also fits a platform that never started, failed halfway or was stopped before: the thread is
// then not joinable, and just the host and the folder are seen to. It must not be called on the
// I/O thread, which would have to join itself.
void CLocalPlatform::Impl::Stop() {
    if (m_thread.joinable()) {
        // The sockets belong to the I/O thread, so they are shut down there. Dropping the work
        // guard afterwards lets run() return once the remaining handlers are done; without it the
        // join below would not end.
        Post([this] {
            for (auto& socket : m_sockets) socket->Frames().Shutdown();
            m_work.reset();
        });
        m_thread.join();
    }
    if (m_host) m_host->Stop();
    if (!m_ownRoot.empty()) {
        std::error_code ec;
        // The error_code form keeps a failed removal from throwing, which matters because the
        // destructors come through here.
        std::filesystem::remove_all(m_ownRoot, ec);
        m_ownRoot.clear();
    }
}

void CLocalPlatform::Impl::Post(std::function<void()> work) { asio::post(m_io, std::move(work)); }

void CLocalPlatform::Impl::SetOverride(Server server, int id, Override script) {
    // Scripts are set from any thread but looked up on the I/O thread, hence the lock.
    std::lock_guard<std::mutex> lock(m_overrideMutex);
    m_overrides[{server, id}] = std::move(script);
}

void CLocalPlatform::Impl::ClearOverrides() {
    std::lock_guard<std::mutex> lock(m_overrideMutex);
    m_overrides.clear();
}

void CLocalPlatform::Impl::SendFrame(Server server, int conn, const Frame& frame) {
    if (server == Server::kConfig) return;
    Frames(server).Send(conn, EncodeFrame(frame));
}

void CLocalPlatform::Impl::CloseConn(Server server, int conn) {
    if (server == Server::kConfig) return;
    // A connection already gone is passed over, so a close asked for twice leaves one CLOSE entry
    // and runs the clean-up below once.
    if (!Frames(server).IsOpen(conn)) return;
    m_journal.Add(JournalEntry{ServerName(server), conn, 0, "CLOSE", {}});
    Frames(server).Close(conn);
    // The record and the player's place in a room go at once, without waiting for the socket to
    // report its end.
    OnConnClosed(server, conn);
}

// Takes the same steps as CloseConn, but resets the connection instead of closing it in order.
void CLocalPlatform::Impl::ResetConn(Server server, int conn) {
    if (server == Server::kConfig || !Frames(server).IsOpen(conn)) return;
    m_journal.Add(JournalEntry{ServerName(server), conn, 0, "RESET", {}});
    Frames(server).Reset(conn);
    OnConnClosed(server, conn);
}

std::vector<int> CLocalPlatform::Impl::OpenConns(Server server) {
    if (server == Server::kConfig) return {};
    return Frames(server).OpenConns();
}

// Touches listening only; established connections are not looked at. For the frame servers the
// flag is turned round, as they are told whether to listen.
void CLocalPlatform::Impl::SetRefusing(Server server, bool refusing) {
    if (server == Server::kConfig) {
        m_host->SetRefusing(refusing);
        return;
    }
    Frames(server).SetListening(!refusing);
}

void CLocalPlatform::Impl::Send(Server server, int conn, int id, std::string body) {
    SendFrame(server, conn, MakeFrame(id, std::move(body)));
}

// ---- receiving

void CLocalPlatform::Impl::OnFrame(Server server, int conn, const Frame& frame) {
    // Heartbeats are settled before the name lookup and the overrides, so a script cannot catch
    // them, not even one for kAnyMessage. They get no answer.
    if (frame.type == LINK_CHECKACT) {
        if (frame.body.size() != 2) {
            return Malformed(server, conn, frame.type,
                             "heartbeat body of " + std::to_string(frame.body.size()) + " bytes");
        }
        // Two bytes, low one first, read as a signed 16-bit number: FE FF gives 0xFFFE, which
        // becomes -2. The casts to uint8_t keep a byte of 0x80 or more from spreading its sign
        // over the other.
        const int value = static_cast<int16_t>(static_cast<uint8_t>(frame.body[0]) |
                                               static_cast<uint8_t>(frame.body[1]) << 8);
        m_journal.Add(JournalEntry{ServerName(server), conn, frame.type, "HEARTBEAT", {}}.Add(
            "value", value));
        return;
    }
    // An id this server does not know is journalled with its body length, and the connection stays
    // open, unlike after a malformed body.
    if (!RequestName(frame.type, ServerBitOf(server))) {
        m_journal.Add(JournalEntry{ServerName(server), conn, frame.type, "UNEXPECTED", {}}.Add(
            "bytes", static_cast<long long>(frame.body.size())));
        return;
    }
    Incoming in{server, conn, frame, DecodeRequest(frame.type, frame.body)};
    if (!in.body.ok()) return Malformed(server, conn, frame.type, in.body.failure);
    // Journalled before any answer, so the request stands ahead of what it causes, such as a
    // CLOSE. The ok and bad verdicts therefore also reflect the state before the request changed a
    // token or password.
    JournalBody(server, conn, frame, in.body);

    Override script;
    {
        // The script is copied out under the lock and called without it, so it may itself set or
        // clear overrides without a deadlock. A script for the exact id goes before one for
        // kAnyMessage.
        std::lock_guard<std::mutex> lock(m_overrideMutex);
        auto found = m_overrides.find({server, frame.type});
        if (found == m_overrides.end()) found = m_overrides.find({server, kAnyMessage});
        if (found != m_overrides.end()) script = found->second;
    }
    if (script) {
        // A reply without frames still counts as the answer and silences the world; only nullopt
        // falls through to Answer. When both flags are set, reset wins over close.
        if (std::optional<Reply> reply = script(in)) {
            for (const Frame& f : reply->frames) SendFrame(server, conn, f);
            if (reply->reset) {
                ResetConn(server, conn);
            } else if (reply->close) {
                CloseConn(server, conn);
            }
            return;
        }
    }
    Answer(server, conn, in.body);
}

// The reason is journalled first, so MALFORMED comes before the CLOSE entry that CloseConn adds
// for an open connection.
void CLocalPlatform::Impl::Malformed(Server server, int conn, int id, const std::string& why) {
    m_journal.Add(JournalEntry{ServerName(server), conn, id, "MALFORMED", {}}.Add("reason", why));
    CloseConn(server, conn);
}

void CLocalPlatform::Impl::JournalBody(Server server, int conn, const Frame& frame,
                                       const DecodedBody& body) {
    JournalEntry entry{ServerName(server), conn, frame.type, body.name, {}};
    for (const BodyField& field : body.fields) {
        // Secrecy is tested before the kind of field, so a digest, password or token is replaced
        // by its verdict and its value does not reach the journal.
        if (field.secret != Secret::kNone) {
            entry.Add(field.name, Verdict(server, conn, body, field));
        } else if (field.kind == BodyField::kInt) {
            entry.Add(field.name, field.number);
        } else if (field.kind == BodyField::kText) {
            entry.Add(field.name, field.text);
        } else {
            // What is neither number nor text is a raw block, written as hexadecimal digits.
            entry.Add(field.name, JournalHex(field.text));
        }
    }
    // The frame's parameters appear only when one of them is set: 0, 5, 0, 0 is written as
    // params=0,5,0,0, while four zeros leave the field out.
    if (frame.param[0] || frame.param[1] || frame.param[2] || frame.param[3]) {
        entry.Add("params", std::to_string(frame.param[0]) + "," + std::to_string(frame.param[1]) +
                                "," + std::to_string(frame.param[2]) + "," +
                                std::to_string(frame.param[3]));
    }
    m_journal.Add(std::move(entry));
}

// Finds whose secrets a body is judged by: the account it names, else the user number it gives,
// else the user logged in on the connection. The first of these present in the body decides, so an
// unknown name does not fall back to the logged-in user.
const Account* CLocalPlatform::Impl::AccountOf(Server server, int conn, const DecodedBody& body) {
    if (body.Find("account")) return FindAccount(body.Text("account"));
    if (body.Find("user")) return FindUser(static_cast<int>(body.Int("user")));
    const auto found = Conns(server).find(conn);
    return found != Conns(server).end() ? FindUser(found->second.user) : nullptr;
}

std::string CLocalPlatform::Impl::Verdict(Server server, int conn, const DecodedBody& body,
                                          const BodyField& field) {
    const Account* account = AccountOf(server, conn, body);
    bool ok = false;
    Secret secret = field.secret;
    // This digest belongs to one of two passwords, and the body's own kind field tells which: 0
    // means the login password, any other value the bank's.
    if (secret == Secret::kKindDigest) {
        secret = body.Int("kind") == 0 ? Secret::kLoginDigest : Secret::kSafeDigest;
    }
    switch (secret) {
        case Secret::kHidden:
            return "hidden";
        case Secret::kLoginDigest:
            // The login password as it is now, which a change may have replaced.
            ok = account && field.text == ProfileOf(*account).digest;
            break;
        case Secret::kSafeDigest:
            // The bank's password as it is now, which a change may have replaced.
            ok = account && !WalletOf(*account).safeDigest.empty() &&
                 field.text == WalletOf(*account).safeDigest;
            break;
        case Secret::kToken: {
            // One token is kept per user, the latest issued, so a second authentication login
            // turns the first one's token bad. Without an account the search ends at end() and
            // nothing counts as issued.
            const auto token = account ? m_tokens.find(account->userNumber) : m_tokens.end();
            const bool issued = token != m_tokens.end() && token->second == field.text;
            // Before the first login the lobby sends a zero token to the authentication server.
            ok = issued || (server == Server::kAuth && IsZero(field.text));
            break;
        }
        case Secret::kTablePassword: {
            // Starts from ok, since a table without a lock asks for no password; an unknown room
            // is left at ok too. If only table 3 is locked, a request with totable=3 is compared
            // with its password and one with totable=4 passes.
            ok = true;
            const auto room = m_rooms.find(static_cast<int>(body.Int("roomid")));
            if (room == m_rooms.end()) break;
            for (const LockedTable& lock : room->second.info->locked) {
                if (lock.table == body.Int("totable")) ok = field.text == lock.password;
            }
            break;
        }
        default:
            break;
    }
    return ok ? "ok" : "bad";
}

// A missing field fails, and so does a hidden one, as nothing but the verdict ok is accepted.
bool CLocalPlatform::Impl::SecretOk(Server server, int conn, const DecodedBody& body,
                                    const char* name) {
    const BodyField* field = body.Find(name);
    return field && Verdict(server, conn, body, *field) == "ok";
}

void CLocalPlatform::Impl::Answer(Server server, int conn, const DecodedBody& body) {
    switch (server) {
        case Server::kAuth:
            return AnswerAuth(conn, body);
        case Server::kLobby:
            return AnswerLobby(conn, body);
        case Server::kSignUp:
            return AnswerSignUp(conn, body);
        case Server::kGame:
            return AnswerGame(conn, body);
        default:
            return;
    }
}

void CLocalPlatform::Impl::OnConnClosed(Server server, int conn) {
    // The player leaves the room while the connection's record still exists; the record is erased
    // after that.
    if (server == Server::kGame) LeaveRoom(conn);
    Conns(server).erase(conn);
}

// ---- authentication, lobby and sign-up servers

void CLocalPlatform::Impl::AnswerAuth(int conn, const DecodedBody& body) {
    if (body.id == 10020) return Register(conn, body);
    // Other ids the server knows are journalled by then and get no answer.
    if (body.id != 10001) return;
    const Account* account = FindAccount(body.Text("account"));
    const std::string zero(16, '\0');
    // The account is checked before the digest, so an unknown name and a wrong password give
    // different codes. Both refusals carry user 0 and a token of 16 zero bytes.
    if (!account) {
        return Send(Server::kAuth, conn, 10002, AuthLoginResultBody(100006, 0, zero, ""));
    }
    if (!SecretOk(Server::kAuth, conn, body, "digest")) {
        return Send(Server::kAuth, conn, 10002, AuthLoginResultBody(100007, 0, zero, ""));
    }
    // Sixteen random bytes, each the low byte of one draw. The copy in m_tokens is what Verdict
    // later compares the lobby and sign-up logins with.
    std::string token(16, '\0');
    for (char& c : token) c = static_cast<char>(m_random() & 0xFF);
    m_tokens[account->userNumber] = token;
    Conns(Server::kAuth)[conn].user = account->userNumber;
    Send(Server::kAuth, conn, 10002, AuthLoginResultBody(0, account->userNumber, token, ""));
}

void CLocalPlatform::Impl::AnswerLobby(int conn, const DecodedBody& body) {
    // The checks run in order and the first failure gives the code: account, then digest, then
    // user number and token together. The user is noted on the connection only when all pass, and
    // that note is what request 20 relies on.
    if (body.id == 11001) {
        const Account* account = FindAccount(body.Text("account"));
        int result = 0;
        if (!account) {
            result = 100006;
        } else if (!SecretOk(Server::kLobby, conn, body, "digest")) {
            result = 100007;
        } else if (body.Int("user") != account->userNumber ||
                   !SecretOk(Server::kLobby, conn, body, "token")) {
            result = 110002;
        }
        if (result == 0) Conns(Server::kLobby)[conn].user = account->userNumber;
        return Send(Server::kLobby, conn, MSGRESULT_ID, ResultBody(11001, result));
    }
    if (body.id == 20) {
        const int user = Conns(Server::kLobby)[conn].user;
        const Account* account = FindUser(user);
        // Player data goes only to the logged-in user who asks for his own.
        if (!account || body.Int("user") != user ||
            !SecretOk(Server::kLobby, conn, body, "digest")) {
            // A refused request gets silence rather than an error result; its journal entry shows
            // the verdict on the digest.
            return;
        }
        SendPlayerData(conn, Current(*account), static_cast<int>(body.Int("mask")));
        return;
    }
    // Each handler returns true when the message was its own, which ends the chain. The bank comes
    // last and gets whatever the others left.
    if (AnswerProfile(conn, body)) return;
    if (AnswerMachine(conn, body)) return;
    if (AnswerServices(conn, body)) return;
    AnswerBank(conn, body);
}

// The mask's bits, as this server reads them: 0x1 base record, 0x2 values, 0x8 game record,
// 0x10 items, 0x20 mails, 0x10000 tasks, 0x400 online counts; with 0x1 also the bank-transfer
// limits, the allowance settings and the first-login flag.
void CLocalPlatform::Impl::SendPlayerData(int conn, const Account& a, int mask) {
    const Server s = Server::kLobby;
    const int area = m_world.areaId;
    // Each bit adds its own messages, in the order below whatever else is asked for. A mask of 0x3
    // sends 21 and 22, then 11052, 11090 and 11092; a mask of 0x12 sends 22 and 24.
    if (mask & 0x1) Send(s, conn, 21, PlayerBaseBody(area, a));
    if (mask & 0x2) {
        const int values[7] = {0, a.ingot, a.gold, a.bank, 0, 0, 0};
        Send(s, conn, 22, PlayerValueBody(area, a.userNumber, values));
    }
    if (mask & 0x8) {
        GameInfo game;
        game.score = a.score;
        game.wins = a.wins;
        game.losses = a.losses;
        game.draws = a.draws;
        Send(s, conn, 23, PlayerGameBody(area, a.userNumber, game));
    }
    if (mask & 0x10) Send(s, conn, 24, ItemListBody(area, a));
    if (mask & 0x20) {
        // The mail list may span several bodies, each sent as a message 25 of its own.
        for (std::string& body : MailListBodies(area, a)) Send(s, conn, 25, std::move(body));
    }
    if (mask & 0x10000) Send(s, conn, 27, TaskListBody(a));
    if (mask & 0x400) {
        std::vector<std::pair<int, int>> online;
        for (const auto& [id, room] : m_rooms) {
            // Match rooms are left out: those of one item share a single info, so its online count
            // would be repeated for each match.
            if (room.info->roomType != 0) online.emplace_back(id, room.info->online);
        }
        Send(s, conn, 40, OnlineBody(m_world.totalOnline, online));
    }
    if (mask & 0x1) {
        Send(s, conn, 11052, BankTransferCfgBody(m_world.bankTransfer));
        Send(s, conn, 11090, AllowanceBody(m_world.allowance[0], m_world.allowance[1]));
        // Asking also uses up the day's flag, so it must be asked once per request. A later
        // request on the same day sends 0.
        Send(s, conn, 11092, DayFirstLoginBody(TakeDayFirstLogin(a) ? a.dayFirstLogin : 0, 0));
    }
}

bool CLocalPlatform::Impl::TakeDayFirstLogin(const Account& account) {
    // Days begin at midnight UTC+8, as the lobby counts them.
    const int64_t day = (PlatformNow() + 8 * 3600) / 86400;
    // emplace leaves an existing entry as it is, so told still holds the day last reported. Adding
    // eight hours moves the change of day to 16:00 UTC: 57599 + 28800 is 86399 and gives day 0,
    // while 57600 gives day 1.
    auto [told, added] = m_firstLoginDays.emplace(account.userNumber, day);
    if (added) return true;
    if (told->second == day) return false;
    told->second = day;
    return true;
}

void CLocalPlatform::Impl::AnswerSignUp(int conn, const DecodedBody& body) {
    Conn& state = Conns(Server::kSignUp)[conn];
    if (body.id == 12001) {
        const Account* account = FindUser(static_cast<int>(body.Int("user")));
        int result = 0;
        if (!account) {
            result = 100006;
        } else if (!SecretOk(Server::kSignUp, conn, body, "digest")) {
            result = 100007;
        } else if (!SecretOk(Server::kSignUp, conn, body, "token")) {
            result = 110002;
        }
        // Where the world asks for it, the first valid login is answered with the net-type
        // question instead of a result, and the user is not yet logged in. The flag on the
        // connection lets the next valid 12001 through to its result. A failed login is refused
        // straight away, without the question.
        if (result == 0 && m_world.signUpAsksNetType && !state.askedNetType) {
            state.askedNetType = true;
            return Send(Server::kSignUp, conn, MSGREQNETTYPE_ID, "");
        }
        if (result == 0) state.user = account->userNumber;
        return Send(Server::kSignUp, conn, MSGRESULT_ID, ResultBody(12001, result));
    }
    // Needs both the mask's match-list bit and a finished login; otherwise nothing is sent back.
    if (body.id == 20 && (body.Int("mask") & 0x100000) && state.user != 0) {
        SendMatchList(conn, static_cast<int>(body.Int("gameid")));
    }
    if (body.id == 12040 && state.user != 0) AnswerMatchIO(conn, body);
}

// ---- CLocalPlatform

CLocalPlatform::CLocalPlatform(World world)
    : m_world(std::move(world)), m_impl(std::make_unique<Impl>(*this)) {}

// Stops while all members still exist, since handlers on the I/O thread use the world and the
// journal through references.
CLocalPlatform::~CLocalPlatform() { Stop(); }

bool CLocalPlatform::Start(const std::string& root) { return m_impl->Start(root); }

void CLocalPlatform::Stop() { m_impl->Stop(); }

// The host is made by Start, so this may not be called earlier.
Testing::CHttpHost& CLocalPlatform::Host() { return *m_impl->Host(); }

void CLocalPlatform::ServeModules(const std::string& folder, std::chrono::milliseconds pace) {
    m_impl->ServeModules(folder, pace);
}

bool CLocalPlatform::WriteHome(const std::string& dir,
                               const std::vector<std::string>& outdated) const {
    // Uses the endpoints filled in by Start; before that there are no addresses to write.
    return Peer::WriteHome(dir, m_world, m_endpoints, outdated);
}

void CLocalPlatform::SetOverride(Server server, int id, Override script) {
    m_impl->SetOverride(server, id, std::move(script));
}

void CLocalPlatform::ClearOverrides() { m_impl->ClearOverrides(); }

void CLocalPlatform::Send(Server server, int conn, Frame frame) {
    // The frame is moved into the posted work, which runs after this function may have returned.
    m_impl->Post(
        [this, server, conn, frame = std::move(frame)] { m_impl->SendFrame(server, conn, frame); });
}

void CLocalPlatform::SendBytes(Server server, int conn, std::string bytes) {
    // The lambda is mutable so that the bytes can be moved on. They skip EncodeFrame, which is how
    // a test gets a broken frame onto the wire.
    m_impl->Post([this, server, conn, bytes = std::move(bytes)]() mutable {
        if (server != Server::kConfig) m_impl->Frames(server).Send(conn, std::move(bytes));
    });
}

// Returns before the connection is closed; a test that needs that moment can wait for the CLOSE
// entry.
void CLocalPlatform::Close(Server server, int conn) {
    m_impl->Post([this, server, conn] { m_impl->CloseConn(server, conn); });
}

std::vector<int> CLocalPlatform::OpenConns(Server server) {
    // The connections live on the I/O thread.
    std::promise<std::vector<int>> open;
    std::future<std::vector<int>> done = open.get_future();
    // Capturing the local promise by reference works because get() below blocks until the value is
    // set. An override runs on the I/O thread and would wait here for work that only its own
    // thread can do.
    m_impl->Post([this, server, &open] { open.set_value(m_impl->OpenConns(server)); });
    return done.get();
}

void CLocalPlatform::SetRefusing(Server server, bool refusing) {
    std::promise<void> set;
    std::future<void> done = set.get_future();
    m_impl->Post([this, server, refusing, &set] {
        m_impl->SetRefusing(server, refusing);
        set.set_value();
    });
    // Waits for the switch to be made, so a connect tried after the return meets the new state.
    done.wait();
}

}  // namespace Peer
