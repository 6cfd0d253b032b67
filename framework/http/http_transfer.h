// One hand-made HTTP/1.1 request sent over a TCP connection on a worker
// thread, with the response body collected. The caller builds the whole
// request text; the transfer opens the connection to the host and port of a
// URL, sends the text and reads the response strictly (see
// http_response.h). Progress and outcome are read through result() by a
// thread that polls; poll_result() keeps a demo being recorded or played in
// step with the results, so a replay never touches the network.
//
// Every wait is a poll of at most 100 ms, so an abort is noticed quickly; the
// whole transfer has a time-out and the response a byte cap.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace Lark {

class HTTPTransfer {
public:
    // Result codes. 0-9 are stored in demos and keep their values; 10-12 are
    // failures of this reader that the demo format treats like any other.
    enum Result : int {
        kDone = 0,             // the response was read whole
        kIdle = 1,             // constructed or reset, nothing started
        kInProgress = 2,
        kNotFound = 3,         // status 404
        kBadStatus = 4,        // any status other than 200 and 404
        kAborted = 5,
        kSocketFailure = 6,    // no socket, or the wait reported an error
        kNotResolved = 7,      // the host was not resolved
        kNotConnected = 8,     // the connection was not made
        kSendFailed = 9,
        kMalformed = 10,       // not a well-formed response, or cut short
        kTooLarge = 11,        // more bytes than the cap
        kTimedOut = 12,        // the whole transfer took too long
    };

    static constexpr std::size_t kDefaultMaxResponseBytes = 1u << 20;
    static constexpr int kDefaultTimeoutMs = 60000;

    HTTPTransfer();
    virtual ~HTTPTransfer();
    HTTPTransfer(const HTTPTransfer&) = delete;
    HTTPTransfer& operator=(const HTTPTransfer&) = delete;

    // Takes host and port from `url`, keeps `request` to send and starts the
    // worker (while a demo plays, the result comes from the demo instead).
    void start_request(const std::string& url, const std::string& request);
    // Resets (stopping a running worker), takes a new transfer id, result
    // in progress, and splits the URL into host and port.
    void parse_target(const std::string& url);
    // Stops a running worker and waits for it; back to idle.
    void cancel_and_reset();
    // Demo synchronisation; called by whoever polls the result.
    void poll_result();
    // Asks a running worker to stop; it ends with kAborted.
    void abort();

    int result() const { return result_.load(); }
    std::string content() const;
    std::int32_t transfer_id() const { return transfer_id_.load(); }
    const std::string& url() const { return url_; }
    const std::string& host() const { return host_; }
    int port() const { return port_; }
    std::int64_t content_length() const { return content_length_.load(); }
    bool busy() const { return busy_.load(); }
    bool thread_running() const { return thread_running_.load(); }

    // Limits of later transfers: the response's byte cap and the time-out of
    // the whole transfer (connecting, sending and receiving).
    void set_limits(std::size_t max_response_bytes, int timeout_ms);

private:
    static void transfer_thread(HTTPTransfer* transfer);
    void run_transfer();
    // Waits for the socket; false when the transfer should end (stopped,
    // failed or out of time; the result is set, `failure` when the socket
    // reported an error).
    bool wait_socket_ready(int socket, bool readable, bool writable, int failure = kSocketFailure);
    // Sets a failure result unless a result other than in-progress is set.
    void fail(int result);
    void join_worker();

    std::atomic<std::int32_t> transfer_id_;
    std::string send_buffer_;
    std::string url_;
    std::string host_;
    int port_ = 80;
    std::atomic<std::int64_t> content_length_{0};
    mutable std::mutex content_mutex_;
    std::string content_;
    std::atomic<bool> busy_{false};
    std::atomic<bool> thread_running_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> aborted_{false};
    std::atomic<int> result_{kIdle};
    int last_recorded_result_ = kIdle;
    std::size_t max_response_bytes_ = kDefaultMaxResponseBytes;
    int timeout_ms_ = kDefaultTimeoutMs;
    std::chrono::steady_clock::time_point deadline_;
    std::thread worker_;
};

}  // namespace Lark
