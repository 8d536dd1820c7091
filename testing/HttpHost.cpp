/*
 * Answers HTTP requests on loopback with files from a folder, or with faults a test has set up.
 * One I/O thread runs the event loop. Accept hands a connected socket to a session, which reads
 * one request, has the host record it and pick its behaviour, builds the whole answer in memory
 * and sends it. What follows the first write depends on that behaviour: end, reset, hold, trickle
 * or filler. Calling threads share the settings and records with the I/O thread under one mutex,
 * while work on the listener of a running host is posted to the loop.
 */
#include "testing/HttpHost.h"

#include <asio.hpp>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>

namespace Testing {

namespace {

// Caps the buffer of a session. When no blank line turns up within this many bytes the read fails,
// and the connection is dropped without being recorded.
constexpr size_t kMaxHeaderBytes = 64 * 1024;
// A longer announced body is read only up to this size, then answered.
constexpr size_t kMaxBodyBytes = 4 * 1024 * 1024;

// Changes ASCII letters only, so the result does not depend on the process's locale.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The carriage return counts as trailing blank because header lines are split at the line feed
// alone: " 12\r" gives begin 1, end 2 and so "12".
std::string Trim(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return std::string();
    const size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

// -1 marks a character that is no hex digit; DecodePath tests for it before it combines two
// digits.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The decoded path of a request target, without its query.
std::string DecodePath(const std::string& target) {
    // Without a '?' find gives npos, and substr then keeps the whole target.
    const std::string raw = target.substr(0, target.find('?'));
    std::string path;
    for (size_t i = 0; i < raw.size(); ++i) {
        // An escape needs two hex digits after it. One that is cut short or malformed, such as
        // "%zz", is copied as it stands, and a '+' stays a '+'.
        if (raw[i] == '%' && i + 2 < raw.size() && HexValue(raw[i + 1]) >= 0 &&
            HexValue(raw[i + 2]) >= 0) {
            // "%20" gives 2 * 16 + 0 = 32, a space.
            path += static_cast<char>(HexValue(raw[i + 1]) * 16 + HexValue(raw[i + 2]));
            i += 2;
        } else {
            path += raw[i];
        }
    }
    return path;
}

// A page's content type with the charset it declares in its head (browsers read no further than
// 1024 bytes for it), so that a GBK page is not taken for UTF-8; none when it declares none.
std::string PageContentType(const std::string& page) {
    // Lowered so that "CHARSET=" is found too; the charset name therefore comes out in lower case:
    // <meta charset="GBK"> gives "text/html; charset=gbk".
    const std::string head = Lower(page.substr(0, 1024));
    size_t at = head.find("charset=");
    if (at == std::string::npos) return "text/html";
    // Skips the 8 characters of "charset=", then an opening quote if there is one.
    at += 8;
    if (at < head.size() && (head[at] == '"' || head[at] == '\'')) ++at;
    size_t end = at;
    while (end < head.size() && (std::isalnum(static_cast<unsigned char>(head[end])) ||
                                 head[end] == '-' || head[end] == '_')) {
        ++end;
    }
    // Nothing usable follows the equals sign, so the page counts as declaring no charset.
    if (end == at) return "text/html";
    return "text/html; charset=" + head.substr(at, end - at);
}

// The file under root that a decoded path names; "" when it names none that may be served.
std::string FileOf(const std::string& root, const std::string& path) {
    // A "%00" in the target decodes to a null character, which would end the name early in the
    // system's file calls.
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) return "";
    std::string relative = path.substr(1);
    std::stringstream parts(relative);
    // Whole parts are compared, so "/a/../b.ini" is turned down while "/a..b.ini" is a plain name.
    for (std::string part; std::getline(parts, part, '/');) {
        if (part == "..") return "";
    }
    return (std::filesystem::path(root) / relative).string();
}

// The default text keeps the status line well formed for a status a test makes up, such as 418.
const char* Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

}  // namespace

// m_mutex guards what calling threads and the I/O thread share: the behaviours, the recorded
// requests, the byte counts and the listener function. The acceptor and the session list have no
// lock; once the thread runs, they are touched only by handlers on it.
class CHttpHost::Impl {
  public:
    explicit Impl(const std::string& root) : m_root(root), m_work(m_io.get_executor()) {}

