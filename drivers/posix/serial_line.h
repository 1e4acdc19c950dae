// A serial line's settings on a POSIX tty, as the transports open one. The
// simulator's proxy uses them too: it stands in for the transports in front
// of a real instrument and must drive the line the same way.
#pragma once

#include <termios.h>

#include <cstdint>

namespace quenvo::posix {

// The termios speed of baud if it is one of QUENVO_BAUD_RATES; false for
// any other rate.
bool termios_speed(std::uint32_t baud, speed_t &speed);

// Sets the tty fd raw 8N1 at speed: no flow control of either kind, the
// modem lines ignored (an instrument's cable may not wire them), and a read
// of an empty line failing with EAGAIN rather than returning 0, which leaves
// 0 to mean a hang-up. Then checks what the driver took, because tcsetattr
// succeeds when any one setting was taken. False, with errno set, when fd is
// not a tty or a setting was refused.
bool set_raw_line(int fd, speed_t speed);

} // namespace quenvo::posix
