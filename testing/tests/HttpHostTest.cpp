/*
 * Drives the HTTP test host over real loopback sockets and checks the bytes that arrive. The
 * fixture starts a fresh host on a temporary folder holding one known file; a test sets a
 * behaviour for a path, sends a raw request and looks at the reply, at how the connection ended
 * and at what the host recorded. The client is written by hand because it must see resets, stalls
 * and wrong lengths that an HTTP library would hide or turn into errors of its own. Behaviours
 * have to be set before the request they are meant for.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <asio.hpp>
#include <filesystem>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "testing/HttpHost.h"

namespace {

using namespace std::chrono_literals;
using Testing::CHttpHost;

// What a raw client saw of one exchange.
struct Reply {
    std::string data;
    asio::error_code error;  // how the reading ended (eof for an orderly close)
    bool timedOut = false;   // still open when the limit passed
    // Everything after the first blank line, 4 being the length of its "\r\n\r\n". While the
    // header is incomplete the body counts as empty.
    std::string Body() const {
        const size_t at = data.find("\r\n\r\n");
        return at == std::string::npos ? std::string() : data.substr(at + 4);
    }
};

// Sends one request and reads until the connection ends or the limit passes. Connecting and
// writing block; the limit covers the reading alone. A failure to connect or write comes back in
// error with no data and timedOut false.
Reply Exchange(uint16_t port, const std::string& request,
               std::chrono::milliseconds limit = 5000ms) {
    Reply reply;
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::address_v4::loopback(), port}, reply.error);
    if (reply.error) return reply;
    asio::write(socket, asio::buffer(request), reply.error);
    if (reply.error) return reply;
    char chunk[4096];
    bool done = false;
    // A std::function, so that the handler can start the next read by name. Each read is started
    // from the io_context, and the chain stops at the first error, end of file included.
    std::function<void()> readMore = [&] {
        socket.async_read_some(asio::buffer(chunk), [&](const asio::error_code& error, size_t n) {
            // Appended before the error is looked at, so that no ending can cost data.
            reply.data.append(chunk, n);
            if (error) {
                reply.error = error;
                done = true;
            } else {
                readMore();
            }
        });
    };
    readMore();
    // Returns early once no read is pending, otherwise at the limit. The handlers run inside this
    // call on the test's own thread, so done and reply need no lock.
    io.run_for(limit);
    reply.timedOut = !done;
    return reply;
}

std::string Get(const std::string& path) {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

class HttpHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id and test name keep tests that run at the same time out of each other's
        // folders.
        m_root = std::filesystem::temp_directory_path() /
                 ("httphost-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_root);
        m_host = std::make_unique<CHttpHost>(m_root.string());
        // A failed assertion here skips the test body, while TearDown still runs and clears the
        // folder.
        ASSERT_TRUE(m_host->Start());
        ASSERT_TRUE(m_host->PutFile("/dir/file.txt", kContent));
    }
    void TearDown() override {
        // The host goes first, as it serves from the folder removed next.
        m_host.reset();
        std::filesystem::remove_all(m_root);
    }

    // 10003 bytes, the length the header checks expect. The different tail shows up a body that
    // was cut short or repeated.
    const std::string kContent = std::string(10000, 'x') + "end";
    std::filesystem::path m_root;
    std::unique_ptr<CHttpHost> m_host;
};

// Escapes are decoded and the query is dropped before the file is looked up, while a folder and a
// path with ".." get 404 even though the latter would lead to an existing file.
TEST_F(HttpHostTest, ServesFilesAndAnswers404ForOthers) {
    struct Case {
        std::string request;
        const char* statusLine;
        bool withBody;
    };
    const Case cases[] = {
        {Get("/dir/file.txt"), "HTTP/1.1 200 OK\r\n", true},
        {Get("/dir/file%2Etxt?x=1"), "HTTP/1.1 200 OK\r\n", true},
        {"HEAD /dir/file.txt HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK\r\n", false},
        {Get("/dir/missing.txt"), "HTTP/1.1 404 Not Found\r\n", false},
        {Get("/dir"), "HTTP/1.1 404 Not Found\r\n", false},
        {Get("/dir/../dir/file.txt"), "HTTP/1.1 404 Not Found\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        const Reply reply = Exchange(m_host->Port(), c.request);
        // End of file means an orderly close after each answer, 404 included, which is what lets
        // Exchange return before its limit.
        EXPECT_EQ(reply.error, asio::error::eof);
        EXPECT_EQ(reply.data.rfind(c.statusLine, 0), 0u) << reply.data.substr(0, 40);
        if (c.withBody) {
            EXPECT_EQ(reply.Body(), kContent);
        }
        // HEAD announces the length of the file but sends none of it.
        if (c.request.rfind("HEAD", 0) == 0) {
            EXPECT_NE(reply.data.find("Content-Length: 10003\r\n"), std::string::npos);
            EXPECT_EQ(reply.Body(), "");
        }
    }
}

TEST_F(HttpHostTest, RecordsRequestsInOrder) {
    Exchange(m_host->Port(), Get("/a%20b.ini?k=v"));
    Exchange(m_host->Port(),
             "POST /form HTTP/1.1\r\nX-Thing: One\r\nContent-Length: 5\r\n\r\nhello");
    Exchange(m_host->Port(), Get("/dir/file.txt"));
    ASSERT_TRUE(m_host->WaitForRequests(3, 5000ms));
    const auto requests = m_host->Requests();
    ASSERT_EQ(requests.size(), 3u);
    // The target is kept as sent, the path is decoded and without its query. Header names are
    // stored in lower case, so X-Thing is found as x-thing, and values keep their case.
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/a%20b.ini?k=v");
    EXPECT_EQ(requests[0].path, "/a b.ini");
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].headers.at("x-thing"), "One");
    EXPECT_EQ(requests[1].body, "hello");
    EXPECT_EQ(requests[2].path, "/dir/file.txt");
    // No fourth request is coming, so the wait has to run out and say so.
    EXPECT_FALSE(m_host->WaitForRequests(4, 50ms));
}

TEST_F(HttpHostTest, StatusBehaviourPerPathAndByDefault) {
    m_host->SetBehaviour("/dir/file.txt", {.status = 503});
    EXPECT_EQ(Exchange(m_host->Port(), Get("/dir/file.txt")).data.rfind("HTTP/1.1 503 ", 0), 0u);
    m_host->SetDefaultBehaviour({.status = 500});
    EXPECT_EQ(Exchange(m_host->Port(), Get("/other")).data.rfind("HTTP/1.1 500 ", 0), 0u);
    // Drops the path's 503 and the default 500 together; with either left, the file would not come
    // back.
    m_host->ClearBehaviours();
    EXPECT_EQ(Exchange(m_host->Port(), Get("/dir/file.txt")).Body(), kContent);
}

TEST_F(HttpHostTest, ResetsAfterPartOfTheBody) {
    m_host->SetBehaviour("/dir/file.txt", {.resetAfter = 100});
    const Reply reply = Exchange(m_host->Port(), Get("/dir/file.txt"));
    EXPECT_FALSE(reply.timedOut);
    EXPECT_EQ(reply.error, asio::error::connection_reset);
    // An upper bound alone: a reset may discard bytes that were sent but not yet read by the
    // client.
    EXPECT_LE(reply.Body().size(), 100u);
}

TEST_F(HttpHostTest, StallsUntilTheHostStops) {
    m_host->SetBehaviour("/dir/file.txt", {.stallAfter = 100});
    // The host holds the connection open after 100 bytes, so it is the limit of 300 ms that ends
    // this exchange.
    const Reply stalled = Exchange(m_host->Port(), Get("/dir/file.txt"), 300ms);
    EXPECT_TRUE(stalled.timedOut);
    EXPECT_EQ(stalled.Body(), kContent.substr(0, 100));
    EXPECT_NE(stalled.data.find("Content-Length: 10003\r\n"), std::string::npos);

    // A client left hanging is let go by Stop.
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::address_v4::loopback(), m_host->Port()});
    asio::write(socket, asio::buffer(Get("/dir/file.txt")));
    // The exchange above was the first request, this is the second. Waiting for it makes sure that
    // Stop meets a client whose request has arrived.
    ASSERT_TRUE(m_host->WaitForRequests(2, 5000ms));
    m_host->Stop();
    std::string rest;
    asio::error_code error;
    // Blocks until the connection ends, so a Stop that left the client hanging would hang the test
    // here.
    asio::read(socket, asio::dynamic_buffer(rest), error);
    EXPECT_TRUE(error == asio::error::eof || error == asio::error::connection_reset) << error;
    EXPECT_LT(rest.size(), kContent.size());
}

TEST_F(HttpHostTest, TricklesTheBodyPieceByPiece) {
    m_host->SetBehaviour("/dir/file.txt", {.trickleBytes = 1000, .trickleEvery = 40ms});
    const auto start = std::chrono::steady_clock::now();
    // Part way, only the pieces of the time gone have been sent.
    const Reply part = Exchange(m_host->Port(), Get("/dir/file.txt"), 200ms);
    EXPECT_TRUE(part.timedOut);
    EXPECT_NE(part.data.find("Content-Length: 10003\r\n"), std::string::npos);
    EXPECT_GT(part.Body().size(), 0u);
    // Five pauses of 40 ms fit into 200 ms, which makes about 5000 bytes; the bound leaves room
    // for one piece more.
    EXPECT_LE(part.Body().size(), 6000u);
    EXPECT_EQ(part.Body(), kContent.substr(0, part.Body().size()));

    const Reply whole = Exchange(m_host->Port(), Get("/dir/file.txt"));
    EXPECT_FALSE(whole.timedOut);
    EXPECT_EQ(whole.error, asio::error::eof);
    EXPECT_EQ(whole.Body(), kContent);
    // Eleven pieces, each after its pause.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms + 11 * 40ms);
}

TEST_F(HttpHostTest, DelaysTheAnswer) {
    m_host->SetBehaviour("/dir/file.txt", {.delay = 200ms});
    const auto start = std::chrono::steady_clock::now();
    const Reply reply = Exchange(m_host->Port(), Get("/dir/file.txt"));
    // A lower bound alone, since a busy machine may answer later.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
    EXPECT_EQ(reply.Body(), kContent);
}

TEST_F(HttpHostTest, RefusesConnectionsAndListensAgainOnTheSamePort) {
    // Taken before refusing, so that the same number is tried while the host refuses and after it
    // listens again.
    const uint16_t port = m_host->Port();
    m_host->SetRefusing(true);
    EXPECT_EQ(Exchange(port, Get("/dir/file.txt")).error, asio::error::connection_refused);
    m_host->SetRefusing(false);
    EXPECT_EQ(m_host->Port(), port);
    EXPECT_EQ(Exchange(port, Get("/dir/file.txt")).Body(), kContent);
}

TEST_F(HttpHostTest, TellsItsListenerEveryRequestWithItsStatus) {
    std::mutex mutex;
    std::vector<std::pair<std::string, int>> heard;
    // The test's thread is busy in Exchange while the host answers, so the listener runs on
    // another one and the list needs the lock. It refers to locals, so no request may follow the
    // end of this test.
    m_host->SetListener([&](const CHttpHost::Request& request, int status) {
        std::lock_guard<std::mutex> lock(mutex);
        heard.emplace_back(request.path, status);
    });
    // There is no such file: a set status wins over the 404 that a missing file gets.
    m_host->SetBehaviour("/dir/gone.txt", {.status = 410});
    Exchange(m_host->Port(), Get("/dir/file.txt"));
    Exchange(m_host->Port(), Get("/dir/missing.txt"));
    Exchange(m_host->Port(), Get("/dir/gone.txt"));
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(heard,
              (std::vector<std::pair<std::string, int>>{
                  {"/dir/file.txt", 200}, {"/dir/missing.txt", 404}, {"/dir/gone.txt", 410}}));
}

TEST_F(HttpHostTest, AnnouncesAnotherLengthThanTheBodyHas) {
    // One length below the real 10003 and one above. Exchange ignores the header and reads to the
    // close, so it sees what was really sent.
    const struct {
        long long announce;
        const char* header;
    } cases[] = {{10, "Content-Length: 10\r\n"}, {20000, "Content-Length: 20000\r\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.announce);
        m_host->SetBehaviour("/dir/file.txt", {.announce = c.announce});
        const Reply reply = Exchange(m_host->Port(), Get("/dir/file.txt"));
        EXPECT_FALSE(reply.timedOut);
        EXPECT_NE(reply.data.find(c.header), std::string::npos);
        // The body goes whole, whatever was announced.
        EXPECT_EQ(reply.Body(), kContent);
    }
    // The count adds up over both requests, 20006 bytes, and setting a new behaviour does not
    // restart it.
    EXPECT_EQ(m_host->BodyBytesSent("/dir/file.txt"), 2 * static_cast<long long>(kContent.size()));
}

TEST_F(HttpHostTest, AnEndlessBodyGoesOnWhileTheClientReadsAndEndsWithTheHost) {
    m_host->SetBehaviour("/dir/file.txt", {.endless = true});
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::address_v4::loopback(), m_host->Port()});
    asio::write(socket, asio::buffer(Get("/dir/file.txt")));
    std::string data;
    const size_t wanted = 4 * 1024 * 1024;
    while (data.size() < wanted) {
        char chunk[65536];
        // This overload throws when the connection ends, so a body that stops before 4 MiB fails
        // the test instead of looping.
        data.append(chunk, socket.read_some(asio::buffer(chunk)));
    }
    const size_t at = data.find("\r\n\r\n");
    ASSERT_NE(at, std::string::npos);
    // An endless body has no length to announce. The file's content comes first, then filling of
    // the letter z.
    EXPECT_EQ(data.substr(0, at).find("Content-Length"), std::string::npos);
    EXPECT_EQ(data.substr(at + 4, kContent.size()), kContent);
    EXPECT_EQ(data.find_first_not_of('z', at + 4 + kContent.size()), std::string::npos);
    // The header and its blank line take at + 4 of the bytes read; the rest is body, and the host
    // must have counted at least that much.
    EXPECT_GE(m_host->BodyBytesSent("/dir/file.txt"), static_cast<long long>(wanted - at - 4));
    m_host->Stop();
    std::string rest;
    asio::error_code error;
    asio::read(socket, asio::dynamic_buffer(rest), error);
    EXPECT_TRUE(error == asio::error::eof || error == asio::error::connection_reset) << error;
    // Staying below the host's own ceiling shows that Stop cut the body off and that it did not
    // simply run out.
    EXPECT_LT(static_cast<long long>(data.size() + rest.size()),
              CHttpHost::kEndlessBytes + 2 * static_cast<long long>(kContent.size()));
}

// A browser decodes a page by the header's charset before the page's own: the header names the
// one the page declares, or none.
TEST_F(HttpHostTest, ServesAPageWithTheCharsetItDeclares) {
    // Both forms of the meta tag and both kinds of quotes count, and the name is sent in lower
    // case, GB2312 as gb2312. An empty charset is treated like none.
    const struct {
        const char* page;
        const char* contentType;
    } cases[] = {
        {"<html><head><meta charset=\"gbk\"><title>\xB3\xE4\xD6\xB5</title></head></html>",
         "text/html; charset=gbk"},
        {"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
         "charset=GB2312\"></head></html>",
         "text/html; charset=gb2312"},
        {"<html><head><meta charset='utf-8'></head></html>", "text/html; charset=utf-8"},
        {"<html><body>plain</body></html>", "text/html"},
        {"<html><head><meta charset=\"\"></head></html>", "text/html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        // Each case overwrites the same path, so the type has to follow the file's present
        // content.
        ASSERT_TRUE(m_host->PutFile("/page.html", c.page));
        for (const char* method : {"GET", "HEAD"}) {
            const Reply reply =
                Exchange(m_host->Port(), std::string(method) + " /page.html HTTP/1.1\r\n\r\n");
            // The line breaks on both sides make the match exact: "text/html" must not be
            // satisfied by a header that goes on with a charset.
            EXPECT_NE(reply.data.find("\r\nContent-Type: " + std::string(c.contentType) + "\r\n"),
                      std::string::npos)
                << method << ": " << reply.data.substr(0, reply.data.find("\r\n\r\n"));
        }
    }
    // A charset named only past the first 1024 bytes is not the page's declaration.
    ASSERT_TRUE(m_host->PutFile("/late.html", std::string(1100, ' ') + "<meta charset=\"gbk\">"));
    EXPECT_NE(Exchange(m_host->Port(), Get("/late.html")).data.find("Content-Type: text/html\r\n"),
              std::string::npos);
    // Other files stay data.
    EXPECT_NE(Exchange(m_host->Port(), Get("/dir/file.txt"))
                  .data.find("Content-Type: application/octet-stream\r\n"),
              std::string::npos);
}

}  // namespace
