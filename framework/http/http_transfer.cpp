/*
 * Runs one HTTP request on a worker thread that start_request launches. run_transfer opens a
 * socket, resolves the host, connects, sends the prepared text and feeds received bytes to
 * HttpResponseParser, copying each new part of the body into content_ under content_mutex_. Every
 * stage checks stop_, which fail and abort set, so the first failure skips the later stages;
 * close_socket is still called at the end. result_ leaves kInProgress by compare-and-swap, so the
 * first final code set wins. poll_result either writes each change of result into a recording demo
 * or, during playback, takes results from the demo.
 */
#include "framework/http/http_transfer.h"

#include <cstdlib>

#include "framework/crash/app_hooks.h"
#include "framework/http/http_response.h"
#include "framework/util/buffer.h"
#include "platform/clock.h"
#include "platform/socket.h"

namespace Lark {

namespace {

// Every transfer and every reset takes a new id from here; a demo matches
// recorded results to transfers by it.
std::atomic<std::int32_t> next_transfer_id{1};

// fetch_add returns the value before the increment, so ids start at 1 and each call gets a
// distinct one from any thread.
std::int32_t take_transfer_id() { return next_transfer_id.fetch_add(1); }

// Upper bound on each wait_socket call, so stop_ is checked again at least this often.
constexpr int kWaitSliceMs = 100;
constexpr std::size_t kReceiveBytes = 256;
// Demo record of a transfer result.
constexpr int kDemoControlKind = 0;
constexpr int kDemoTransferCode = 17;

}  // namespace

HTTPTransfer::HTTPTransfer() : transfer_id_(take_transfer_id()) {}

// aborted_ and stop_ are set before the join so a running worker leaves its wait loop within one
// slice instead of running to its deadline.
HTTPTransfer::~HTTPTransfer() {
    aborted_ = true;
    stop_ = true;
    join_worker();
}

void HTTPTransfer::join_worker() {
    if (worker_.joinable()) worker_.join();
}

void HTTPTransfer::set_limits(std::size_t max_response_bytes, int timeout_ms) {
    max_response_bytes_ = max_response_bytes;
    timeout_ms_ = timeout_ms;
}

std::string HTTPTransfer::content() const {
    std::lock_guard<std::mutex> lock(content_mutex_);
    return content_;
}

void HTTPTransfer::abort() {
    aborted_ = true;
    stop_ = true;
}

// Only kInProgress is replaced, so a later failure never overwrites an earlier result; stop_ is
// set either way to end the worker's stages.
void HTTPTransfer::fail(int result) {
    int expected = kInProgress;
    result_.compare_exchange_strong(expected, result);
    stop_ = true;
}

void HTTPTransfer::cancel_and_reset() {
    if (thread_running_) {
        aborted_ = true;
        stop_ = true;
        // Waits for the worker to clear busy_. Calling poll_result meanwhile lets a recording demo
        // capture the result the worker ends with.
        while (busy_) {
            poll_result();
            platform::sleep_ms(20);
        }
    }
    join_worker();
    result_ = kIdle;
    last_recorded_result_ = kIdle;
    transfer_id_ = take_transfer_id();
    {
        std::lock_guard<std::mutex> lock(content_mutex_);
        content_.clear();
    }
    url_.clear();
    send_buffer_.clear();
    stop_ = false;
    aborted_ = false;
}

void HTTPTransfer::parse_target(const std::string& url) {
    cancel_and_reset();
    // cancel_and_reset has already taken an id, so each parse_target advances the counter by two.
    transfer_id_ = take_transfer_id();
    url_ = url;
    stop_ = false;
    aborted_ = false;
    result_ = kInProgress;
    {
        std::lock_guard<std::mutex> lock(content_mutex_);
        content_.clear();
    }
    content_length_ = 0;
    port_ = 80;

    // A scheme and a path may be present; only host and port are used.
    std::size_t start = 0;
    std::size_t slashes = url.find("//");
    if (url.size() >= 2 && slashes != std::string::npos) start = slashes + 2;
    std::size_t end = url.find('/', start);
    host_ = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::size_t colon = host_.find(':');
    if (!host_.empty() && colon != std::string::npos) {
        // atoi yields 0 for a missing or non-numeric port, as in "host:", and run_transfer then
        // rejects it as kNotConnected.
        port_ = std::atoi(host_.c_str() + colon + 1);
        host_.erase(colon);
    }
}

void HTTPTransfer::start_request(const std::string& url, const std::string& request) {
    parse_target(url);
    send_buffer_ = request;
    busy_ = true;
    ApplicationHooks* app = application_hooks();
    // No worker runs during playback, so busy_ stays true until poll_result reads a final result
    // from the demo.
    if (app && app->demo_playing()) return;  // the result will come from the demo
    thread_running_ = true;
    // One deadline covers connecting, sending and receiving together.
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms_);
    worker_ = std::thread(&HTTPTransfer::transfer_thread, this);
}

void HTTPTransfer::transfer_thread(HTTPTransfer* transfer) { transfer->run_transfer(); }

bool HTTPTransfer::wait_socket_ready(int socket, bool readable, bool writable, int failure) {
    while (!stop_) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            fail(kTimedOut);
            return false;
        }
        // The slice is the smaller of the time left and kWaitSliceMs; with 40 ms left the wait is
        // 40 ms.
        int slice = left.count() < kWaitSliceMs ? static_cast<int>(left.count()) : kWaitSliceMs;
        switch (platform::net::wait_socket(socket, readable, writable, slice)) {
            case platform::net::WaitResult::ready: return true;
            case platform::net::WaitResult::failed: fail(failure); return false;
            case platform::net::WaitResult::timed_out: break;
        }
    }
    // Reached only after stop_ was set, and by then fail or abort has already decided the result.
    return false;
}

