#pragma once
// Line speed of a Linux tty in bits per second, any value the driver accepts. Kept apart from
// <termios.h>: the kernel's termios2 header cannot share a translation unit with it.

#include <cstdint>

namespace kelo::os {

// Sets input and output speed to baud. 0 on success, else the errno value.
int set_line_speed(int fd, std::uint32_t baud);

// Reads the output speed into baud. 0 on success, else the errno value.
int get_line_speed(int fd, std::uint32_t& baud);

}  // namespace kelo::os
