// Polling: --interval and --count repeat a reading on one connection, one
// line or JSON object each, and a summary on stderr when it ends, by its
// count or by Ctrl-C.
#include <signal.h>

#include "e2e.h"

namespace tooltest {
namespace {

TEST_F(Zelmic, PollingTakesCountReadingsWithTheirTimes)
{
    Outcome outcome = zelmic({"no2", "get", "--interval", "20", "--count", "3", "--json", "--trace"});
    expect_success(outcome);
    const std::vector<nlohmann::json> readings = objects_of(lines_of(outcome.out));
    ASSERT_EQ(readings.size(), 3u) << outcome.out;
    std::string previous;
    for (const nlohmann::json &reading : readings) {
        ASSERT_TRUE(reading.is_object()) << outcome.out;
        EXPECT_EQ(reading["no2_addition"], "10 21 32 43 54 65 76");
        const std::string time = reading["time"];
        EXPECT_EQ(time.size(), 24u) << time; // 2026-12-30T10:19:20.322Z
        EXPECT_GT(time, previous);
        previous = time;
        // Identified once, before the first reading.
        EXPECT_FALSE(reading.contains("ident"));
    }
    EXPECT_NE(outcome.err.find("zelmic: 3 readings in "), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find(": 3 succeeded, 0 failed\n"), std::string::npos) << outcome.err;
}

TEST_F(Zelmic, PollingForPeopleIsOneLineEach)
{
    Outcome outcome = zelmic({"identify", "--count", "2", "--interval", "1"});
    expect_success(outcome);
    const std::vector<std::string> lines = lines_of(outcome.out);
    ASSERT_EQ(lines.size(), 2u) << outcome.out;
    for (const std::string &line : lines)
        EXPECT_NE(line.find("Z  ident 0x1234 (4660)  serial number 1000"), std::string::npos) << line;
}

TEST_F(Zelmic, InterruptEndsPollingWithTheSummary)
{
    // No count: until interrupted, after the second reading.
    Outcome outcome = run_program_until(ZELMIC_PROGRAM, {"read", "0x2506", "--interval", "50", "--json"}, tmp().path(),
                                        2, SIGINT);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_GE(lines_of(outcome.out).size(), 2u);
    for (const nlohmann::json &reading : objects_of(lines_of(outcome.out)))
        EXPECT_EQ(reading["data"], "10 21 32 43 54 65 76") << outcome.out;
    EXPECT_NE(outcome.err.find("failed (interrupted)\n"), std::string::npos) << outcome.err;
}

TEST_F(Zelmic, PollingGoesOnThroughFailedReadings)
{
    // identify reads the identity itself, so each reading is its own.
    SimProcess sim({"--no-reply"});
    Outcome outcome = zelmic({"--usb", sim.path(), "--timeout", "50", "identify", "--interval", "1", "--count", "2",
                              "--json"});
    EXPECT_EQ(outcome.status, 3) << outcome.out << outcome.err;
    const std::vector<nlohmann::json> readings = objects_of(lines_of(outcome.out));
    ASSERT_EQ(readings.size(), 2u) << outcome.out;
    for (const nlohmann::json &reading : readings)
        EXPECT_EQ(reading["error"]["code"], -2) << outcome.out;
    EXPECT_NE(outcome.err.find(": 0 succeeded, 2 failed\n"), std::string::npos) << outcome.err;
}

TEST_F(Zelmic, PollingOptionsAreChecked)
{
    expect_failure(zelmic({"no2", "get", "--interval", "soon"}), 2, "'soon' is not a number");
    expect_failure(zelmic({"no2", "get", "--count", "0"}), 2, "0 is out of range");
    // Only the readings repeat.
    expect_failure(zelmic({"no2", "set", "01 02 03 04 05 06 07", "--count", "2"}), 2, "--count");
}

} // namespace
} // namespace tooltest
