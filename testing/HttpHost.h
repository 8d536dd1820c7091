// A small HTTP/1.1 file host on 127.0.0.1 for tests, on standalone Asio.
//
// It serves the files of a root folder: "GET /a/b.ini" answers <root>/a/b.ini with 200, or 404
// when there is no such file (paths with ".." and folders are 404 too); ".html" files as
// text/html with the charset the page's head declares ("<meta charset=gbk>"), everything else
// as application/octet-stream. HEAD answers the headers
// alone. Every answer closes its connection. Per path, or for every path, it can instead answer
// another status, wait before answering, reset the connection, stall after part of the body or
// trickle the body out a few bytes at a time; and it can refuse connections altogether; it can
// also announce another length than the body has, or send a body that never ends. Every request is
// recorded in the order it arrived.
//
//   Testing::CHttpHost host(dir);
//   ASSERT_TRUE(host.Start());
//   host.PutFile("/config.ini", "[config]\r\n");
//   host.SetBehaviour("/pic.png", {.stallAfter = 10});
//   ... DownloadToFile(host.Url("/config.ini"), target) ...
//   EXPECT_EQ(host.Requests()[0].path, "/config.ini");
//
// One I/O thread of its own serves all connections. Start and Stop belong to the thread that owns
// the host; the other functions may be called from any thread while it runs. Stop (also run by
// the destructor) closes every connection, stalled ones included.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Testing {

class CHttpHost {
  public:
    // What the host does with a request.
    struct Behaviour {
        // 0: serve the file (200, or 404 when there is none); otherwise answer this status with
        // a short text body.
        int status = 0;
        // Wait this long before answering.
        std::chrono::milliseconds delay{0};
        // >= 0: send the headers (with the full Content-Length) and this many body bytes, then
        // reset the connection.
        long long resetAfter = -1;
        // >= 0: send the headers (with the full Content-Length) and this many body bytes, then
        // nothing more, holding the connection until the client leaves or the host stops.
        long long stallAfter = -1;
        // >= 0: announce this Content-Length whatever the body holds; a body larger than
        // announced is sent whole all the same, a smaller one ends the connection early.
        long long announce = -1;
        // A body that never ends: no Content-Length, the body, then filler bytes for as long as
        // the client reads, up to kEndlessBytes, after which the connection is held silent (so
        // that a client that does not stop fills no disk).
        bool endless = false;
        // > 0: send the headers (with the full Content-Length), then the body trickleBytes at a
        // time, one piece every trickleEvery, then end as a whole answer does.
        long long trickleBytes = 0;
        std::chrono::milliseconds trickleEvery{0};
    };
    static constexpr long long kEndlessBytes = 64LL * 1024 * 1024;

    struct Request {
        std::string method;                          // "GET"
        std::string target;                          // as sent, query included: "/a%20b.ini?x=1"
        std::string path;                            // decoded, without the query: "/a b.ini"
        std::map<std::string, std::string> headers;  // names in lower case
        std::string body;
    };

    explicit CHttpHost(std::string root);
    ~CHttpHost();
    CHttpHost(const CHttpHost&) = delete;
    CHttpHost& operator=(const CHttpHost&) = delete;

    // Listens on a free loopback port and starts the I/O thread. false when it cannot. Once.
    bool Start();
    // Closes the listener and every connection and joins the I/O thread.
    void Stop();

    uint16_t Port() const;
    // "http://127.0.0.1:<port>" followed by path ("/config.ini").
    std::string Url(const std::string& path) const;
    const std::string& Root() const { return m_root; }
    // Writes content to the file that path ("/a/b.ini") is served from, making its folders.
    bool PutFile(const std::string& path, const std::string& content) const;

    // The behaviour for requests of one decoded path, or for every path without one of its own.
    void SetBehaviour(const std::string& path, const Behaviour& behaviour);
    void SetDefaultBehaviour(const Behaviour& behaviour);
    void ClearBehaviours();
    // true closes the listener so that connects are refused; false listens again on the same
    // port. Connections already accepted go on.
    void SetRefusing(bool refusing);

    // Called for every request once its answer is chosen, with the status it is answered with,
    // on the host's I/O thread; it must not call Start, Stop or SetRefusing. Set it before
    // requests arrive.
    using Listener = std::function<void(const Request& request, int status)>;
    void SetListener(Listener listener);

    std::vector<Request> Requests() const;
    // Body bytes the host has written for requests of a decoded path so far, filler included.
    long long BodyBytesSent(const std::string& path) const;
    size_t RequestCount() const;
    // Waits until at least count requests have arrived; false when timeout passes first.
    bool WaitForRequests(size_t count, std::chrono::milliseconds timeout) const;

  private:
    class Impl;
    const std::string m_root;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace Testing
