// The tool through a serial device server: the simulator's pty behind
// Debian's ser2net, raw and with the Telnet COM port option; and the causes
// of a network open that fails.
#include <string>

#include "e2e.h"
#include "ser2net.h"
#include "tcp_peer.h"

namespace tooltest {
namespace {

using testsupport::Ser2net;

class ZelmicNetwork : public Zelmic {};

TEST_F(ZelmicNetwork, ThroughSer2netInBothModes)
{
    if (!Ser2net::installed())
        GTEST_SKIP() << "ser2net is not installed (apt-get install ser2net)";
    struct Case {
        const char *scheme;
        bool rfc2217;
        std::vector<std::string> sim_flags;
        std::vector<std::string> link;
    };
    const Case cases[] = {
        {"socket", false, {}, {"--usb"}},
        {"rfc2217", true, {}, {"--usb"}},
        {"rfc2217", true, {"--serial"}, {"--serial"}},
        {"socket", false, {"--serial", "--block-mode"}, {"--serial"}},
    };
    for (const Case &c : cases) {
        SimProcess sim(c.sim_flags);
        Ser2net server(sim.path(), c.rfc2217);
        const std::string device = std::string(c.scheme) + "://127.0.0.1:" + std::to_string(server.port());
        std::vector<std::string> args = c.link;
        args.push_back(device);
        if (c.sim_flags.size() > 1)
            args.push_back("--block-mode");
        for (const char *word : {"--json", "demo"})
            args.push_back(word);
        const Outcome outcome = zelmic(args);
        expect_success(outcome);
        const nlohmann::json result = json_of(outcome);
        EXPECT_EQ(result.value("ident", 0), 0x1234) << device << outcome.out;
    }
}

#ifdef ZELMIC_EXAMPLE_IDENTIFY
// A C application, the identify example, given the device server's name
// where it would take a tty's.
TEST_F(ZelmicNetwork, CProgramThroughSer2net)
{
    if (!Ser2net::installed())
        GTEST_SKIP() << "ser2net is not installed (apt-get install ser2net)";
    for (const bool rfc2217 : {false, true}) {
        SimProcess sim({});
        Ser2net server(sim.path(), rfc2217);
        const std::string device =
            std::string(rfc2217 ? "rfc2217" : "socket") + "://127.0.0.1:" + std::to_string(server.port());
        const Outcome outcome = run_program(ZELMIC_EXAMPLE_IDENTIFY, {device}, tmp().path());
        EXPECT_EQ(outcome.status, 0) << device << outcome.out << outcome.err;
        EXPECT_NE(outcome.out.find("1234"), std::string::npos) << outcome.out;
    }
}
#endif

// zelmic-sim --listen as the device server, raw and RFC 2217, both framings;
// its first line is the name to open.
TEST_F(ZelmicNetwork, SimulatorListening)
{
    struct Case {
        std::vector<std::string> sim_flags;
        const char *link;
        const char *scheme;
    };
    const Case cases[] = {
        {{"--listen", "0"}, "--usb", "socket://127.0.0.1:"},
        {{"--listen", "127.0.0.1:0", "--rfc2217"}, "--usb", "rfc2217://127.0.0.1:"},
        {{"--serial", "--listen", "0", "--rfc2217"}, "--serial", "rfc2217://127.0.0.1:"},
        {{"--serial", "--block-mode", "--listen", "0"}, "--serial", "socket://127.0.0.1:"},
    };
    for (const Case &c : cases) {
        SimProcess sim(c.sim_flags);
        EXPECT_EQ(sim.path().rfind(c.scheme, 0), 0u) << sim.path();
        std::vector<std::string> args{c.link, sim.path()};
        if (c.sim_flags.size() > 1 && c.sim_flags[1] == "--block-mode")
            args.push_back("--block-mode");
        args.push_back("demo");
        expect_success(zelmic(args));
    }
}

// The simulator's faults reach a network client as a local one's: a line
// closed mid-reply, silence; and a second client is turned away while one
// is served.
TEST_F(ZelmicNetwork, SimulatorFaultsOverTheNetwork)
{
    {
        SimProcess sim({"--listen", "0", "--hang-up"});
        expect_failure(zelmic({"--usb", sim.path(), "identify"}), 1, "-2 (reply did not arrive): the line was closed");
    }
    {
        SimProcess sim({"--serial", "--listen", "0", "--rfc2217", "--no-reply"});
        expect_failure(zelmic({"--serial", sim.path(), "identify"}), 3, "-104");
    }
    {
        SimProcess sim({"--listen", "0", "--rfc2217"});
        const std::uint16_t port = static_cast<std::uint16_t>(std::stoi(sim.path().substr(sim.path().rfind(':') + 1)));
        const int first = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(first, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        expect_failure(zelmic({"--usb", sim.path(), "identify"}), 1, "closed the connection at once");
        ::close(first);
        expect_success(zelmic({"--usb", sim.path(), "identify"}));
    }
    const Outcome refused = run_program(ZELMIC_SIM_PROGRAM, {"--rfc2217"}, tmp().path());
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("--rfc2217 needs --listen"), std::string::npos) << refused.err;
}

TEST_F(ZelmicNetwork, FailedOpensSayWhy)
{
    const std::string nobody = "127.0.0.1:" + std::to_string(testsupport::unused_port());
    expect_failure(zelmic({"--usb", "socket://" + nobody, "identify"}), 1, "connection refused: nothing listens at " + nobody);
    expect_failure(zelmic({"--serial", "rfc2217://no-such-host.invalid:4000", "identify"}), 1,
                   "host name no-such-host.invalid not resolved");
    expect_failure(zelmic({"--usb", "socket://stand-7", "identify"}), 1, "not a network address");

    // A server that takes the connection but speaks no Telnet: the open's
    // negotiation times out, and the cause says what to try.
    testsupport::TcpPeer silent;
    expect_failure(zelmic({"--usb", "rfc2217://127.0.0.1:" + std::to_string(silent.port()), "identify"}), 1,
                   "did not agree to the COM port option");
}

} // namespace
} // namespace tooltest