    bool Start() {
        asio::error_code error;
        // Port 0 lets the system choose a free port, which local_endpoint then reports.
        const asio::ip::tcp::endpoint endpoint(asio::ip::address_v4::loopback(), 0);
        if (!OpenAcceptor(endpoint)) return false;
        m_port = m_acceptor->local_endpoint(error).port();
        if (error) return false;
        // Queued before the thread exists, so the acceptor is not yet shared with another thread
        // here.
        Accept();
        m_thread = std::thread([this] { m_io.run(); });
        return true;
    }

    void Stop() {
        // True before Start and after an earlier Stop, so the destructor can call Stop again
        // without effect.
        if (!m_thread.joinable()) return;
        // Posted because the acceptor and the sessions belong to the I/O thread.
        asio::post(m_io, [this] {
            if (m_acceptor) m_acceptor->close();
            m_acceptor.reset();
            CloseSessions();
            // While the work guard is held, run does not return even when nothing is pending, and
            // the join below would wait forever.
            m_work.reset();
        });
        // Every handler ends with the closed sockets, and run returns.
        m_thread.join();
    }

    uint16_t Port() const { return m_port; }

    // The key is compared with the decoded path of a request, so it is "/a b.ini" and not
    // "/a%20b.ini". Setting a path again replaces its behaviour.
    void SetBehaviour(const std::string& path, const Behaviour& behaviour) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_behaviours[path] = behaviour;
    }
    void SetDefaultBehaviour(const Behaviour& behaviour) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_default = behaviour;
    }
    // Recorded requests, byte counts and the listener function stay as they are.
    void ClearBehaviours() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_behaviours.clear();
        m_default = Behaviour();
    }

    void SetRefusing(bool refusing) {
        // Without a running I/O thread the posted handler would not run, and the wait below would
        // not end.
        if (!m_thread.joinable()) return;
        std::promise<void> done;
        // Capturing by reference works because this function does not return before the handler
        // has set the promise. For the same reason a call from the I/O thread would wait for
        // itself.
        asio::post(m_io, [&] {
            if (refusing) {
                if (m_acceptor) m_acceptor->close();
                m_acceptor.reset();
            } else if (!m_acceptor) {
                // Uses the port found by Start, so URLs handed out earlier are good again.
                const asio::ip::tcp::endpoint endpoint(asio::ip::address_v4::loopback(), m_port);
                if (OpenAcceptor(endpoint)) Accept();
            }
            done.set_value();
        });
        done.get_future().wait();
    }

    // Returns a copy, which later arrivals do not change.
    std::vector<Request> Requests() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    size_t RequestCount() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests.size();
    }
    // Counts requests since the host was created, not since the call, so it returns at once when
    // enough have already arrived. To wait for one more, pass RequestCount() + 1.
    bool WaitForRequests(size_t count, std::chrono::milliseconds timeout) const {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_arrived.wait_for(lock, timeout, [&] { return m_requests.size() >= count; });
    }

    // Records a request and gives the behaviour that applies to it.
    Behaviour Arrived(Request request) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_behaviours.find(request.path);
        // Copied under the lock, so a later SetBehaviour does not alter a request already being
        // answered.
        const Behaviour behaviour = found != m_behaviours.end() ? found->second : m_default;
        m_requests.push_back(std::move(request));
        m_arrived.notify_all();
        return behaviour;
    }

    const std::string& Root() const { return m_root; }

    // Requests for the same decoded path add up in one total.
    void CountSent(const std::string& path, size_t bytes) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sent[path] += static_cast<long long>(bytes);
    }
    long long BodyBytesSent(const std::string& path) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_sent.find(path);
        return found != m_sent.end() ? found->second : 0;
    }

    void SetListener(Listener listener) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_listener = std::move(listener);
    }
    void Answered(const Request& request, int status) {
        Listener listener;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The function is copied and then called without the lock, so a listener may call
            // Requests or SetBehaviour, which take the same non-recursive mutex.
            listener = m_listener;
        }
        if (listener) listener(request, status);
    }

  private:
    class Session;

    // The acceptor reaches m_acceptor only after every step has worked, so a non-null m_acceptor
    // means a listening socket and a failure leaves the member unchanged.
    bool OpenAcceptor(const asio::ip::tcp::endpoint& endpoint) {
        asio::error_code error;
        auto acceptor = std::make_unique<asio::ip::tcp::acceptor>(m_io);
        acceptor->open(endpoint.protocol(), error);
        // Lets SetRefusing bind the same port again while earlier connections on it are still
        // winding down.
        if (!error) acceptor->set_option(asio::socket_base::reuse_address(true), error);
        if (!error) acceptor->bind(endpoint, error);
        if (!error) acceptor->listen(asio::socket_base::max_listen_connections, error);
        if (error) return false;
        m_acceptor = std::move(acceptor);
        return true;
    }

    void Accept();
    void CloseSessions();

    const std::string m_root;
    // Declared before the guard, which takes its executor in the constructor, and before the
    // acceptor, so that both are destroyed ahead of it.
    asio::io_context m_io;
    // Keeps run going while the host refuses connections and no session is left;
    // SetRefusing(false) needs the thread to be still there.
    asio::executor_work_guard<asio::io_context::executor_type> m_work;
    std::unique_ptr<asio::ip::tcp::acceptor> m_acceptor;  // I/O thread only once started
    // Weak, because a session is owned by its pending handlers and goes away when the last of them
    // finishes. The list serves only to close what is still open.
    std::vector<std::weak_ptr<Session>> m_sessions;       // I/O thread only
    std::thread m_thread;
    uint16_t m_port = 0;

    // Mutable so that the const readers can lock it.
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_arrived;
    std::map<std::string, Behaviour> m_behaviours;
    Behaviour m_default;
    std::vector<Request> m_requests;
    std::map<std::string, long long> m_sent;
    Listener m_listener;
};

