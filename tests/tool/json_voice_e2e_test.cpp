// Every mode speaks alike: with --json one object per reading or line,
// failures included, and the same shapes (numbers as numbers, bytes as hex
// strings, a command as its code and name) whatever the mode.
#include <fstream>

#include "e2e.h"

namespace tooltest {
namespace {

TEST_F(Zelmic, AConnectionThatFailsIsOneJsonObjectInEveryMode)
{
    const std::string missing = tmp().path() + "/ttyUSB9";
    const std::string batch = tmp().path() + "/lines.batch";
    std::ofstream(batch) << "identify\n";
    const std::vector<std::vector<std::string>> runs = {
        {"--usb", missing, "--json", "identify"},
        {"--usb", missing, "--json", "no2", "get", "--count", "2", "--interval", "1"},
        {"--usb", missing, "--json", "batch", batch},
    };
    for (const auto &args : runs) {
        const Outcome outcome = zelmic(args);
        EXPECT_EQ(outcome.status, 1) << args.back() << outcome.err;
        const std::vector<std::string> lines = lines_of(outcome.out);
        ASSERT_FALSE(lines.empty()) << args.back() << ": nothing on stdout";
        nlohmann::json failure = nlohmann::json::parse(outcome.out, nullptr, false);
        ASSERT_TRUE(failure.is_object()) << outcome.out;
        EXPECT_EQ(failure["error"]["code"], -101) << outcome.out;
        EXPECT_NE(failure["error"]["message"].get<std::string>().find("no such device"), std::string::npos);
    }
}

TEST_F(Zelmic, DumpKeepsItsLinesInJson)
{
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--json", "--dump", "read", "0x2100"},
          std::vector<std::string>{"--json", "--dump", "read", "0x2100", "--count", "1", "--interval", "1"}}) {
        const Outcome outcome = zelmic(args);
        expect_success(outcome);
        const nlohmann::json reading = nlohmann::json::parse(outcome.out);
        EXPECT_EQ(reading["data"], "4D 3C 2B 1A");
        EXPECT_EQ(reading["dump"]["data"][0], "00000000  4d 3c 2b 1a                                       |M<+.|")
            << outcome.out;
        EXPECT_EQ(reading["command"], nlohmann::json::parse(R"({"code": 8448, "name": "QUENVO_SERIAL"})"));
    }
}

TEST_F(Zelmic, TraceSummaryShowsNoEmptyHeadings)
{
    const std::string empty = tmp().path() + "/empty.txt";
    std::ofstream(empty) << "";
    const Outcome outcome = zelmic({"trace", "--summary", empty});
    expect_success(outcome);
    EXPECT_EQ(outcome.out, "exchanges 0 (0 incomplete), calls without an exchange 0, other lines 0\n");
}

// USB framing against an instrument on serial framing, and the reverse: no
// reply ever begins, and the message says what to try.
TEST_F(Zelmic, AReplyThatNeverBeginsHintsAtTheOtherFraming)
{
    SimProcess serial_framed({"--serial"});
    expect_failure(zelmic({"--usb", serial_framed.path(), "--timeout", "100", "identify"}), 3,
                   "is the instrument set to serial framing? try --serial");
    SimProcess usb_framed({});
    expect_failure(zelmic({"--serial", usb_framed.path(), "identify"}), 3,
                   "is the instrument set to USB framing? try --usb");
}

} // namespace
} // namespace tooltest
