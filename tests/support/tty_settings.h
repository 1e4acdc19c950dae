// A line left in the state a previous program may leave a real serial
// port in (cooked, echoing, with hardware and software flow control and
// waiting for the modem's carrier), and the check that whoever opened it
// afterwards set it up as the transports do. A pty keeps these flags, so the
// check holds on a real port as well.
#pragma once

#include <gtest/gtest.h>
#include <termios.h>

namespace testsupport {

inline void leave_line_cooked(int fd)
{
    termios settings{};
    ASSERT_EQ(::tcgetattr(fd, &settings), 0);
    settings.c_lflag |= ICANON | ECHO | ISIG;
    settings.c_iflag |= IXON | IXOFF | ICRNL;
    settings.c_oflag |= OPOST;
    settings.c_cflag |= CRTSCTS;
    settings.c_cflag &= ~static_cast<tcflag_t>(CLOCAL);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 5;
    ASSERT_EQ(::tcsetattr(fd, TCSANOW, &settings), 0);
}

inline void expect_transport_line(int fd, speed_t speed)
{
    termios settings{};
    ASSERT_EQ(::tcgetattr(fd, &settings), 0);
    EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG), 0u) << "line still cooked";
    EXPECT_EQ(settings.c_iflag & (IXON | IXOFF | IXANY | ICRNL), 0u) << "software flow control or translation left on";
    EXPECT_EQ(settings.c_oflag & OPOST, 0u) << "output still processed";
    EXPECT_EQ(settings.c_cflag & CRTSCTS, 0u) << "hardware flow control left on";
    EXPECT_NE(settings.c_cflag & CLOCAL, 0u) << "modem lines not ignored";
    EXPECT_EQ(settings.c_cflag & (CSIZE | PARENB | CSTOPB), static_cast<tcflag_t>(CS8));
    EXPECT_EQ(settings.c_cc[VMIN], 1);
    EXPECT_EQ(settings.c_cc[VTIME], 0);
    EXPECT_EQ(::cfgetospeed(&settings), speed);
}

} // namespace testsupport
