/*
 * Runs a scripted HTTP server on a thread that the constructor starts once a loopback listener
 * exists. serve() takes one connection per script in order, reads its request, counts it under
 * lock_ and wakes signal_, then plays the pieces. release() and wait_for_requests() share that
 * mutex and condition variable. join(), which the destructor also runs, waits for the thread and
 * then closes the listener.
 */
#include "tests/common/loopback_server.h"

#include <chrono>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/socket.h"

namespace varnok_test {

namespace net = platform::net;

namespace {

// Reads headers and a Content-Length body, for at most half a minute (a
// loaded machine may be slow to send it).
std::string read_request(net::Socket socket) {
    std::string request;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        std::size_t end = request.find("\r\n\r\n");
        if (end != std::string::npos) {
            std::size_t length = 0;
            std::size_t at = request.find("Content-Length: ");
            // The 16 skips the text "Content-Length: ". Only a header before the blank line
            // counts, and without one the body length is 0.
            if (at != std::string::npos && at < end) length = std::strtoul(request.c_str() + at + 16, nullptr, 10);
            // The request is whole once the body after the blank line has arrived: with the blank
            // line at 40 and a length of 5, that is 49 bytes.
            if (request.size() >= end + 4 + length) break;
        }
        // Waiting in 50 ms steps lets the loop check the deadline again; a wait that finds nothing
        // ready just tries again.
        if (net::wait_socket(socket, true, false, 50) != net::WaitResult::ready) continue;
        char buffer[4096];
        std::int64_t n = net::receive_bytes(socket, buffer, sizeof buffer);
        // A closed or failed connection ends the request with whatever has arrived.
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
    }
    return request;
}

}  // namespace

LoopbackServer::LoopbackServer(std::vector<Script> scripts, int accept_timeout_ms)
    : scripts_(std::move(scripts)), accept_timeout_ms_(accept_timeout_ms) {
    listener_ = net::listen_loopback(&port_);
    if (listener_ != net::invalid_socket) thread_ = std::thread(&LoopbackServer::serve, this);
}

LoopbackServer::~LoopbackServer() { join(); }

void LoopbackServer::join() {
    if (thread_.joinable()) thread_.join();
    if (listener_ != net::invalid_socket) {
        net::close_socket(listener_);
        listener_ = net::invalid_socket;
    }
}

void LoopbackServer::release() {
    {
        std::lock_guard<std::mutex> lock(lock_);
        released_ = true;
    }
    signal_.notify_all();
}

bool LoopbackServer::wait_for_requests(std::size_t count) {
    std::unique_lock<std::mutex> lock(lock_);
    return signal_.wait_for(lock, std::chrono::minutes(1), [&] { return requests_read_ >= count; });
}

void LoopbackServer::serve() {
    for (const Script& script : scripts_) {
        net::Socket client = net::accept_connection(listener_, accept_timeout_ms_);
        // A client that does not come within the accept time-out ends the server, and the
        // remaining scripts are not played.
        if (client == net::invalid_socket) return;
        requests_.push_back(read_request(client));
        {
            std::lock_guard<std::mutex> lock(lock_);
            ++requests_read_;
        }
        signal_.notify_all();
        for (const Piece& piece : script) {
            if (piece.after_release) {
                std::unique_lock<std::mutex> lock(lock_);
                // The wait gives up after a minute, and the piece is then sent anyway.
                signal_.wait_for(lock, std::chrono::minutes(1), [this] { return released_; });
            }
            if (!piece.bytes.empty() && !net::send_all(client, piece.bytes.data(), piece.bytes.size())) break;
            if (piece.pause_after_ms > 0) platform::sleep_ms(static_cast<std::uint32_t>(piece.pause_after_ms));
        }
        net::close_socket(client);
    }
}

}  // namespace varnok_test