// One accepted connection: reads one request, answers it, closes.
class CHttpHost::Impl::Session : public std::enable_shared_from_this<Session> {
  public:
    Session(Impl& host, asio::ip::tcp::socket socket)
        : m_host(host),
          m_socket(std::move(socket)),
          m_timer(m_socket.get_executor()),
          m_buffer(kMaxHeaderBytes) {}

    // Cancels a pending delay or trickle pause as well as socket operations; their handlers then
    // get an error and let go of the session.
    void Close() {
        asio::error_code ignored;
        m_timer.cancel();
        m_socket.close(ignored);
    }

    void Start() {
        // The handler's copy keeps the session alive during the read. On an error nothing follows
        // it, so the session is destroyed and its socket closed.
        auto self = shared_from_this();
        asio::async_read_until(m_socket, m_buffer, "\r\n\r\n",
                               [self](const asio::error_code& error, size_t length) {
                                   if (!error) self->OnHeaders(length);
                               });
    }

  private:
    void OnHeaders(size_t length) {
        // length runs to the end of the blank line, but the buffer may already hold more, which is
        // left for the body.
        std::string head(asio::buffers_begin(m_buffer.data()),
                         asio::buffers_begin(m_buffer.data()) + static_cast<long>(length));
        m_buffer.consume(length);
        std::istringstream lines(head);
        std::string line;
        std::getline(lines, line);
        std::istringstream first(line);
        // "GET /a%20b.ini?x=1 HTTP/1.1" gives the method "GET" and the target "/a%20b.ini?x=1";
        // the version is not kept.
        first >> m_request.method >> m_request.target;
        m_request.path = DecodePath(m_request.target);
        while (std::getline(lines, line)) {
            const size_t colon = line.find(':');
            // Also passes over the blank line that ends the headers.
            if (colon == std::string::npos) continue;
            // When a header is repeated, the last value wins.
            m_request.headers[Lower(Trim(line.substr(0, colon)))] = Trim(line.substr(colon + 1));
        }
        size_t bodyLength = 0;
        const auto found = m_request.headers.find("content-length");
        if (found != m_request.headers.end()) {
            // Text that is no number gives 0, so the request is taken to have no body.
            bodyLength =
                std::min<size_t>(std::strtoull(found->second.c_str(), nullptr, 10), kMaxBodyBytes);
        }
        // Body bytes that came with the headers.
        const size_t buffered = std::min(bodyLength, m_buffer.size());
        m_request.body.assign(asio::buffers_begin(m_buffer.data()),
                              asio::buffers_begin(m_buffer.data()) + static_cast<long>(buffered));
        m_buffer.consume(buffered);
        if (m_request.body.size() >= bodyLength) {
            OnRequest();
            return;
        }
        // Sized before the read, which writes straight into the string: with 100 bytes announced
        // and 30 already here, the other 70 go in from offset 30. The string must not be resized
        // until the read completes.
        m_request.body.resize(bodyLength);
        auto self = shared_from_this();
        asio::async_read(m_socket, asio::buffer(&m_request.body[buffered], bodyLength - buffered),
                         [self](const asio::error_code& error, size_t) {
                             if (!error) self->OnRequest();
                         });
    }

