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
