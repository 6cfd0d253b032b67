// Socket service: IPv4 TCP connections on non-blocking POSIX sockets, waited
// on with poll() in short slices, plus a loopback listener for tests. Host
// names are resolved with getaddrinfo (IPv4 only; the resolver itself blocks
// and cannot be interrupted). No TLS, no IPv6, no proxies. Writes never raise
// SIGPIPE: a closed peer shows as a failed send.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::net {

using Socket = int;
constexpr Socket invalid_socket = -1;

// A new TCP socket, non-blocking and not inherited by child processes;
// invalid_socket when the system refuses.
Socket open_tcp_socket();
void close_socket(Socket socket);

// An IPv4 address (host byte order) for a dotted address or a host name.
// False when the name does not resolve or gives 255.255.255.255.
bool resolve_ipv4(const std::string& host, std::uint32_t* address);

enum class ConnectState { connected, in_progress, failed };
// Starts connecting to address:port (host byte order).
ConnectState start_connect(Socket socket, std::uint32_t address, std::uint16_t port);
// After the socket became writable: whether the connection was made.
bool connect_succeeded(Socket socket);

enum class WaitResult { ready, timed_out, failed };
// Waits up to timeout_ms for the socket to become readable and/or writable.
// `failed` when the wait itself fails or the socket reports an error;
// a hang-up with data still to read counts as readable.
WaitResult wait_socket(Socket socket, bool readable, bool writable, int timeout_ms);

// Bytes sent or received (0 from receive: the peer closed), -1 on an error;
// -2 when the call would block.
std::int64_t send_bytes(Socket socket, const void* data, std::size_t count);
std::int64_t receive_bytes(Socket socket, void* buffer, std::size_t count);

// A listening socket on 127.0.0.1 with a port chosen by the system (written
// to *port); invalid_socket on failure. The socket is non-blocking.
Socket listen_loopback(std::uint16_t* port);
// Accepts one connection within timeout_ms; the new socket is blocking
// (simple test servers write to it directly). invalid_socket on time-out.
Socket accept_connection(Socket listener, int timeout_ms);
// Sends all bytes on a blocking socket; false when the peer went away.
bool send_all(Socket socket, const void* data, std::size_t count);

}  // namespace platform::net
