/*
 * Tests HTTPTransfer, which starts a request on a worker thread and reports its result through
 * poll_result, busy and result. The tests run it against a LoopbackServer that sends scripted
 * replies and records the requests it reads. They cover response framing, status and error codes,
 * size and time limits, abort, connection failures and target parsing. They also cover recording
 * and replaying results through the ApplicationHooks demo buffer, and feed HttpResponseParser
 * directly one byte at a time.
 */
#include "framework/http/http_transfer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/common/loopback_server.h"
#include "framework/crash/app_hooks.h"
#include "framework/http/http_response.h"
#include "framework/util/buffer.h"
#include "platform/clock.h"
#include "platform/socket.h"

namespace {

using Lark::HTTPTransfer;
using varnok_test::LoopbackServer;

// Polls until the transfer ends; false after a minute.
bool wait_done(HTTPTransfer& transfer) {
    // The steady clock keeps the one-minute limit fixed even if the system time changes. busy is
    // checked right after each poll_result, with a 20 ms sleep between polls.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < limit) {
        transfer.poll_result();
        if (!transfer.busy()) return true;
        platform::sleep_ms(20);
    }
    return false;
}

// Builds a target with no scheme or path. TargetHostAndPort shows that this host:port form is
// parsed.
std::string url_of(const LoopbackServer& server) { return "127.0.0.1:" + std::to_string(server.port()); }

struct ResponseCase {
    const char* name;
    LoopbackServer::Script script;
    int result;
    const char* content;
};

