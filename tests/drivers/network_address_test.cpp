// The network device names: which names are network ones, and what a
// malformed one is.
#include <gtest/gtest.h>

#include "network_address.h"

namespace {

using quenvo::network_address::Address;
using quenvo::network_address::Kind;
using quenvo::network_address::Scheme;

// Feeds tables of texts to the two address parsers and compares the results with the parts
// expected. Device names sort into local, network or malformed, while listening addresses are
// either valid or not and are also written back as text. Each case starts from a fresh Address,
// whose parts are compared only when the case expects the text to parse.
struct NameCase {
    const char *name;
    Kind kind;
    Scheme scheme;
    const char *host;
    unsigned port;
    bool numeric;
};

TEST(NetworkAddress, DeviceNames)
{
    // "socket:/x:1" counts as local, not malformed, because a single slash does not make it a
    // network name. The port's limits are tried from both sides: 1 and 65535 are taken, 0 and
    // 65536 are malformed.
    const NameCase cases[] = {
        {"/dev/ttyUSB0", Kind::local, {}, "", 0, false},
        {"COM3", Kind::local, {}, "", 0, false},
        {"socket:/x:1", Kind::local, {}, "", 0, false},
        {"socket://127.0.0.1:2000", Kind::network, Scheme::raw_tcp, "127.0.0.1", 2000, false},
        {"SOCKET://localhost:65535", Kind::network, Scheme::raw_tcp, "localhost", 65535, false},
        {"rfc2217://stand-7.lab_a.example:1", Kind::network, Scheme::rfc2217, "stand-7.lab_a.example", 1, false},
        {"rfc2217://[::1]:4001", Kind::network, Scheme::rfc2217, "::1", 4001, true},
        {"socket://[fe80::1%eth0]:80", Kind::network, Scheme::raw_tcp, "fe80::1%eth0", 80, true},
        {"socket://", Kind::malformed, {}, "", 0, false},
        {"socket://host", Kind::malformed, {}, "", 0, false},
        {"socket://host:", Kind::malformed, {}, "", 0, false},
        {"socket://:2000", Kind::malformed, {}, "", 0, false},
        {"socket://host:0", Kind::malformed, {}, "", 0, false},
        {"socket://host:65536", Kind::malformed, {}, "", 0, false},
        {"socket://host:020", Kind::malformed, {}, "", 0, false},
        {"socket://host:+20", Kind::malformed, {}, "", 0, false},
        {"socket://host:0x50", Kind::malformed, {}, "", 0, false},
        {"socket://host:2000/path", Kind::malformed, {}, "", 0, false},
        {"socket://ho st:2000", Kind::malformed, {}, "", 0, false},
        {"socket://::1:2000", Kind::malformed, {}, "", 0, false},
        {"socket://[::1]2000", Kind::malformed, {}, "", 0, false},
        {"socket://[::1:2000", Kind::malformed, {}, "", 0, false},
        {"socket://[host]:2000", Kind::malformed, {}, "", 0, false},
        {"socket://[fe80::1%]:2000", Kind::malformed, {}, "", 0, false},
    };
    for (const NameCase &c : cases) {
        Address address;
        // The parser is found through the namespace of its Address argument, so no using
        // declaration names it.
        EXPECT_EQ(parse_device_name(c.name, address), c.kind) << c.name;
        if (c.kind != Kind::network)
            continue;
        EXPECT_EQ(address.scheme, c.scheme) << c.name;
        EXPECT_EQ(address.host, c.host) << c.name;
        EXPECT_EQ(address.port, c.port) << c.name;
        EXPECT_EQ(address.numeric, c.numeric) << c.name;
    }
}

TEST(NetworkAddress, ListeningAddresses)
{
    struct Case {
        const char *text;
        bool valid;
        const char *host;
        unsigned port;
        const char *written;
    };
    // A lone number is a port on the default host, so "host" by itself is refused. Unlike in a
    // device name, port 0 is accepted here, though "00" is not.
    const Case cases[] = {
        {"4001", true, "127.0.0.1", 4001, "127.0.0.1:4001"},
        {"0.0.0.0:4001", true, "0.0.0.0", 4001, "0.0.0.0:4001"},
        {"[::1]:4001", true, "::1", 4001, "[::1]:4001"},
        {"localhost:9", true, "localhost", 9, "localhost:9"},
        {"", false, "", 0, ""},
        {"host", false, "", 0, ""},
        {"0", true, "127.0.0.1", 0, "127.0.0.1:0"},
        {"[::1]:0", true, "::1", 0, "[::1]:0"},
        {"00", false, "", 0, ""},
        {"host:99999", false, "", 0, ""},
    };
    for (const Case &c : cases) {
        Address address;
        // ASSERT ends the test at the first wrong verdict, so the parts below are not read from an
        // address the parser refused.
        ASSERT_EQ(parse_host_port(c.text, "127.0.0.1", address), c.valid) << c.text;
        if (!c.valid)
            continue;
        EXPECT_EQ(address.host, c.host) << c.text;
        EXPECT_EQ(address.port, c.port) << c.text;
        // The host is held without its brackets, so writing must put them back: "::1" with 4001
        // becomes "[::1]:4001".
        EXPECT_EQ(host_port_text(address), c.written) << c.text;
    }
}

} // namespace
