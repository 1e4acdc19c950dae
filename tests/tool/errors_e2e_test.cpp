// Bad input and failing devices: a one-line message naming the problem, and
// an exit status a script can act on (2 nothing was sent, 3 no reply in
// time, 4 a status word, 1 any other failure).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "e2e.h"
#include "unprivileged.h"
#include "zelmicspi.h"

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
        {{"--baud", "12345", "identify"}, "12345 is not a supported rate; the supported rates: 50 75 110"},
        {{"--timeout", "abc", "identify"}, "'abc' is not a number (1 to 3600000)"},
        {{"--timeout", "0", "identify"}, "0 is out of range (1 to 3600000)"},
        {{"boxes", "--capacity", "-1"}, "'-1' is not a number"},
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
                   "can't open USB device " + missing + ": -101 (device can't be opened or configured): no such device");
    expect_failure(zelmic({"--serial", missing, "no2", "get"}), 1, "can't open serial device " + missing + ": -101");

    Outcome json = zelmic({"--usb", missing, "identify", "--json"});
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(json_of(json)["error"]["code"], -101);
}

TEST_F(Zelmic, OpenFailureSaysWhichCause)
{
    const std::string file = tmp().path() + "/plain";
    std::ofstream(file) << "not a tty\n";
    const struct {
        std::string device;
        const char *cause;
    } cases[] = {
        {"/dev/null", ": not a serial device"},
        {file, ": not a serial device (a regular file)"},
        {tmp().path(), ": not a serial device (a directory)"},
    };
    for (const auto &c : cases)
        expect_failure(zelmic({"--serial", c.device, "identify"}), 1, "-101 (device can't be opened or configured)" + std::string(c.cause));
}