TEST(HttpTransfer, ResponsesFromALoopbackServer) {
    const std::string big(5000, 'x');
    // The "in pieces" cases split the reply across a header name, and across a chunk and its line
    // end. "A;name=v" is hex 10 plus an extension, and " world, ok" is exactly 10 bytes. A header
    // name in any case, with spaces around the value, still parses. A body cut short keeps the
    // bytes it received, such as "hel", even though it ends malformed.
    const ResponseCase cases[] = {
        {"length body", {{"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"}}, HTTPTransfer::kDone, "hello"},
        {"length body in pieces",
         {{"HTTP/1.1 200 OK\r\nConte", 30}, {"nt-Length: 11\r\n\r\nhello", 30}, {" world"}},
         HTTPTransfer::kDone, "hello world"},
        {"length body, later bytes ignored", {{"HTTP/1.0 200 OK\r\ncontent-length:  3 \r\n\r\nabcdef"}},
         HTTPTransfer::kDone, "abc"},
        {"chunked", {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n"}},
         HTTPTransfer::kDone, "hello"},
        {"chunked in pieces, extension, upper-case size",
         {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel", 30},
          {"lo\r\n", 30},
          {"A;name=v\r\n world, ok\r\n0\r\n\r\n"}},
         HTTPTransfer::kDone, "hello world, ok"},
        {"any coding but identity is chunked", {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n3\r\nabc\r\n0\r\n\r\n"}},
         HTTPTransfer::kDone, "abc"},
        {"identity reads to the close", {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: identity\r\n\r\n3\r\nabc"}},
         HTTPTransfer::kDone, "3\r\nabc"},
        {"no length reads to the close", {{"HTTP/1.1 200 OK\r\n\r\nuntil ", 30}, {"close"}}, HTTPTransfer::kDone,
         "until close"},
        {"404", {{"HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nabc"}}, HTTPTransfer::kNotFound, ""},
        {"500", {{"HTTP/1.1 500 Internal Server Error\r\n\r\n"}}, HTTPTransfer::kBadStatus, ""},
        {"302", {{"HTTP/1.1 302 Found\r\nLocation: /x\r\n\r\n"}}, HTTPTransfer::kBadStatus, ""},
        {"status not numeric", {{"HTTP/1.1 2OO OK\r\n\r\nabc"}}, HTTPTransfer::kMalformed, ""},
        {"not HTTP", {{"ICY 200 OK\r\n\r\nabc"}}, HTTPTransfer::kMalformed, ""},
        {"bare line feeds", {{"HTTP/1.1 200 OK\nContent-Length: 3\n\nabc"}}, HTTPTransfer::kMalformed, ""},
        {"header without a colon", {{"HTTP/1.1 200 OK\r\nBroken header\r\n\r\nabc"}}, HTTPTransfer::kMalformed, ""},
        {"length not a number", {{"HTTP/1.1 200 OK\r\nContent-Length: 3x\r\n\r\nabc"}}, HTTPTransfer::kMalformed, ""},
        {"bad chunk size", {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n"}},
         HTTPTransfer::kMalformed, ""},
        {"chunk without its line end",
         {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabcX\r\n0\r\n\r\n"}}, HTTPTransfer::kMalformed,
         "abc"},
        {"closed before the announced length", {{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello"}},
         HTTPTransfer::kMalformed, "hello"},
        {"closed inside the chunks", {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel"}},
         HTTPTransfer::kMalformed, "hel"},
        {"closed without any reply", {}, HTTPTransfer::kMalformed, ""},
        {"too much", {{"HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + big}}, HTTPTransfer::kTooLarge, ""},
        {"too much without a length", {{"HTTP/1.1 200 OK\r\n\r\n" + big}}, HTTPTransfer::kTooLarge, ""},
    };
    for (const ResponseCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server({c.script});
        HTTPTransfer transfer;
        // Both 5000-byte bodies exceed the 4096 size and end as kTooLarge, whether or not a length
        // was sent.
        transfer.set_limits(4096, 5000);
        const std::string request = "GET /x HTTP/1.1\r\nHost: here\r\n\r\n";
        transfer.start_request(url_of(server), request);
        ASSERT_TRUE(wait_done(transfer));
        server.join();
        EXPECT_EQ(transfer.result(), c.result);
        // The content of an oversized reply is not checked.
        if (c.result != HTTPTransfer::kTooLarge) {
            EXPECT_EQ(transfer.content(), c.content);
        }
        // Once the result is in, the worker thread has ended.
        EXPECT_FALSE(transfer.thread_running());
        ASSERT_EQ(server.requests().size(), 1u);
        // Exactly one request reaches the server, byte for byte.
        EXPECT_EQ(server.requests()[0], request);
    }
}

TEST(HttpTransfer, StalledServerTimesOut) {
    // The server sends a part, then holds the connection open until the
    // test lets it close.
    LoopbackServer server({{{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"}, {"", 0, true}}});
    HTTPTransfer transfer;
    transfer.set_limits(4096, 300);
    transfer.start_request(url_of(server), "GET / HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(wait_done(transfer));
    // The server is released only after the transfer has ended, so the time limit of 300 from
    // set_limits decides the result, not a close.
    server.release();
    // Without the time-out the server's close would end it as cut short
    // (malformed).
    EXPECT_EQ(transfer.result(), HTTPTransfer::kTimedOut);
    // The 3 bytes received before the stall are kept.
    EXPECT_EQ(transfer.content(), "abc");
}

TEST(HttpTransfer, AbortDuringAWaitEndsWithAborted) {
    // The server reads the request and answers nothing until released.
    LoopbackServer server({{{"", 0, true}}});
    HTTPTransfer transfer;
    transfer.start_request(url_of(server), "GET / HTTP/1.1\r\n\r\n");
    // Waiting until the request has arrived makes sure the abort lands while the transfer is
    // waiting for a reply.
    ASSERT_TRUE(server.wait_for_requests(1));
    EXPECT_EQ(transfer.result(), HTTPTransfer::kInProgress);
    transfer.abort();
    ASSERT_TRUE(wait_done(transfer));
    server.release();
    // Not aborted, the server's close without a reply would end it as
    // malformed.
    EXPECT_EQ(transfer.result(), HTTPTransfer::kAborted);
    EXPECT_FALSE(transfer.thread_running());
}

TEST(HttpTransfer, ConnectionFailures) {
    std::uint16_t port = 0;
    // A port that was listened on and then closed gives an address with no listener.
    platform::net::Socket closed = platform::net::listen_loopback(&port);
    ASSERT_NE(closed, platform::net::invalid_socket);
    platform::net::close_socket(closed);  // nobody listens there now
    struct Case {
        std::string url;
        int result;
    };
    const Case cases[] = {
        {"127.0.0.1:" + std::to_string(port), HTTPTransfer::kNotConnected},
        {"127.0.0.1:0", HTTPTransfer::kNotConnected},
        {"255.255.255.255", HTTPTransfer::kNotResolved},
        {"no-such-host.invalid", HTTPTransfer::kNotResolved},
    };
    for (const Case& c : cases) {
        HTTPTransfer transfer;
        transfer.start_request(c.url, "GET / HTTP/1.1\r\n\r\n");
        ASSERT_TRUE(wait_done(transfer));
        EXPECT_EQ(transfer.result(), c.result) << c.url;
    }
}

TEST(HttpTransfer, TargetHostAndPort) {
    struct Case {
        const char* url;
        const char* host;
        int port;
    };
    const Case cases[] = {
        {"example.org:8080", "example.org", 8080},
        {"http://example.org/deluxe_error.php", "example.org", 80},
        {"http://127.0.0.1:81/a/b", "127.0.0.1", 81},
        {"example.org", "example.org", 80},
        {"", "", 80},
    };
    for (const Case& c : cases) {
        HTTPTransfer transfer;
        std::int32_t before = transfer.transfer_id();
        // parse_target strips the scheme and path and defaults the port to 80, and an empty target
        // gives an empty host. It also sets kInProgress and takes a larger transfer id.
        // cancel_and_reset then returns the transfer to kIdle.
        transfer.parse_target(c.url);
        EXPECT_EQ(transfer.host(), c.host) << c.url;
        EXPECT_EQ(transfer.port(), c.port) << c.url;
        EXPECT_EQ(transfer.result(), HTTPTransfer::kInProgress);
        EXPECT_GT(transfer.transfer_id(), before);
        transfer.cancel_and_reset();
        EXPECT_EQ(transfer.result(), HTTPTransfer::kIdle);
    }
}

// ------------------------------------------------------------ demos

class DemoHooks : public Lark::ApplicationHooks {
public:
    // The flags choose the mode that the transfer sees. The counters record how often delta writes
    // and record consumes are called.
    bool playing = false;
    bool recording = false;
    Lark::Buffer demo;
    int deltas = 0;
    int consumed = 0;

    bool demo_playing() override { return playing; }
    bool demo_recording() override { return recording; }
    Lark::Buffer* demo_buffer() override { return &demo; }
    void demo_write_update_delta() override { ++deltas; }
    // Reads a 1-bit kind, then a code of 1 bit if the kind is set or 5 bits if not. This matches
    // the written header of 0 followed by 17.
    bool demo_read_record_header(int* kind, int* code) override {
        if (demo.at_end()) return false;
        *kind = demo.read_bits(1, false);
        *code = demo.read_bits(*kind ? 1 : 5, false);
        return true;
    }
    void demo_consume_record() override { ++consumed; }
};

TEST(HttpTransfer, RecordedResultsReplayWithoutTheNetwork) {
    DemoHooks recorder;
    recorder.recording = true;
    Lark::set_application_hooks(&recorder);
    // The reply waits until the first poll has seen the transfer in
    // progress.
    LoopbackServer server({{{"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nbody", 0, true}}});
    HTTPTransfer live;
    live.start_request(url_of(server), "GET / HTTP/1.1\r\n\r\n");
    live.poll_result();  // in progress: recorded with an empty content
    EXPECT_EQ(live.result(), HTTPTransfer::kInProgress);
    server.release();
    ASSERT_TRUE(wait_done(live));
    live.poll_result();
    Lark::set_application_hooks(nullptr);
    ASSERT_EQ(live.result(), HTTPTransfer::kDone);
    // Exactly two records are written: one for the in-progress poll and one for the final kDone.
    EXPECT_EQ(recorder.deltas, 2);

    // The records: control code 17, the id, the result, the content.
    Lark::Buffer& d = recorder.demo;
    d.rewind_read();
    EXPECT_EQ(d.read_bits(1, false), 0);
    EXPECT_EQ(d.read_bits(5, false), 17);
    EXPECT_EQ(d.read_long(), live.transfer_id());
    EXPECT_EQ(d.read_byte(), HTTPTransfer::kInProgress);
    EXPECT_EQ(d.read_string(), "");
    EXPECT_EQ(d.read_bits(1, false), 0);
    EXPECT_EQ(d.read_bits(5, false), 17);
    EXPECT_EQ(d.read_long(), live.transfer_id());
    EXPECT_EQ(d.read_byte(), HTTPTransfer::kDone);
    EXPECT_EQ(d.read_string(), "body");

    // Played back: a record for another transfer is left alone, the
    // transfer's own record gives its result; nothing is connected.
    DemoHooks player;
    player.playing = true;
    Lark::set_application_hooks(&player);
    HTTPTransfer replay;
    // During playback, start_request starts no thread and connects to nothing.
    replay.start_request("127.0.0.1:1", "GET / HTTP/1.1\r\n\r\n");
    EXPECT_FALSE(replay.thread_running());
    player.demo.write_bits(0, 1);
    player.demo.write_bits(17, 5);
    // This record belongs to a transfer id 100 higher, with result 4. poll_result reads its
    // header, leaves the record, and moves the read position only to 6.
    player.demo.write_long(replay.transfer_id() + 100);
    player.demo.write_byte(4);
    player.demo.write_string("");
    replay.poll_result();
    EXPECT_EQ(replay.result(), HTTPTransfer::kInProgress);
    EXPECT_EQ(player.demo.read_position(), 6);
    EXPECT_EQ(player.consumed, 0);

    player.demo.clear();
    player.demo.write_bits(0, 1);
    player.demo.write_bits(17, 5);
    player.demo.write_long(replay.transfer_id());
    player.demo.write_byte(HTTPTransfer::kDone);
    player.demo.write_string("recorded");
    // The buffer was cleared and rewritten, so reading starts again from its beginning.
    player.demo.rewind_read();
    replay.poll_result();
    Lark::set_application_hooks(nullptr);
    EXPECT_EQ(replay.result(), HTTPTransfer::kDone);
    EXPECT_EQ(replay.content(), "recorded");
    // Only the matching record is consumed, and it supplies both the result and the content.
    EXPECT_EQ(player.consumed, 1);
    EXPECT_FALSE(replay.busy());
}

TEST(HttpResponseParser, OneByteAtATime) {
    const std::string response =
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nX: y\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n";
    // Both parsers are built with the argument 1000, and the short test bodies fit within it.
    Lark::HttpResponseParser parser(1000);
    Lark::HttpResponseParser::Outcome outcome = Lark::HttpResponseParser::Outcome::need_more;
    std::size_t fed = 0;
    // Feeding stops as soon as the outcome leaves need_more, so fed counts exactly the bytes that
    // were consumed.
    while (outcome == Lark::HttpResponseParser::Outcome::need_more && fed < response.size())
        outcome = parser.feed(response.data() + fed++, 1);
    // Complete with the last chunk's size line; trailers are not waited for.
    EXPECT_EQ(outcome, Lark::HttpResponseParser::Outcome::complete);
    // The final "\r\n" after the "0\r\n" size line is never fed, which is why 2 bytes are left
    // over.
    EXPECT_EQ(fed, response.size() - 2);
    EXPECT_EQ(parser.body(), "abcde");
    EXPECT_EQ(parser.status(), 200);
    // Content-Length 0 is a complete, empty body at once.
    Lark::HttpResponseParser empty(1000);
    std::string zero = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
    EXPECT_EQ(empty.feed(zero.data(), zero.size()), Lark::HttpResponseParser::Outcome::complete);
}

}  // namespace