    void OnRequest() {
        const bool head = m_request.method == "HEAD";
        m_behaviour = m_host.Arrived(m_request);
        // Built before the delay, so the file is read and the listener called when the request
        // arrives; a file changed during the wait does not show in this answer.
        BuildAnswer(head);
        if (m_behaviour.delay.count() > 0) {
            auto self = shared_from_this();
            m_timer.expires_after(m_behaviour.delay);
            m_timer.async_wait([self](const asio::error_code& error) {
                if (!error) self->Send();
            });
        } else {
            Send();
        }
    }

    void BuildAnswer(bool head) {
        int status = m_behaviour.status;
        std::string body;
        if (status == 0) {
            const std::string file = FileOf(m_host.Root(), m_request.path);
            std::error_code error;
            if (!file.empty() && std::filesystem::is_regular_file(file, error)) {
                std::ifstream in(file, std::ios::binary);
                body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                status = in.bad() ? 500 : 200;
            } else {
                status = 404;
            }
        }
        m_host.Answered(m_request, status);
        if (status != 200) body = std::to_string(status) + " " + Reason(status) + "\n";
        // Web pages are shown by browsers; every other file is data to download.
        const std::string& path = m_request.path;
        const bool page =
            status == 200 && path.size() > 5 && path.compare(path.size() - 5, 5, ".html") == 0;
        // Taken before a HEAD request empties the body, so HEAD announces the length that GET
        // would. With announce 20 and a body of 10 bytes, the client sees the connection end 10
        // bytes short.
        const size_t announced =
            m_behaviour.announce >= 0 ? static_cast<size_t>(m_behaviour.announce) : body.size();
        // Without a length the body runs until the connection ends.
        const std::string length =
            m_behaviour.endless ? "" : "\r\nContent-Length: " + std::to_string(announced);
        // PageContentType reads the body, so this has to come before the body is moved away.
        m_header =
            "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) +
            "\r\nContent-Type: " + (page ? PageContentType(body) : "application/octet-stream") +
            length + "\r\nConnection: close\r\n\r\n";
        m_body = head ? std::string() : std::move(body);
        m_endless = m_behaviour.endless && !head;
    }