TEST_F(Zelmic, OpenFailureOfALineAnotherProgramHolds)
{
    SimProcess sim({});
    // Held as the transports and other serial programs hold a line.
    const int fd = ::open(sim.path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    expect_failure(zelmic({"--usb", sim.path(), "identify"}), 1, ": in use by another program");
    ::close(fd);
    expect_success(zelmic({"--usb", sim.path(), "identify"}));
}

TEST_F(Zelmic, OpenFailureForWantOfPermission)
{
    SimProcess sim({});
    ASSERT_EQ(::chmod(sim.path().c_str(), 0), 0);
    // Root opens every device: under root the tool runs as nobody.
    const testsupport::Command run = testsupport::unprivileged(ZELMIC_PROGRAM, {"--usb", sim.path(), "identify"});
    expect_failure(run_program(run.program, run.args, tmp().path()), 1,
                   ": permission denied: is the user in the dialout group?");
}

// The single run, a polled one and a batch start alike.
TEST_F(Zelmic, LogInAnUnwritableTempDirectoryWarns)
{
    const std::string batch = tmp().path() + "/identify.batch";
    std::ofstream(batch) << "identify\n";
    const std::vector<std::vector<std::string>> runs = {
        {"--log", "identify", "--json"},
        {"--log", "identify", "--json", "--count", "1", "--interval", "1"},
        {"--log", "batch", batch, "--json"},
    };
    for (const std::vector<std::string> &run : runs) {
        Outcome outcome = run_program(ZELMIC_PROGRAM, run, tmp().path() + "/missing");
        expect_success(outcome);
        EXPECT_NE(outcome.err.find("zelmic: warning: the trace file " + tmp().path() +
                                   "/missing/zelmicLog.txt could not be created; the run goes on without it\n"),
                  std::string::npos)
            << run[1] << ' ' << run.back() << ": " << outcome.err;
        // No path that names nothing, on stderr or in the results.
        EXPECT_EQ(outcome.err.find("zelmic: trace file "), std::string::npos) << outcome.err;
        EXPECT_FALSE(json_of(outcome).contains("log_file")) << outcome.out;
        EXPECT_EQ(json_of(outcome)["ident"], 0x1234) << outcome.out;
    }
}

// --trace keeps its lines in a directory of its own there: without one the
// run goes on, as with --log.
TEST_F(Zelmic, TraceInAnUnusableTempDirectoryWarns)
{
    Outcome outcome = run_program(ZELMIC_PROGRAM, {"--trace", "identify", "--json"}, tmp().path() + "/missing");
    expect_success(outcome);
    EXPECT_NE(outcome.err.find("zelmic: warning: can't make a directory for the trace in " + tmp().path() +
                               "/missing; the run goes on without its trace\n"),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(json_of(outcome)["ident"], 0x1234) << outcome.out;
    EXPECT_FALSE(json_of(outcome).contains("trace")) << outcome.out;
}

TEST_F(Zelmic, OutputThatCannotBeWrittenIsAFailure)
{
    for (const char *subcommand : {"identify", "--help"}) {
        Outcome outcome = run_program("/bin/sh", {"-c", std::string("exec \"$0\" ") + subcommand + " >/dev/full", ZELMIC_PROGRAM},
                                      tmp().path());
        EXPECT_EQ(outcome.status, 1) << subcommand << outcome.err;
        EXPECT_NE(outcome.err.find("zelmic: can't write the"), std::string::npos) << outcome.err;
    }
}

TEST_F(Zelmic, InstrumentRefusalIsAFailureWithItsStatusWord)
{
    // The box serial is read only: the instrument answers a non-zero status.
    Outcome outcome = zelmic({"write", "QUENVO_SERIAL", "01 02 03 04", "--json"});
    expect_failure(outcome, 4, "SimpleWrite of 0x2100 failed: 260 (0x104, status word from the instrument)");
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
    expect_failure(outcome, 3, "reading the ident (ZELMICSPI_GetIdent) failed: -2 (reply did not arrive)");
    // The trace of a failed run is shown too: it tells where it stopped.
    EXPECT_TRUE(has_line(outcome.out, "  +++ set USB timeout to 200 msec.")) << outcome.out;
    EXPECT_TRUE(has_line(outcome.out, "  +++ read frame header identifier 0x22 failed (timeout)")) << outcome.out;
}

// A reply that comes after the time-out must not be taken by the next run:
// the identification it prints is the instrument's, not a late answer's.
TEST_F(Zelmic, LateReplyIsNotInheritedByTheNextRun)
{
    SimProcess sim({"--delay", "600"});
    expect_failure(zelmic({"--usb", sim.path(), "--timeout", "300", "identify"}), 3, "-2 (reply did not arrive)");

    Outcome next = zelmic({"--usb", sim.path(), "--timeout", "3000", "--json", "identify"});
    expect_success(next);
    const nlohmann::json document = json_of(next);
    EXPECT_EQ(document["ident"], 0x1234) << next.out;
    EXPECT_EQ(document["serial_number"], 1000) << next.out;
}

// Nor by the next reading of a polled run, or the next line of a batch: each
// fails by its own time-out, at its own first call.
TEST_F(Zelmic, LateReplyIsNotTakenByTheNextReadingOrLine)
{
    SimProcess sim({"--delay", "300"});
    const std::string batch = tmp().path() + "/identify.batch";
    std::ofstream(batch) << "identify\nidentify\n";
    const std::vector<std::vector<std::string>> runs = {
        {"--usb", sim.path(), "--timeout", "200", "identify", "--interval", "1", "--count", "2", "--json"},
        {"--usb", sim.path(), "--timeout", "200", "batch", batch, "--keep-going", "--json"},
    };
    for (const std::vector<std::string> &run : runs) {
        Outcome outcome = zelmic(run);
        EXPECT_EQ(outcome.status, 3) << outcome.out << outcome.err;
        const std::vector<std::string> lines = lines_of(outcome.out);
        ASSERT_EQ(lines.size(), 2u) << outcome.out;
        for (const std::string &line : lines) {
            const nlohmann::json result = nlohmann::json::parse(line, nullptr, false);
            ASSERT_TRUE(result.is_object()) << line;
            EXPECT_EQ(result["error"]["code"], -2) << line;
            EXPECT_NE(result["error"]["message"].get<std::string>().find("reading the ident (ZELMICSPI_GetIdent)"),
                      std::string::npos)
                << line;
        }
    }
}

// A write's reply is a status word: one that comes too late is a time-out
// (the library says -3, a status word missing), and the next line must not
// take it for its own reply. The instrument answers the write only after
// the time-out, and every other request at once.
TEST_F(Zelmic, LateReplyToAWriteIsATimeOutNotTakenByTheNextLine)
{
    const std::string recording = tmp().path() + "/late-write.txt";
    std::ofstream(recording) << "# zelmic-sim recording\n"
                                "link usb\n"
                                "exchange at 0 after 0 request 42 reply 22 06 00 00 00 00 00 00 00 34 12\n"
                                "exchange at 1 after 0 request 40 reply 22 08 00 00 00 00 00 00 00 E8 03 00 00\n"
                                "exchange at 2 after 400 request 4F 34 12 E8 03 00 00 06 A5 01 02 03 04 05 06 07 "
                                "reply 22 04 00 00 00 00 00 00 00\n"
                                "exchange at 3 after 0 request 4F 34 12 E8 03 00 00 00 21 reply 22 04 00 00 00 4D 3C 2B 1A\n";
    SimProcess sim({"--replay", recording, "--keep-delays"});
    expect_failure(zelmic({"--usb", sim.path(), "--timeout", "200", "no2", "set", "01 02 03 04 05 06 07"}), 3,
                   "writing the NO2 addition (ZELMICSPI_SetNO2Addition) failed: -3 (reply did not arrive in time)");

    const std::string batch = tmp().path() + "/write-then-read.batch";
    std::ofstream(batch) << "no2 set 01 02 03 04 05 06 07\nbox-serial\n";
    Outcome outcome = zelmic({"--usb", sim.path(), "--timeout", "200", "batch", batch, "--keep-going", "--json"});
    EXPECT_EQ(outcome.status, 3) << outcome.out << outcome.err;
    const std::vector<nlohmann::json> lines = objects_of(lines_of(outcome.out));
    ASSERT_EQ(lines.size(), 2u) << outcome.out;
    EXPECT_EQ(lines[0]["error"]["code"], -3) << outcome.out;
    EXPECT_EQ(lines[0]["error"]["code_name"], "reply did not arrive in time") << outcome.out;
    EXPECT_EQ(lines[1]["box_serial"], "4D 3C 2B 1A") << outcome.out;
}

TEST_F(Zelmic, TimeOutOnSerial)
{
    SimProcess sim({"--serial", "--no-reply"});
    expect_failure(zelmic({"--serial", sim.path(), "identify"}), 3, "-104 (no reply in time)");
}

// To the library a hang-up is a reply that did not arrive, and then a
// request that could not be written; the tool adds what it sees. A closed
// line is the link's failure (1), not a time-out.
TEST_F(Zelmic, DeviceThatHangsUp)
{
    SimProcess sim({"--hang-up"});
    Outcome outcome = zelmic({"--usb", sim.path(), "--timeout", "500", "identify"});
    expect_failure(outcome, 1,
                   "reading the ident (ZELMICSPI_GetIdent) failed: -2 (reply did not arrive): the line was closed");

    SimProcess batch_sim({"--hang-up"});
    const std::string batch = tmp().path() + "/identify.batch";
    std::ofstream(batch) << "identify\nidentify\n";
    Outcome lines = zelmic({"--usb", batch_sim.path(), "--timeout", "500", "batch", batch, "--keep-going", "--json"});
    EXPECT_EQ(lines.status, 1) << lines.out << lines.err;
    const std::vector<nlohmann::json> results = objects_of(lines_of(lines.out));
    ASSERT_EQ(results.size(), 2u) << lines.out;
    EXPECT_EQ(results[0]["error"]["message"],
              "line 1: reading the ident (ZELMICSPI_GetIdent) failed: -2 (reply did not arrive): the line was closed");
    EXPECT_EQ(results[1]["error"]["message"], "line 2: reading the ident (ZELMICSPI_GetIdent) failed: -1 (request "
                                              "could not be written): the line was closed");
}

// Paths are bytes: a TMPDIR or a device path that is not UTF-8 goes into
// JSON with each such byte read as Latin-1 (0xE9 as U+00E9).
TEST_F(Zelmic, PathsThatAreNotUtf8StayInTheJson)
{
    const std::string latin1 = tmp().path() + "/caf\xE9";
    ASSERT_EQ(::mkdir(latin1.c_str(), 0700), 0);
    Outcome logged = run_program(ZELMIC_PROGRAM, {"--log", "--json", "identify"}, latin1);
    expect_success(logged);
    EXPECT_EQ(json_of(logged)["log_file"], tmp().path() + "/caf\u00e9/" ZELMICSPI_TRACE_FILE_NAME) << logged.out;
    EXPECT_TRUE(std::ifstream(latin1 + "/" ZELMICSPI_TRACE_FILE_NAME).is_open());

    const std::string missing = tmp().path() + "/tty\xE9";
    Outcome failed = zelmic({"--usb", missing, "--json", "identify"});
    EXPECT_EQ(failed.status, 1) << failed.err;
    EXPECT_EQ(json_of(failed)["error"]["message"].get<std::string>().rfind(
                  "can't open USB device " + tmp().path() + "/tty\u00e9: -101", 0),
              0u)
        << failed.out;
}

} // namespace
} // namespace tooltest
