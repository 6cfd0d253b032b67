// A scripted HTTP server for tests, on 127.0.0.1 with a port the system
// picks. For each expected connection it reads one request (headers and a
// Content-Length body), then sends its script: pieces of bytes with pauses
// between them (or held until the test releases them), and closes. It stops by itself after the last script, or
// when no client comes within the accept time-out.
//
//     varnok_test::LoopbackServer server({{{"HTTP/1.1 200 OK\r\n\r\nhi"}}});
//     ... connect to "127.0.0.1:" + std::to_string(server.port()) ...
//     server.join();
//     EXPECT_EQ(server.requests().size(), 1u);
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace varnok_test {

class LoopbackServer {
public:
    struct Piece {
        std::string bytes;
        int pause_after_ms = 0;
        // Sent only once the test calls release() (or after a minute, so
        // that a test that forgets it ends).
        bool after_release = false;
    };
    using Script = std::vector<Piece>;

    explicit LoopbackServer(std::vector<Script> scripts, int accept_timeout_ms = 5000);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::uint16_t port() const { return port_; }
    // Waits for the server to stop.
    void join();
    // Lets the pieces marked after_release go.
    void release();
    // Waits (at most a minute) until `count` requests have been read; false
    // when they were not.
    bool wait_for_requests(std::size_t count);
    // The requests received, one per connection (valid after join()).
    const std::vector<std::string>& requests() const { return requests_; }

private:
    void serve();

    std::vector<Script> scripts_;
    int accept_timeout_ms_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::vector<std::string> requests_;
    std::mutex lock_;
    std::condition_variable signal_;
    bool released_ = false;
    std::size_t requests_read_ = 0;
    std::thread thread_;
};

}  // namespace varnok_test
