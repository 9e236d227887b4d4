#pragma once
// A pseudo-terminal standing in for the scale: the test holds the master side, the code under
// test opens the slave by its name.

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

namespace kelo::test {

// Descriptors open in this process, not counting the one used to list them.
inline int open_descriptors() {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) throw std::runtime_error("no /proc/self/fd");
  int count = 0;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(dir);
  return count - 1;
}

class Pty {
 public:
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0) throw std::runtime_error("no ptsname");
    path_ = name;
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  ~Pty() { hang_up(); }

  const std::string& path() const { return path_; }
  int master() const { return master_; }

  // Settings on the master apply to the slave. Raw, so that bytes sent before the slave is
  // opened arrive unchanged.
  void make_raw() {
    termios tio{};
    tcgetattr(master_, &tio);
    cfmakeraw(&tio);
    tcsetattr(master_, TCSANOW, &tio);
  }

  void send(std::string_view bytes) const {
    while (!bytes.empty()) {
      const ssize_t put = write(master_, bytes.data(), bytes.size());
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) throw std::runtime_error("pty write failed");
      bytes.remove_prefix(static_cast<std::size_t>(put));
    }
  }

  // Whatever the slave side wrote, without waiting.
  std::string written() const {
    std::string out;
    const int flags = fcntl(master_, F_GETFL);
    fcntl(master_, F_SETFL, flags | O_NONBLOCK);
    char buffer[256];
    ssize_t got;
    while ((got = read(master_, buffer, sizeof buffer)) > 0) {
      out.append(buffer, static_cast<std::size_t>(got));
    }
    fcntl(master_, F_SETFL, flags);
    return out;
  }

  // Closing the master is the scale going away.
  void hang_up() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  std::string path_;
};

// Bytes waiting in the slave's input. watch is a descriptor of the slave that the test opened
// itself.
inline int queued(int watch) {
  int waiting = 0;
  return ioctl(watch, TIOCINQ, &waiting) == 0 ? waiting : -1;
}

// Waits until the slave's input holds count bytes or more. What the master writes reaches it
// through a kernel worker, not at once.
inline void wait_until_queued(int watch, int count) {
  for (int i = 0; i < 20000 && queued(watch) >= 0 && queued(watch) < count; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Waits until the slave's input is empty: the code under test has read what was sent.
inline void wait_until_taken(int watch) {
  for (int i = 0; i < 20000 && queued(watch) > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace kelo::test
