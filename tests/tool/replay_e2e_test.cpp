// A session of the tool recorded through zelmic-sim --proxy (another
// zelmic-sim on its own pty playing the real instrument) replays with the
// same output; so does a trace file the library wrote.
#include "e2e.h"

#include <fstream>
#include <regex>

#include "zelmicspi.h"

namespace tooltest {
namespace {

struct Line {
    const char *name;
    std::vector<std::string> instrument; // zelmic-sim's flags
    std::vector<std::string> tool;       // zelmic's, before the device path
    std::vector<std::string> after;      // zelmic's, after it
};

void PrintTo(const Line &line, std::ostream *os) { *os << line.name; }

const std::vector<std::vector<std::string>> kSession = {
    {"identify"},
    {"box-serial"},
    {"no2", "get"},
    {"o2ref", "set", "01", "02", "03", "04", "05", "06", "07"},
    {"o2ref", "get", "--json"},
    {"boxes"},
    {"call", "0x1234", "01", "02"},
    {"raw", "42", "--size", "4"},
};

class Replay : public Zelmic, public testing::WithParamInterface<Line> {
protected:
    std::vector<Outcome> session(const std::string &device) const
    {
        const Line &line = GetParam();
        std::vector<Outcome> outcomes;
        for (const std::vector<std::string> &words : kSession) {
            std::vector<std::string> args = line.tool;
            args.push_back(device);
            args.insert(args.end(), line.after.begin(), line.after.end());
            args.insert(args.end(), words.begin(), words.end());
            outcomes.push_back(zelmic(args));
        }
        return outcomes;
    }
};

TEST_P(Replay, ARecordedSessionReplaysWithTheSameOutput)
{
    const Line &line = GetParam();
    const std::string recording = tmp().path() + "/session.txt";
    std::vector<Outcome> recorded;
    {
        SimProcess instrument(line.instrument);
        std::vector<std::string> proxy_flags = {"--proxy", instrument.path(), "--record", recording};
        if (line.instrument.front() == "--serial")
            proxy_flags.push_back("--serial");
        SimProcess proxy(proxy_flags);
        recorded = session(proxy.path());
        ASSERT_EQ(proxy.stop(), 0);
    }
    for (const Outcome &outcome : recorded)
        expect_success(outcome);

    SimProcess replay({"--replay", recording});
    const std::vector<Outcome> replayed = session(replay.path());
    ASSERT_EQ(replayed.size(), recorded.size());
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        EXPECT_EQ(replayed[i].status, recorded[i].status) << kSession[i].front();
        EXPECT_EQ(replayed[i].out, recorded[i].out) << kSession[i].front();
        EXPECT_EQ(replayed[i].err, recorded[i].err) << kSession[i].front();
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryLink, Replay,
    testing::Values(Line{"usb", {"--ident", "0x4321"}, {"--usb"}, {}},
                    Line{"serial", {"--serial"}, {"--serial"}, {}},
                    Line{"serial_block_mode", {"--serial", "--block-mode"}, {"--serial"}, {"--block-mode"}}),
    [](const testing::TestParamInfo<Line> &param) { return std::string(param.param.name); });

TEST_F(Zelmic, ATraceFileTheLibraryWroteReplays)
{
    // The demo's trace shows each exchange's duration, which is the one
    // thing a replay can't give again.
    const auto steady = [](const std::string &text) {
        return std::regex_replace(text, std::regex("TTT [0-9]+ Ticks"), "TTT n Ticks");
    };
    Outcome live;
    {
        SimProcess instrument({"--serial-number", "77"});
        live = zelmic({"--usb", instrument.path(), "--log", "demo"});
        expect_success(live);
    }
    const std::string trace = tmp().path() + "/" ZELMICSPI_TRACE_FILE_NAME;
    const std::string kept = tmp().path() + "/customer.txt";
    std::ifstream in(trace, std::ios::binary);
    std::ofstream(kept, std::ios::binary) << in.rdbuf();

    SimProcess replay({"--replay", kept});
    const Outcome replayed = zelmic({"--usb", replay.path(), "--log", "demo"});
    expect_success(replayed);
    EXPECT_EQ(steady(replayed.out), steady(live.out));
    EXPECT_NE(replayed.out.find("serial number          77"), std::string::npos) << replayed.out;
}

} // namespace
} // namespace tooltest
