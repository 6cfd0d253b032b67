// Socket service over POSIX sockets and poll(); see socket.h.
#include "platform/socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::net {

namespace {

bool set_blocking(Socket socket, bool blocking) {
    int flags = ::fcntl(socket, F_GETFL, 0);
    if (flags < 0) return false;
    // Only O_NONBLOCK changes; the socket's other status flags are kept.
    flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return ::fcntl(socket, F_SETFL, flags) == 0;
}

}  // namespace

Socket open_tcp_socket() {
    // The non-blocking and close-on-exec flags are set in the same call that creates the socket.
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    return s < 0 ? invalid_socket : s;
}

void close_socket(Socket socket) {
    if (socket >= 0) ::close(socket);
}

bool resolve_ipv4(const std::string& host, std::uint32_t* address) {
    if (host.empty()) return false;
    in_addr dotted{};
    if (::inet_pton(AF_INET, host.c_str(), &dotted) == 1) {
        *address = ntohl(dotted.s_addr);
        return *address != 0xFFFFFFFFu;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // getaddrinfo blocks until the resolver answers.
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
    bool ok = false;
    // Only the first IPv4 entry counts: if it is the broadcast address the loop still stops and
    // the result is false.
    for (addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_family != AF_INET || !a->ai_addr) continue;
        std::uint32_t value = ntohl(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
        if (value != 0xFFFFFFFFu) {
            *address = value;
            ok = true;
        }
        break;
    }
    ::freeaddrinfo(found);
    return ok;
}

// On this non-blocking socket connect usually reports EINPROGRESS. The caller then waits for
// writability with wait_socket and asks connect_succeeded.
ConnectState start_connect(Socket socket, std::uint32_t address, std::uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(address);
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0)
        return ConnectState::connected;
    return errno == EINPROGRESS ? ConnectState::in_progress : ConnectState::failed;
}

bool connect_succeeded(Socket socket) {
    int error = 0;
    socklen_t size = sizeof error;
    // SO_ERROR holds the outcome of the finished connect; zero means the connection was made.
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return false;
    return error == 0;
}

WaitResult wait_socket(Socket socket, bool readable, bool writable, int timeout_ms) {
    pollfd p{};
    p.fd = socket;
    p.events = static_cast<short>((readable ? POLLIN : 0) | (writable ? POLLOUT : 0));
    int n = ::poll(&p, 1, timeout_ms);
    // An interrupted poll counts as a time-out so callers simply wait again.
    if (n < 0) return errno == EINTR ? WaitResult::timed_out : WaitResult::failed;
    if (n == 0) return WaitResult::timed_out;
    // Readable data is checked before errors, so bytes still buffered are delivered and the
    // following receive reports the error.
    if ((p.revents & POLLIN) && readable) return WaitResult::ready;
    if (p.revents & (POLLERR | POLLNVAL)) return WaitResult::failed;
    // After a hang-up a reader gets ready (receive then returns 0), while a writer gets failed.
    if (p.revents & POLLHUP) return readable ? WaitResult::ready : WaitResult::failed;
    if ((p.revents & POLLOUT) && writable) return WaitResult::ready;
    return WaitResult::timed_out;
}

std::int64_t send_bytes(Socket socket, const void* data, std::size_t count) {
    ssize_t n = ::send(socket, data, count, MSG_NOSIGNAL);
    // Would-block and interrupted calls map to -2, meaning try again; anything else is -1.
    if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? -2 : -1;
    return n;
}

std::int64_t receive_bytes(Socket socket, void* buffer, std::size_t count) {
    ssize_t n = ::recv(socket, buffer, count, 0);
    if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? -2 : -1;
    return n;
}

Socket listen_loopback(std::uint16_t* port) {
    Socket s = open_tcp_socket();
    if (s == invalid_socket) return s;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    // Port 0 lets the system pick a free port, which getsockname reads back into at.
    at.sin_port = 0;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (::bind(s, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 || ::listen(s, 8) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
        ::close(s);
        return invalid_socket;
    }
    *port = ntohs(at.sin_port);
    return s;
}

Socket accept_connection(Socket listener, int timeout_ms) {
    if (wait_socket(listener, true, false, timeout_ms) != WaitResult::ready) return invalid_socket;
    int s = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (s < 0) return invalid_socket;
    // Made blocking so test servers can write with send_all without waiting.
    set_blocking(s, true);
    return s;
}

bool send_all(Socket socket, const void* data, std::size_t count) {
    const char* p = static_cast<const char*>(data);
    // A partial send advances the pointer. For example, 10000 bytes with a first send of 4096
    // leaves 5904. A result of 0 fails rather than looping forever.
    while (count > 0) {
        ssize_t n = ::send(socket, p, count, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace platform::net
