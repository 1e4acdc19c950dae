// Bad input and failing devices: a one-line message naming the problem, and
// an exit status a script can act on (2 nothing was sent, 1 it failed).
#include "e2e.h"

namespace tooltest {
namespace {

TEST_F(Zelmic, BadCommandLinesSendNothing)
{
    const struct {
        std::vector<std::string> args;
        const char *message;
    } cases[] = {
        {{"frob"}, "unknown subcommand 'frob'"},
        {{}, "a subcommand is needed"},
        {{"no2", "set", "01", "02", "0x3"}, "odd number of hex digits in '0x3'"},
        {{"write", "0x3000", "zz"}, "bad hex character 'z' in 'zz'"},
        {{"read", "0x12345"}, "out of range"},
        {{"--block-mode", "identify"}, "--block-mode requires --serial"},
    };
    for (const auto &c : cases) {
        Outcome outcome = zelmic(c.args);
        expect_failure(outcome, 2, c.message);
        EXPECT_EQ(outcome.out, "");
        // Checked before the simulator would start: the message is all.
        EXPECT_EQ(lines_of(outcome.err).size(), 1u) << outcome.err;
    }
}

TEST_F(Zelmic, DeviceThatDoesNotExist)
{
    const std::string missing = tmp().path() + "/no-such-tty";
    expect_failure(zelmic({"--usb", missing, "identify"}), 1,
                   "can't open USB device " + missing + ": -101 (device can't be opened or configured)");
    expect_failure(zelmic({"--serial", missing, "no2", "get"}), 1, "can't open serial device " + missing + ": -101");

    Outcome json = zelmic({"--usb", missing, "identify", "--json"});
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(json_of(json)["error"]["code"], -101);
}

TEST_F(Zelmic, InstrumentRefusalIsAFailureWithItsStatusWord)
{
    // The box serial is read only: the instrument answers a non-zero status.
    Outcome outcome = zelmic({"write", "QUENVO_SERIAL", "01 02 03 04", "--json"});
    expect_failure(outcome, 1, "SimpleWrite of 0x2100 failed: 260 (0x104, status word from the instrument)");
    nlohmann::json document = json_of(outcome);
    EXPECT_EQ(document["error"]["code"], 260);
    EXPECT_EQ(document["error"]["code_name"], "status word from the instrument");
    // What the run learned before the failure is still reported.
    EXPECT_EQ(document["ident"], 0x1234);
}

TEST_F(Zelmic, TimeOutOnUsb)
{
    SimProcess sim({"--no-reply"});
    Outcome outcome = zelmic({"--usb", sim.path(), "--timeout", "200", "no2", "get", "--trace"});
    expect_failure(outcome, 1, "reading the ident (ZELMICSPI_GetIdent) failed: -2 (reply did not arrive)");
    // The trace of a failed run is shown too: it tells where it stopped.
    EXPECT_TRUE(has_line(outcome.out, "  +++ set USB timeout to 200 msec.")) << outcome.out;
    EXPECT_TRUE(has_line(outcome.out, "  +++ read frame header identifier 0x22 failed (timeout)")) << outcome.out;
}

// A reply that comes after the time-out must not be taken by the next run:
// the identification it prints is the instrument's, not a late answer's.
TEST_F(Zelmic, LateReplyIsNotInheritedByTheNextRun)
{
    SimProcess sim({"--delay", "600"});
    expect_failure(zelmic({"--usb", sim.path(), "--timeout", "300", "identify"}), 1, "-2 (reply did not arrive)");

    Outcome next = zelmic({"--usb", sim.path(), "--timeout", "3000", "--json", "identify"});
    expect_success(next);
    const nlohmann::json document = json_of(next);
    EXPECT_EQ(document["ident"], 0x1234) << next.out;
    EXPECT_EQ(document["serial_number"], 1000) << next.out;
}

TEST_F(Zelmic, TimeOutOnSerial)
{
    SimProcess sim({"--serial", "--no-reply"});
    expect_failure(zelmic({"--serial", sim.path(), "identify"}), 1, "-104 (no reply in time)");
}

TEST_F(Zelmic, DeviceThatHangsUp)
{
    SimProcess sim({"--hang-up"});
    Outcome outcome = zelmic({"--usb", sim.path(), "--timeout", "500", "identify"});
    expect_failure(outcome, 1, "reading the ident (ZELMICSPI_GetIdent) failed: -2 (reply did not arrive)");
}

} // namespace
} // namespace tooltest
