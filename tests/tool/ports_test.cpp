// zelmic ports lists serial devices by name, with what sysfs tells of the
// USB device behind each, and marks the ones another program holds. A
// folder laid out as /sys and /dev are stands in for the system, built from
// the same description the Python package's tests read; pseudo-terminals
// stand in for the ttys.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "families/families.h"
#include "serial_devices.h"

namespace zelmic::tool::serial_devices {
namespace {

namespace fs = std::filesystem;

// The slave name exists only while the master is open, so a Pty has to outlive each use of its
// name or of a link to it.
struct Pty {
    int master = -1;
    std::string slave;
    Pty()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        // EXPECT rather than ASSERT: a fatal assertion returns from its function, which a
        // constructor does not allow.
        EXPECT_GE(master, 0);
        EXPECT_EQ(::grantpt(master), 0);
        EXPECT_EQ(::unlockpt(master), 0);
        // ptsname answers in a static buffer that the next call overwrites, so the name is copied
        // at once.
        slave = ::ptsname(master);
    }
    ~Pty() { ::close(master); }
};

// remove_all does not follow symbolic links: the links to pseudo-terminals and /dev/null go, their
// targets stay.
struct RootFolder {
    std::string path;
    RootFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "zelmic-ports-XXXXXX").string();
        // mkdtemp writes the unique name over the X's in place, so path may be taken only
        // afterwards.
        EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
        path = pattern;
    }
    ~RootFolder() { fs::remove_all(path); }
};

