/*
 * Sets and reads a tty's speed as a plain number through the kernel's termios2 ioctls.
 */
#include "serial_linux_speed.hpp"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace kelo::os {

int set_line_speed(int fd, std::uint32_t baud) {
  // B0 would hang the line up rather than set a speed.
  if (baud == 0) return EINVAL;
  termios2 tio{};
  if (ioctl(fd, TCGETS2, &tio) != 0) return errno;
  // Clear the speed codes of both directions first, so that BOTHER makes the kernel use c_ispeed
  // and c_ospeed.
  tio.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  tio.c_ispeed = baud;
  tio.c_ospeed = baud;
  if (ioctl(fd, TCSETS2, &tio) != 0) return errno;
  return 0;
}

int get_line_speed(int fd, std::uint32_t& baud) {
  termios2 tio{};
  if (ioctl(fd, TCGETS2, &tio) != 0) return errno;
  baud = tio.c_ospeed;
  return 0;
}

}  // namespace kelo::os
