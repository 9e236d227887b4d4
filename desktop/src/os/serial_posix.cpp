// Serial ports on Linux through termios.

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "serial.hpp"
#include "serial_linux_speed.hpp"

namespace kelo::os {
namespace {

std::string describe(int error) {
  return std::strerror(error);
}

class PosixSerialPort final : public SerialPort {
 public:
  explicit PosixSerialPort(int fd) : fd_(fd) {}
  PosixSerialPort(const PosixSerialPort&) = delete;
  PosixSerialPort& operator=(const PosixSerialPort&) = delete;
  ~PosixSerialPort() override {
    // Whatever the scale sent after the reading is dropped, not left for the next opener.
    tcflush(fd_, TCIFLUSH);
    close(fd_);
  }

  SerialRead read(std::span<unsigned char> buffer) override {
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(read_timeout_ms);
    for (;;) {
      const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
      if (got > 0) return {SerialRead::Status::bytes, static_cast<std::size_t>(got)};
      // 0 is a hang-up: the device or the other end of a pty has gone.
      if (got == 0) return {SerialRead::Status::error, 0};
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return {SerialRead::Status::error, 0};

      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
      if (left <= 0) return {SerialRead::Status::timeout, 0};
      pollfd watch{fd_, POLLIN, 0};
      const int ready = poll(&watch, 1, static_cast<int>(left));
      if (ready == 0) return {SerialRead::Status::timeout, 0};
      if (ready < 0) {
        if (errno == EINTR) continue;
        return {SerialRead::Status::error, 0};
      }
      if ((watch.revents & POLLIN) == 0) return {SerialRead::Status::error, 0};
      // POLLIN, possibly with POLLHUP: the next read takes what is left or reports the hang-up.
    }
  }

 private:
  int fd_;
};

// Clears DTR and RTS. 0 on success or when the device has no modem lines (a pty), else errno.
int drop_modem_lines(int fd) {
  const int lines = TIOCM_DTR | TIOCM_RTS;
  if (ioctl(fd, TIOCMBIC, &lines) == 0 || errno == ENOTTY || errno == EINVAL) return 0;
  return errno;
}

// Puts the line into the scale's settings. 0 on success, else the errno value.
int configure(int fd, std::uint32_t baud) {
  if (ioctl(fd, TIOCEXCL) != 0) return errno;

  // Lines off at once, so that the open raises them as briefly as possible.
  if (const int error = drop_modem_lines(fd); error != 0) return error;

  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return errno;
  cfmakeraw(&tio);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &tio) != 0) return errno;

  if (const int error = set_line_speed(fd, baud); error != 0) return error;
  // Leaving a speed of 0 raises the lines again on some drivers.
  return drop_modem_lines(fd);
}

}  // namespace

SerialOpen open_serial(std::string_view name, std::uint32_t baud) {
  // A NUL would cut the name short and open some other device.
  if (name.find('\0') != std::string_view::npos) return describe(EINVAL);
  const std::string path(name);
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return describe(errno);
  if (const int error = configure(fd, baud); error != 0) {
    close(fd);
    return describe(error);
  }
  return std::make_unique<PosixSerialPort>(fd);
}

}  // namespace kelo::os