    void Send() {
        size_t bodyBytes = m_body.size();
        // resetAfter takes precedence when both are set. With resetAfter 10 and a body of 100
        // bytes, 10 go out; a cut of 0 sends the headers alone.
        const long long cut =
            m_behaviour.resetAfter >= 0 ? m_behaviour.resetAfter : m_behaviour.stallAfter;
        if (cut >= 0) bodyBytes = std::min<size_t>(bodyBytes, static_cast<size_t>(cut));
        // A trickled body follows the headers piece by piece.
        if (m_behaviour.trickleBytes > 0) bodyBytes = 0;
        // A member and not a local, since async_write needs the bytes to stay in place until its
        // handler runs.
        m_answer = m_header + m_body.substr(0, bodyBytes);
        // Counted before the write starts, so a client that has received the bytes finds them in
        // the total; header bytes are left out.
        m_host.CountSent(m_request.path, bodyBytes);
        auto self = shared_from_this();
        asio::async_write(m_socket, asio::buffer(m_answer),
                          [self](const asio::error_code& error, size_t) {
                              if (!error) self->AfterSend();
                          });
    }

    // One more piece of an endless body, then the next, until the client leaves or the bound.
    void SendFiller() {
        // With pieces of 64 KiB the bound of 64 MiB is reached after 1024 writes. The bytes of the
        // body itself are not part of this count.
        if (m_fillerSent >= kEndlessBytes) {
            HoldUntilClientLeaves();
            return;
        }
        // Filled once and sent again for each piece.
        if (m_filler.empty()) m_filler.assign(64 * 1024, 'z');
        auto self = shared_from_this();
        asio::async_write(m_socket, asio::buffer(m_filler),
                          [self](const asio::error_code& error, size_t written) {
                              if (error) return;
                              self->m_fillerSent += static_cast<long long>(written);
                              self->m_host.CountSent(self->m_request.path, written);
                              self->SendFiller();
                          });
    }

    // The next piece of a trickled body after its pause, until the body is sent.
    void SendTrickle() {
        // An empty body, as for HEAD, ends here without a pause.
        if (m_trickled >= m_body.size()) {
            End();
            return;
        }
        auto self = shared_from_this();
        // The pause comes before each piece, the first included.
        m_timer.expires_after(m_behaviour.trickleEvery);
        m_timer.async_wait([self](const asio::error_code& error) {
            if (error) return;
            // The last piece is whatever is left: a body of 10 bytes with trickleBytes 4 goes out
            // as 4, 4 and 2.
            const size_t piece =
                std::min<size_t>(self->m_body.size() - self->m_trickled,
                                 static_cast<size_t>(self->m_behaviour.trickleBytes));
            asio::async_write(self->m_socket,
                              asio::buffer(self->m_body.data() + self->m_trickled, piece),
                              [self](const asio::error_code& error, size_t written) {
                                  if (error) return;
                                  self->m_trickled += written;
                                  self->m_host.CountSent(self->m_request.path, written);
                                  self->SendTrickle();
                              });
        });
    }

    void End() {
        asio::error_code ignored;
        // Tells the client that no more data follows, which is how it learns the end of a body
        // sent without a length.
        m_socket.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
        m_socket.close(ignored);
    }

    void HoldUntilClientLeaves() {
        auto self = shared_from_this();
        // What the client sends is thrown away. The pending read keeps the session alive and fails
        // when the client disconnects or Close runs, which ends the chain.
        m_socket.async_read_some(asio::buffer(m_drain),
                                 [self](const asio::error_code& error, size_t) {
                                     if (!error) self->HoldUntilClientLeaves();
                                 });
    }

    void AfterSend() {
        asio::error_code ignored;
        // The order decides when several settings are combined: endless comes before trickle,
        // trickle before reset, and reset before stall.
        if (m_endless) {
            SendFiller();
        } else if (m_behaviour.trickleBytes > 0) {
            SendTrickle();
        } else if (m_behaviour.resetAfter >= 0) {
            // A zero linger time makes close send a reset instead of an orderly end.
            m_socket.set_option(asio::socket_base::linger(true, 0), ignored);
            m_socket.close(ignored);
        } else if (m_behaviour.stallAfter >= 0) {
            // Hold the connection (and this session) until the client leaves.
            HoldUntilClientLeaves();
        } else {
            End();
        }
    }