// The system of tests/fixtures/sysfs_tree.txt under root, each tty a
// pseudo-terminal of its own, kept open in ttys by name ("ttyUSB0").
void build_fixture(const std::string &root, std::map<std::string, std::unique_ptr<Pty>> &ttys)
{
    std::ifstream description(ZELMIC_SYSFS_FIXTURE);
    // A failing ASSERT returns from this helper, so it has to be void and hands the ttys back
    // through its parameter.
    ASSERT_TRUE(description) << ZELMIC_SYSFS_FIXTURE;
    std::string line;
    while (std::getline(description, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string kind, path;
        words >> kind >> path;
        const fs::path entry = fs::path(root) / path;
        // Parent folders are made as needed, and one that already exists is no error.
        fs::create_directories(kind == "dir" ? entry : entry.parent_path());
        if (kind == "file") {
            std::string text;
            // ws drops the blanks after the path and getline takes the rest, inner spaces
            // included: "file a/b Acme Instruments" writes "Acme Instruments" and a newline.
            std::getline(words >> std::ws, text);
            std::ofstream(entry) << text << '\n';
        } else if (kind == "link") {
            // The target is a single word written as it stands, so a relative one resolves from
            // the link's own folder.
            std::string target;
            words >> target;
            fs::create_symlink(target, entry);
        } else if (kind == "tty") {
            auto pty = std::make_unique<Pty>();
            fs::create_symlink(pty->slave, entry);
            // The key is the last part of the path, so dev/ttyUSB0 is found as "ttyUSB0"; the map
            // then keeps the master open.
            ttys[entry.filename().string()] = std::move(pty);
        }
    }
}

TEST(Ports, EachSerialNameWithItsUsbIdentityStableNamesAndWhetherBusy)
{
    RootFolder root;
    std::map<std::string, std::unique_ptr<Pty>> ttys;
    build_fixture(root.path, ttys);
    // Not serial names, or no serial port behind the name: left out.
    fs::create_symlink(ttys["ttyUSB0"]->slave, root.path + "/dev/tty1");
    fs::create_symlink("/dev/null", root.path + "/dev/ttyS9");

    // Held as the transports hold a line.
    const int held = ::open(ttys["ttyACM0"]->slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // A flock belongs to the open file, not to the process, so another open of the same tty meets
    // it even from this test. Closing held releases it, which the last check relies on.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const std::vector<Present> found = present(root.path);
    ::close(held);

    // The order checked below is ttyUSB0, ttyACM0, ttyS0, which is not alphabetical. The count is
    // fatal because the indexes rely on it.
    ASSERT_EQ(found.size(), 3u);
    const Present &usb = found[0];
    EXPECT_EQ(usb.path, root.path + "/dev/ttyUSB0");
    EXPECT_EQ(usb.aliases,
              (std::vector<std::string>{
                  root.path + "/dev/serial/by-id/usb-Acme_Instruments_Analyser_Cable_A1B2C3-if00-port0",
                  root.path + "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0"}));
    ASSERT_TRUE(usb.usb);
    EXPECT_EQ(usb.usb->vid, 0x0403);
    EXPECT_EQ(usb.usb->pid, 0x6001);
    EXPECT_EQ(usb.usb->serial_number, "A1B2C3");
    EXPECT_EQ(usb.usb->manufacturer, "Acme Instruments");
    EXPECT_EQ(usb.usb->product, "Analyser Cable");
    EXPECT_EQ(usb.usb->interface_number, 0);
    EXPECT_EQ(usb.usb->location, "1-1:1.0");
    EXPECT_FALSE(usb.busy);

    const Present &acm = found[1];
    EXPECT_EQ(acm.path, root.path + "/dev/ttyACM0");
    EXPECT_TRUE(acm.aliases.empty());
    ASSERT_TRUE(acm.usb);
    EXPECT_EQ(acm.usb->vid, 0x2e8a);
    EXPECT_EQ(acm.usb->pid, 0x000a);
    EXPECT_EQ(acm.usb->serial_number, "");
    EXPECT_EQ(acm.usb->interface_number, 2);
    // Linux names an interface by bus, ports, configuration and interface: 1-2.3:1.2 is bus 1,
    // port 2, then port 3 of a hub, configuration 1, interface 2, matching the number above.
    EXPECT_EQ(acm.usb->location, "1-2.3:1.2");
    EXPECT_TRUE(acm.busy);

    EXPECT_EQ(found[2].path, root.path + "/dev/ttyS0");
    EXPECT_FALSE(found[2].usb) << "a UART has no USB device above it";

    // Once let go, it is free again.
    EXPECT_FALSE(present(root.path)[1].busy);
}

TEST(Ports, JsonNamesEveryFieldAndNullsWhatIsUnknown)
{
    RootFolder root;
    std::map<std::string, std::unique_ptr<Pty>> ttys;
    build_fixture(root.path, ttys);
    Invocation invocation;
    invocation.output.json = true;
    invocation.command.action = Action::ports;
    invocation.command.system_root = root.path;
    std::ostringstream out, err;
    ASSERT_EQ(list_ports(invocation, out, err), 0);

    const auto ports = nlohmann::json::parse(out.str()).at("ports");
    ASSERT_EQ(ports.size(), 3u);
    // Parsed values are compared, so spacing and key order do not matter, but types do: vid 0x0403
    // must be the number 1027 and pid 0x6001 the number 24577.
    EXPECT_EQ(ports[0],
              nlohmann::json::parse(R"({"device": ")" + root.path + R"(/dev/ttyUSB0", "aliases": [")" + root.path +
                                    R"(/dev/serial/by-id/usb-Acme_Instruments_Analyser_Cable_A1B2C3-if00-port0", ")" +
                                    root.path + R"(/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0"],
                  "vid": 1027, "pid": 24577, "serial_number": "A1B2C3", "manufacturer": "Acme Instruments",
                  "product": "Analyser Cable", "interface": 0, "location": "1-1:1.0", "busy": false})"));
    // The serial number that present() gives as an empty string becomes null here.
    EXPECT_TRUE(ports[1]["serial_number"].is_null());
    // Unknown fields must be there as null, not left out: ports is const, and the const operator[]
    // requires the key to exist.
    for (const char *field : {"vid", "pid", "serial_number", "manufacturer", "product", "interface", "location"})
        EXPECT_TRUE(ports[2][field].is_null()) << field;

    // The table: a row a port, its stable names under it.
    invocation.output.json = false;
    // A fresh stream, as out still holds the JSON. The table writes vid and pid as four hex digits
    // each, 0403 where the JSON has 1027.
    std::ostringstream table;
    list_ports(invocation, table, err);
    EXPECT_NE(table.str().find("0403:6001  A1B2C3  Acme Instruments  Analyser Cable  1-1:1.0"), std::string::npos)
        << table.str();
    EXPECT_NE(table.str().find("\n  " + root.path + "/dev/serial/by-id/usb-Acme"), std::string::npos);
}

TEST(Ports, NoDevicesIsAnEmptyList)
{
    RootFolder root;
    // Neither a root without a dev folder nor one that does not exist is an error.
    EXPECT_TRUE(present(root.path).empty());
    EXPECT_TRUE(present(root.path + "/missing").empty());
}

TEST(Ports, PatternsNameTheMatchingPathsInOrder)
{
    RootFolder root;
    for (const char *name : {"b-2", "a-1", "c"})
        std::ofstream(root.path + "/" + name) << "";
    // The pattern wants exactly one character before the dash, so c is left out; b-2 was created
    // first, yet a-1 leads the result.
    EXPECT_EQ(paths_matching(root.path + "/?-*"), (std::vector<std::string>{root.path + "/a-1", root.path + "/b-2"}));
    EXPECT_TRUE(paths_matching(root.path + "/none*").empty());
}

} // namespace
} // namespace zelmic::tool::serial_devices
