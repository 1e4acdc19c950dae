// The proxy in-process: it opens the instrument's line as the transports
// would open it themselves.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "proxy.h"
#include "pty.h"
#include "tty_settings.h"

namespace {

using zelmic::sim::Proxy;
using zelmic::sim::ProxyOptions;

// The instrument's end of a line: the proxy opens the slave by its path.
class InstrumentLine : public testing::Test {
protected:
    void SetUp() override
    {
        line_ = zelmic::sim::open_raw_pty();
        slave_ = line_.slave;
        options_.device = line_.path;
        char record[] = "/tmp/zelmic-proxy-test-XXXXXX";
        const int fd = ::mkstemp(record);
        ASSERT_GE(fd, 0);
        ::close(fd);
        options_.record_path = record;
    }
    void TearDown() override
    {
        std::remove(options_.record_path.c_str());
        zelmic::sim::close_fd(line_.slave);
        zelmic::sim::close_fd(line_.master);
    }

    zelmic::sim::Pty line_;
    int slave_ = -1;
    ProxyOptions options_;
};

TEST_F(InstrumentLine, IsSetUpAsTheTransportsSetItWhateverStateItWasLeftIn)
{
    testsupport::leave_line_cooked(slave_);
    options_.baud = 9600;
    Proxy proxy(options_);
    proxy.start();
    testsupport::expect_transport_line(slave_, B9600);
    proxy.stop();
}

TEST_F(InstrumentLine, AnUnsupportedRateIsRefusedBeforeTheLineIsTouched)
{
    testsupport::leave_line_cooked(slave_);
    options_.baud = 12345;
    Proxy proxy(options_);
    try {
        proxy.start();
        FAIL() << "started at an unsupported rate";
    } catch (const std::runtime_error &error) {
        EXPECT_NE(std::string(error.what()).find("12345"), std::string::npos) << error.what();
    }
    termios settings{};
    ASSERT_EQ(::tcgetattr(slave_, &settings), 0);
    EXPECT_NE(settings.c_lflag & ICANON, 0u) << "the line was changed";
}

} // namespace