    // A plain reference is enough, because Stop joins the I/O thread before the host is destroyed.
    Impl& m_host;
    asio::ip::tcp::socket m_socket;
    asio::steady_timer m_timer;
    asio::streambuf m_buffer;
    Request m_request;
    Behaviour m_behaviour;
    std::string m_header;
    std::string m_body;
    std::string m_answer;
    bool m_endless = false;
    std::string m_filler;
    long long m_fillerSent = 0;
    size_t m_trickled = 0;
    char m_drain[512];
};

// Defined down here because creating a session needs the complete Session class. One accept is
// pending at a time, and its handler starts the next.
void CHttpHost::Impl::Accept() {
    m_acceptor->async_accept([this](const asio::error_code& error, asio::ip::tcp::socket socket) {
        // A closed listener (refusing, or stopping) ends the loop.
        if (error) return;
        auto session = std::make_shared<Session>(*this, std::move(socket));
        // Drops the entries of finished sessions, so the list does not grow with the number of
        // connections served.
        std::erase_if(m_sessions, [](const std::weak_ptr<Session>& s) { return s.expired(); });
        m_sessions.push_back(session);
        session->Start();
        Accept();
    });
}

void CHttpHost::Impl::CloseSessions() {
    for (const std::weak_ptr<Session>& weak : m_sessions) {
        // A session that has already finished gives null here.
        if (auto session = weak.lock()) session->Close();
    }
    m_sessions.clear();
}

// m_root is declared before m_impl, so it is already set when Impl copies it.
CHttpHost::CHttpHost(std::string root)
    : m_root(std::move(root)), m_impl(std::make_unique<Impl>(m_root)) {}

// Joins the thread first; destroying a std::thread that is still joinable would terminate the
// program.
CHttpHost::~CHttpHost() { Stop(); }

bool CHttpHost::Start() { return m_impl->Start(); }

void CHttpHost::Stop() { m_impl->Stop(); }

uint16_t CHttpHost::Port() const { return m_impl->Port(); }

// path is appended unchanged, so a space in it has to be written as "%20" by the caller. The port
// is 0 until Start has succeeded.
std::string CHttpHost::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(Port()) + path;
}

// Takes the decoded path, "/a b.ini" and not "/a%20b.ini", and maps it with the same function that
// serves requests. An existing file is overwritten.
bool CHttpHost::PutFile(const std::string& path, const std::string& content) const {
    const std::string file = FileOf(m_root, path);
    if (file.empty()) return false;
    std::error_code error;
    // The error is not looked at: if the folder is missing, opening the file fails and the result
    // is false.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), error);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
    // Closing writes out what is still buffered, so a failure at that point shows in the check
    // below.
    out.close();
    return !out.fail();
}

void CHttpHost::SetBehaviour(const std::string& path, const Behaviour& behaviour) {
    m_impl->SetBehaviour(path, behaviour);
}

void CHttpHost::SetDefaultBehaviour(const Behaviour& behaviour) {
    m_impl->SetDefaultBehaviour(behaviour);
}

void CHttpHost::ClearBehaviours() { m_impl->ClearBehaviours(); }

void CHttpHost::SetRefusing(bool refusing) { m_impl->SetRefusing(refusing); }

void CHttpHost::SetListener(Listener listener) { m_impl->SetListener(std::move(listener)); }

std::vector<CHttpHost::Request> CHttpHost::Requests() const { return m_impl->Requests(); }

long long CHttpHost::BodyBytesSent(const std::string& path) const {
    return m_impl->BodyBytesSent(path);
}

size_t CHttpHost::RequestCount() const { return m_impl->RequestCount(); }

bool CHttpHost::WaitForRequests(size_t count, std::chrono::milliseconds timeout) const {
    return m_impl->WaitForRequests(count, timeout);
}

}  // namespace Testing
