/*
 * Sends one buffer over a fresh non-blocking TCP connection through Winsock, using select to bound
 * each wait. Winsock is started first, since the other socket calls depend on it; then the address
 * is built, the connection awaited and the bytes sent piece by piece. Connecting has one deadline
 * for the whole attempt, while each full send buffer starts a new stall period. Errors come from
 * WSAGetLastError, not errno, and the first one that is not a retry case ends the call.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstring>

#include "system_error.hpp"
#include "tcp.hpp"

namespace kelo::os {
namespace {

using Clock = std::chrono::steady_clock;

class Socket {
 public:
  explicit Socket(SOCKET s) : s_(s) {}
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() {
    if (s_ != INVALID_SOCKET) ::closesocket(s_);
  }
  SOCKET get() const { return s_; }

 private:
  SOCKET s_;
};

int startup_error() {
  // The static initialiser runs once, even with several threads calling, and its result is kept: a
  // failed start is reported again by later calls, not retried.
  static int error = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data);
  }();
  return error;
}

// 1 when writable or failed, 0 on time-out, SOCKET_ERROR on failure. select rather than
// WSAPoll: older WSAPoll never reports a refused connection.
int wait_writable(SOCKET s, Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
  fd_set writable;
  fd_set failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(s, &writable);
  // Windows reports a failed connection attempt in the third set, not as writable. Without it a
  // refusal would look like a time-out.
  FD_SET(s, &failed);
  timeval tv{};
  // A passed deadline leaves the timeout at zero, so select checks once and returns. 2,500,000
  // microseconds left become 2 s and 500,000 us.
  if (left > 0) {
    tv.tv_sec = static_cast<long>(left / 1000000);
    tv.tv_usec = static_cast<long>(left % 1000000);
  }
  // Windows ignores the first argument, so 0 will do.
  return ::select(0, nullptr, &writable, &failed, &tv);
}

TcpFailure failure(TcpStage stage, int code) {
  return {stage, os_error_text(code)};
}

}  // namespace

std::optional<TcpFailure> tcp_send(const IpEndpoint& to, std::span<const std::uint8_t> data,
                                   TcpLimits limits) {
  // WSAStartup returns its error code directly; WSAGetLastError cannot be relied on before it has
  // succeeded.
  if (const int error = startup_error(); error != 0) return failure(TcpStage::connect, error);

  sockaddr_storage storage{};
  int length = 0;
  if (to.v6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(to.port);
    std::memcpy(&a->sin6_addr, to.address.data(), 16);
    length = sizeof(sockaddr_in6);
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&storage);
    a->sin_family = AF_INET;
    a->sin_port = htons(to.port);
    std::memcpy(&a->sin_addr, to.address.data(), 4);
    length = sizeof(sockaddr_in);
  }

  const auto connect_deadline = Clock::now() + limits.connect;
  // The flag keeps child processes from inheriting the socket, which would hold the connection
  // open after it is closed here.
  Socket socket(::WSASocketW(storage.ss_family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                             WSA_FLAG_NO_HANDLE_INHERIT));
  if (socket.get() == INVALID_SOCKET) return failure(TcpStage::connect, ::WSAGetLastError());
  u_long non_blocking = 1;
  if (::ioctlsocket(socket.get(), FIONBIO, &non_blocking) != 0) {
    return failure(TcpStage::connect, ::WSAGetLastError());
  }

  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&storage), length) != 0) {
    // Read at once, before another Winsock call can replace it.
    const int error = ::WSAGetLastError();
    if (error != WSAEWOULDBLOCK) return failure(TcpStage::connect, error);
    const int ready = wait_writable(socket.get(), connect_deadline);
    if (ready == SOCKET_ERROR) return failure(TcpStage::connect, ::WSAGetLastError());
    if (ready == 0) return TcpFailure{TcpStage::connect, "connection timed out"};
    // select also returns when the attempt failed, so SO_ERROR decides between success and the
    // actual error.
    int so_error = 0;
    int size = sizeof so_error;
    if (::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&so_error),
                     &size) != 0) {
      return failure(TcpStage::connect, ::WSAGetLastError());
    }
    if (so_error != 0) return failure(TcpStage::connect, so_error);
  }

  std::size_t sent = 0;
  while (sent < data.size()) {
    // send takes an int length, so a piece is capped at 1 GiB. 3 GiB of data needs at least three
    // calls.
    const std::size_t chunk = std::min<std::size_t>(data.size() - sent, 1 << 30);
    const int n = ::send(socket.get(), reinterpret_cast<const char*>(data.data() + sent),
                         static_cast<int>(chunk), 0);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) return TcpFailure{TcpStage::send, "failed to write whole buffer"};
    const int error = ::WSAGetLastError();
    if (error == WSAEINTR) continue;
    if (error != WSAEWOULDBLOCK) return failure(TcpStage::send, error);
    // A printer that stops taking bytes must not hold the window for ever.
    const int ready = wait_writable(socket.get(), Clock::now() + limits.stall);
    if (ready == SOCKET_ERROR) return failure(TcpStage::send, ::WSAGetLastError());
    // select sets no error on a time-out, so the code is supplied here to give the usual system
    // text.
    if (ready == 0) return failure(TcpStage::send, WSAETIMEDOUT);
  }
  return std::nullopt;
}

}  // namespace kelo::os
