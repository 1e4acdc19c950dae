/*
 * Turns a numeric baud rate into its termios constant, which set_raw_line then applies by editing
 * the tty's current settings, writing them and reading them back.
 */
#include "serial_line.h"

#include <cerrno>

#include "baud_rates.h"

namespace quenvo::posix {

bool termios_speed(std::uint32_t baud, speed_t &speed)
{
    struct Rate {
        std::uint32_t baud;
        speed_t speed;
    };
// Pastes the rate onto B, so 9600 becomes {9600, B9600}; a listed rate without such a constant
// does not compile.
#define QUENVO_TERMIOS_RATE(rate) {rate, B##rate},
    static const Rate rates[] = {QUENVO_BAUD_RATES(QUENVO_TERMIOS_RATE)};
#undef QUENVO_TERMIOS_RATE
    for (const Rate &rate : rates) {
        if (rate.baud == baud) {
            speed = rate.speed;
            return true;
        }
    }
    return false;
}

bool set_raw_line(int fd, speed_t speed)
{
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0)
        return false;
    cfmakeraw(&settings);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
#ifdef CRTSCTS
    settings.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
#endif
    settings.c_cflag |= CS8 | CREAD | CLOCAL;
    // cfmakeraw clears IXON but leaves IXOFF and IXANY as it found them.
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    if (::cfsetispeed(&settings, speed) != 0 || ::cfsetospeed(&settings, speed) != 0)
        return false;
    if (::tcsetattr(fd, TCSANOW, &settings) != 0)
        return false;

    termios applied{};
    if (::tcgetattr(fd, &applied) != 0)
        return false;
    // The mismatch follows a successful call, so errno must be set by hand.
    if (::cfgetospeed(&applied) != speed || (applied.c_cflag & (CSIZE | PARENB | CSTOPB)) != CS8) {
        errno = EINVAL;
        return false;
    }
    return true;
}

} // namespace quenvo::posix