void HTTPTransfer::run_transfer() {
    namespace net = platform::net;
    net::Socket socket = net::open_tcp_socket();
    // An invalid socket sets stop_, so the stages below are skipped.
    if (socket == net::invalid_socket) fail(kSocketFailure);

    std::uint32_t address = 0;
    if (!stop_ && !net::resolve_ipv4(host_, &address)) fail(kNotResolved);

    if (!stop_) {
        if (port_ < 1 || port_ > 65535) {
            fail(kNotConnected);
        } else {
            net::ConnectState state = net::start_connect(socket, address, static_cast<std::uint16_t>(port_));
            if (state == net::ConnectState::failed) {
                fail(kNotConnected);
            } else if (state == net::ConnectState::in_progress) {
                // A refused connection shows as an error on the socket.
                if (wait_socket_ready(socket, false, true, kNotConnected) && !net::connect_succeeded(socket))
                    fail(kNotConnected);
            }
        }
    }

    // Sending.
    std::size_t sent = 0;
    while (!stop_ && sent < send_buffer_.size()) {
        if (!wait_socket_ready(socket, false, true)) break;
        std::int64_t n = net::send_bytes(socket, send_buffer_.data() + sent, send_buffer_.size() - sent);
        // A return of -2 goes back to waiting. Any other value below 1 fails the send.
        if (n == -2) continue;
        if (n < 1) {
            fail(kSendFailed);
            break;
        }
        sent += static_cast<std::size_t>(n);
    }

    // Receiving.
    if (!stop_) {
        HttpResponseParser parser(max_response_bytes_);
        std::size_t delivered = 0;
        char buffer[kReceiveBytes];
        HttpResponseParser::Outcome outcome = HttpResponseParser::Outcome::need_more;
        while (!stop_ && outcome == HttpResponseParser::Outcome::need_more) {
            if (!wait_socket_ready(socket, true, false)) break;
            std::int64_t n = net::receive_bytes(socket, buffer, sizeof buffer);
            if (n == -2) continue;
            // Any other result below 1 is taken as the server closing the connection. A body that
            // runs to the close is then complete, and anything else is malformed.
            outcome = n < 1 ? parser.finish() : parser.feed(buffer, static_cast<std::size_t>(n));
            if (parser.content_length() >= 0) content_length_ = parser.content_length();
            // delivered counts the body bytes already in content_, so only the new tail is
            // appended and readers see the body grow while it arrives.
            if (parser.body().size() > delivered) {
                std::lock_guard<std::mutex> lock(content_mutex_);
                content_.append(parser.body(), delivered, std::string::npos);
                delivered = parser.body().size();
            }
        }
        switch (outcome) {
            // need_more here means the loop stopped or a wait failed, and the result was already
            // set then.
            case HttpResponseParser::Outcome::need_more:
            case HttpResponseParser::Outcome::complete: break;
            case HttpResponseParser::Outcome::not_found: fail(kNotFound); break;
            case HttpResponseParser::Outcome::status_failure: fail(kBadStatus); break;
            case HttpResponseParser::Outcome::malformed: fail(kMalformed); break;
            case HttpResponseParser::Outcome::too_large: fail(kTooLarge); break;
        }
    }

    net::close_socket(socket);
    // An abort replaces any earlier failure directly, without compare-and-swap.
    if (aborted_) {
        result_ = kAborted;
        stop_ = true;
    } else {
        int expected = kInProgress;
        result_.compare_exchange_strong(expected, kDone);
    }
    thread_running_ = false;
    busy_ = false;
}

void HTTPTransfer::poll_result() {
    ApplicationHooks* app = application_hooks();
    if (!app) return;
    if (app->demo_playing()) {
        int kind = -1, code = -1;
        Buffer* demo = app->demo_buffer();
        if (!demo || !app->demo_read_record_header(&kind, &code)) return;
        if (kind != kDemoControlKind || code != kDemoTransferCode) return;
        std::int32_t before_id = demo->read_position();
        if (demo->read_long() != transfer_id_) {
            demo->set_read_position(before_id);  // the record belongs to another transfer
            return;
        }
        int result = demo->read_byte();
        std::string content = demo->read_string();
        {
            std::lock_guard<std::mutex> lock(content_mutex_);
            content_ = std::move(content);
        }
        result_ = result;
        last_recorded_result_ = result;
        app->demo_consume_record();
        // Only a final result clears busy_, because no worker exists to clear it during playback.
        if (result != kInProgress) busy_ = false;
    } else if (app->demo_recording() && result_ != last_recorded_result_) {
        Buffer* demo = app->demo_buffer();
        if (!demo) return;
        int result = result_;
        app->demo_write_update_delta();
        // A 0 bit and a five-bit kDemoTransferCode, followed by id, result byte and body, in the
        // order that the playback branch above reads them.
        demo->write_bits(0, 1);
        demo->write_bits(kDemoTransferCode, 5);
        demo->write_long(transfer_id_);
        demo->write_byte(static_cast<unsigned char>(result));
        // A demo string holds at most kMaxStringLength bytes; a longer body
        // is recorded cut to that length rather than breaking the record.
        std::string body = result == kInProgress ? std::string() : content();
        if (body.size() > static_cast<std::size_t>(Buffer::kMaxStringLength)) body.resize(Buffer::kMaxStringLength);
        demo->write_string(body);
        last_recorded_result_ = result;
    }
}

}  // namespace Lark
