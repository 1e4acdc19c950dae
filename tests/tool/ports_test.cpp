// zelmic ports finds serial devices by name and marks the ones another
// program holds. Pseudo-terminals stand in for them, linked under the names
// the listing looks for.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "serial_devices_posix.h"

namespace zelmic::tool::serial_devices {
namespace {

namespace fs = std::filesystem;

struct Pty {
    int master = -1;
    std::string slave;
    Pty()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        EXPECT_GE(master, 0);
        EXPECT_EQ(::grantpt(master), 0);
        EXPECT_EQ(::unlockpt(master), 0);
        slave = ::ptsname(master);
    }
    ~Pty() { ::close(master); }
};

struct DeviceDirectory {
    std::string path;
    DeviceDirectory()
    {
        std::string pattern = (fs::temp_directory_path() / "zelmic-ports-XXXXXX").string();
        EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
        path = pattern;
    }
    ~DeviceDirectory() { fs::remove_all(path); }
};

TEST(Ports, SerialNamesThatAnswerWithTheirStableNamesAndWhetherBusy)
{
    Pty usb;
    Pty acm;
    DeviceDirectory dev;
    fs::create_symlink(usb.slave, dev.path + "/ttyUSB0");
    fs::create_symlink(acm.slave, dev.path + "/ttyACM3");
    fs::create_symlink("/dev/null", dev.path + "/ttyS9"); // no serial port behind it
    fs::create_symlink(usb.slave, dev.path + "/tty1");    // not a serial name
    fs::create_directories(dev.path + "/serial/by-id");
    fs::create_symlink("../../ttyUSB0", dev.path + "/serial/by-id/usb-Example_Analyser_0001-if00");

    // Held as the transports hold a line.
    const int held = ::open(acm.slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    const std::vector<Present> found = present_in(dev.path);
    ::close(held);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].path, dev.path + "/ttyUSB0");
    EXPECT_EQ(found[0].alias, dev.path + "/serial/by-id/usb-Example_Analyser_0001-if00");
    EXPECT_FALSE(found[0].busy);
    EXPECT_EQ(found[1].path, dev.path + "/ttyACM3");
    EXPECT_EQ(found[1].alias, "");
    EXPECT_TRUE(found[1].busy);

    // Once let go, it is free again.
    EXPECT_FALSE(present_in(dev.path)[1].busy);
}

TEST(Ports, NoDevicesIsAnEmptyList)
{
    DeviceDirectory dev;
    EXPECT_TRUE(present_in(dev.path).empty());
    EXPECT_TRUE(present_in(dev.path + "/missing").empty());
}

} // namespace
} // namespace zelmic::tool::serial_devices
