/*
 * Sends one buffer over a fresh non-blocking TCP connection, using poll to bound each wait. The
 * address is built first, then the connection is started and its outcome collected, then the bytes
 * go out in as many pieces as the kernel accepts. Connecting has one overall deadline, while
 * sending gets a new one each time the socket is full, so a slow but moving transfer can outlast
 * the stall limit. The first error ends the call.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "system_error.hpp"
#include "tcp.hpp"

namespace kelo::os {
namespace {

using Clock = std::chrono::steady_clock;

class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Waits for `events` until the deadline; EINTR restarts with the time left. 0 on time-out.
int wait_for(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{fd, events, 0};
    // A negative timeout would make poll wait without end, so a passed deadline becomes 0, which
    // still checks once.
    const int rc = ::poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
    // POLLERR and POLLHUP also count as ready; the caller learns the real error from SO_ERROR or
    // the next send.
    if (rc >= 0) return rc;
    if (errno != EINTR) return -1;
  }
}

TcpFailure failure(TcpStage stage, int code) {
  return {stage, os_error_text(code)};
}

}  // namespace

std::optional<TcpFailure> tcp_send(const IpEndpoint& to, std::span<const std::uint8_t> data,
                                   TcpLimits limits) {
  sockaddr_storage storage{};
  socklen_t length = 0;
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
  Socket socket(::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (socket.fd() < 0) return failure(TcpStage::connect, errno);

  if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&storage), length) != 0) {
    // After EINTR the attempt goes on in the background, so it is awaited like EINPROGRESS instead
    // of calling connect again.
    if (errno != EINPROGRESS && errno != EINTR) return failure(TcpStage::connect, errno);
    const int ready = wait_for(socket.fd(), POLLOUT, connect_deadline);
    if (ready < 0) return failure(TcpStage::connect, errno);
    if (ready == 0) return TcpFailure{TcpStage::connect, "connection timed out"};
    // Writable only means that the attempt has ended; SO_ERROR tells whether it succeeded.
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
      return failure(TcpStage::connect, errno);
    }
    if (error != 0) return failure(TcpStage::connect, error);
  }

  std::size_t sent = 0;
  while (sent < data.size()) {
    // MSG_NOSIGNAL turns a write to a broken connection into EPIPE; otherwise SIGPIPE could end
    // the process.
    const ssize_t n = ::send(socket.fd(), data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) return TcpFailure{TcpStage::send, "failed to write whole buffer"};
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return failure(TcpStage::send, errno);
    // A printer that stops taking bytes must not hold the window for ever.
    const int ready = wait_for(socket.fd(), POLLOUT, Clock::now() + limits.stall);
    if (ready < 0) return failure(TcpStage::send, errno);
    if (ready == 0) return failure(TcpStage::send, ETIMEDOUT);
  }
  // Success means the kernel took every byte, not that the printer has received them. Empty data
  // gets here after connecting alone.
  return std::nullopt;
}

}  // namespace kelo::os
