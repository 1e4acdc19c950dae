// A portable instrument: found by its serial number among the ports named,
// and kept through a replug. Simulators on links stand in for the by-id
// names a replugged adapter keeps while its tty changes.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <optional>

#include "e2e.h"

namespace tooltest {
namespace {

class Portable : public Zelmic {
protected:
    std::string link(const std::string &name) const { return tmp().path() + "/" + name; }
};

TEST_F(Portable, FindOpensTheInstrumentWithTheSerialNumberAmongTheCandidates)
{
    SimProcess first({"--link", link("port-a"), "--serial-number", "1000"});
    SimProcess second({"--link", link("port-b"), "--serial-number", "2000"});
    const Outcome found = zelmic({"--find", "2000", "--match", link("port-*"), "--timeout", "200", "--json", "box-serial"});
    expect_success(found);
    EXPECT_EQ(json_of(found)["serial_number"], 2000);
    EXPECT_NE(found.err.find(link("port-a") + ": ident 0x1234, serial number 1000\n"), std::string::npos) << found.err;
    EXPECT_NE(found.err.find(link("port-b") + ": ident 0x1234, serial number 2000: the one asked for\n"),
              std::string::npos)
        << found.err;

    // A port another program holds is not written to.
    const int held = ::open(second.path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const Outcome busy = zelmic({"--find", "2000", "--match", link("port-*"), "--timeout", "200", "identify"});
    ::close(held);
    expect_failure(busy, 1, "no instrument with serial number 2000 among the 2 ports --match names");
    EXPECT_NE(busy.err.find(link("port-b") + ": skipped: in use by another program"), std::string::npos) << busy.err;

    expect_failure(zelmic({"--find", "1000", "--match", link("none-*"), "identify"}), 1, "names no port");
}

// Polls the NO2 addition over the link, with --reconnect.
std::vector<std::string> polling_over(const std::string &path)
{
    return {"--usb", path, "--timeout", "200", "--reconnect", "no2", "get", "--interval", "20", "--json"};
}

// The next reading, parsed; an empty object when none came.
nlohmann::json next_reading(BackgroundProgram &program)
{
    std::string line;
    if (!program.next_line(line))
        return nlohmann::json::object();
    return nlohmann::json::parse(line, nullptr, false);
}

TEST_F(Portable, PollingWithReconnectSurvivesTheInstrumentGoingAndComingBack)
{
    std::optional<SimProcess> sim;
    sim.emplace(std::vector<std::string>{"--link", link("analyser")});
    BackgroundProgram polling(ZELMIC_PROGRAM, polling_over(link("analyser")), tmp().path());
    ASSERT_EQ(next_reading(polling)["no2_addition"], "10 21 32 43 54 65 76");

    for (int replug = 0; replug < 3; ++replug) {
        sim.reset(); // unplugged: the link goes with it
        nlohmann::json reading;
        do
            reading = next_reading(polling);
        while (reading.contains("no2_addition") && !reading.contains("error"));
        ASSERT_TRUE(reading.contains("error")) << reading.dump();
        // Plugged back: a new pty under the same name.
        sim.emplace(std::vector<std::string>{"--link", link("analyser")});
        do
            reading = next_reading(polling);
        while (reading.contains("error"));
        EXPECT_EQ(reading["reconnected"], true) << reading.dump();
        EXPECT_EQ(reading["no2_addition"], "10 21 32 43 54 65 76") << reading.dump();
    }
    const Outcome outcome = polling.finish(SIGINT);
    EXPECT_NE(outcome.err.find(", 3 reconnects (interrupted)\n"), std::string::npos) << outcome.err;
}

TEST_F(Portable, ReconnectRefusesAnotherInstrument)
{
    std::optional<SimProcess> sim;
    sim.emplace(std::vector<std::string>{"--link", link("analyser")});
    BackgroundProgram polling(ZELMIC_PROGRAM, polling_over(link("analyser")), tmp().path());
    ASSERT_EQ(next_reading(polling)["no2_addition"], "10 21 32 43 54 65 76");
    sim.reset();
    sim.emplace(std::vector<std::string>{"--link", link("analyser"), "--serial-number", "2000"});
    nlohmann::json reading;
    do
        reading = next_reading(polling);
    while (reading.contains("no2_addition"));
    // Whatever failed first as the line went, the other instrument is
    // refused, reading after reading.
    for (int i = 0; i < 3 && reading.dump().find("refused") == std::string::npos; ++i)
        reading = next_reading(polling);
    EXPECT_NE(reading["error"]["message"].get<std::string>().find(
                  "refused the instrument on " + link("analyser") + ": serial number 2000, not 1000"),
              std::string::npos)
        << reading.dump();
    EXPECT_FALSE(next_reading(polling).contains("no2_addition"));
    const Outcome outcome = polling.finish(SIGINT);
    EXPECT_EQ(outcome.status, 1) << outcome.err;
}

TEST_F(Portable, BatchWithReconnectGoesOnAfterTheLineWentAway)
{
    // Slow replies, so that the batch is still running when the line goes.
    const std::vector<std::string> slow = {"--link", link("analyser"), "--delay", "20"};
    std::optional<SimProcess> sim;
    sim.emplace(slow);
    const std::string path = tmp().path() + "/readings.batch";
    {
        std::ofstream file(path);
        for (int i = 0; i < 500; ++i)
            file << "no2 get\n";
    }
    BackgroundProgram batch(ZELMIC_PROGRAM, {"--usb", link("analyser"), "--timeout", "200", "--reconnect", "--json",
                                             "batch", path},
                            tmp().path());
    ASSERT_EQ(next_reading(batch)["line"], 1);
    sim.reset();
    nlohmann::json line;
    do
        line = next_reading(batch);
    while (line.contains("no2_addition"));
    ASSERT_TRUE(line.contains("error")) << line.dump();
    sim.emplace(slow);
    do
        line = next_reading(batch);
    while (line.contains("error"));
    EXPECT_EQ(line["reconnected"], true) << line.dump();
    EXPECT_EQ(line["no2_addition"], "10 21 32 43 54 65 76") << line.dump();
    batch.finish(SIGKILL);
}

} // namespace
} // namespace tooltest
