/*
 * Plays the network printer for the tests and supplies helpers to count open descriptors and build
 * test data. A `Listener` is bound and listening once constructed, and `serve()` then starts a
 * thread that takes connections one after another and stores the bytes of each. The test's thread
 * collects them with `wait_for()`; the mutex guards the stored list and the condition variable
 * announces each addition. Descriptor counts are meant to be compared before and after an
 * operation, with the list of targets as the failure message.
 */
#pragma once
// A loopback TCP listener on a free port that records what each connection delivers.

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kelo::test {

inline std::string descriptor_list() {
  std::string out;
  DIR* dir = opendir("/proc/self/fd");
  while (dirent* e = readdir(dir)) {
    // `readlink` writes no terminating NUL, so the zeroed buffer and the size less one supply it.
    char target[256] = {};
    const std::string path = std::string("/proc/self/fd/") + e->d_name;
    if (::readlink(path.c_str(), target, sizeof target - 1) > 0) {
      out += std::string(e->d_name) + "->" + target + " ";
    }
  }
  closedir(dir);
  return out;
}

inline int open_descriptors() {
  // The count includes "." and ".." and the descriptor of the directory stream itself. These are
  // the same in every call, so only the difference between two calls means anything.
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  while (readdir(dir) != nullptr) ++count;
  closedir(dir);
  return count;
}

class Listener {
 public:
  // `port` 0 takes a free one.
  explicit Listener(std::uint16_t port = 0, int backlog = 16) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    ok_ =
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, backlog) == 0;
    // With port 0 the kernel picks the port during `bind`, so the real number has to be read back
    // from the socket.
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  // The order matters: the flag ends the loop, the join waits for it, and only then is the socket
  // closed that the thread polls. A connection still being read delays the join until its peer
  // closes.
  ~Listener() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
  }

  bool ok() const { return ok_; }
  std::uint16_t port() const { return port_; }
  int fd() const { return fd_; }

  // Accepts connections on a thread and records each one's bytes until the peer closes.
  void serve() {
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        // The 50 ms limit lets the loop look at `stop_` again even when nobody connects.
        if (::poll(&p, 1, 50) <= 0) continue;
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        std::string got;
        char buf[65536];
        for (;;) {
          const ssize_t n = ::recv(c, buf, sizeof buf, 0);
          if (n <= 0) break;
          got.append(buf, static_cast<std::size_t>(n));
        }
        ::close(c);
        // Locked only after the connection has been read to its end, so a slow sender never blocks
        // `wait_for()`.
        std::lock_guard lock(mutex_);
        connections_.push_back(std::move(got));
        changed_.notify_all();
      }
    });
  }

  // The connections finished so far, after waiting (bounded) for at least `n` of them.
  std::vector<std::string> wait_for(std::size_t n,
                                    std::chrono::seconds bound = std::chrono::seconds(60)) {
    std::unique_lock lock(mutex_);
    // When the bound passes first, the list is returned with fewer than `n` entries, so callers
    // check its size.
    changed_.wait_for(lock, bound, [&] { return connections_.size() >= n; });
    return connections_;
  }

 private:
  int fd_ = -1;
  bool ok_ = false;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> connections_;
};

// Gives 512 bytes, 0 to 255 twice over, so that 255 is also followed by 0.
inline std::vector<std::uint8_t> every_byte_value() {
  std::vector<std::uint8_t> data;
  for (int round = 0; round < 2; ++round) {
    for (int v = 0; v < 256; ++v) data.push_back(static_cast<std::uint8_t>(v));
  }
  return data;
}

// Built from the iterator range, which keeps zero bytes that a C string would end at.
inline std::string as_text(const std::vector<std::uint8_t>& data) {
  return std::string(data.begin(), data.end());
}

}  // namespace kelo::test
