// zelmic trace: the library's trace file read back as exchanges.
#include "e2e.h"

#include <fstream>

#include "zelmicspi.h"

namespace tooltest {
namespace {

TEST_F(Zelmic, TraceReadsTheLibrarysFileOneRowPerExchange)
{
    expect_success(zelmic({"--log", "demo"}));

    // No file named: the library's, in the temporary directory.
    const Outcome rows = zelmic({"trace"});
    expect_success(rows);
    const std::vector<std::string> lines = lines_of(rows.out);
    ASSERT_EQ(lines.size(), 9u) << rows.out; // ident, serial number and seven typed calls
    for (const std::string &line : lines)
        EXPECT_EQ(line.rfind("#", 0), 0u) << line;
    EXPECT_NE(lines[2].find("GET QUENVO_SERIAL | > 4F 34 12 E8 03 00 00 00 21 (read 0x2100 QUENVO_SERIAL, ident "
                            "0x1234, serial number 1000) | < 4D 3C 2B 1A (announced 4) | result 0 (success)"),
              std::string::npos)
        << lines[2];

    const Outcome json = zelmic({"trace", "--json", tmp().path() + "/" ZELMICSPI_TRACE_FILE_NAME});
    expect_success(json);
    std::vector<std::string> calls;
    for (const std::string &line : lines_of(json.out)) {
        const nlohmann::json object = nlohmann::json::parse(line);
        EXPECT_EQ(object["kind"], "exchange");
        EXPECT_EQ(object["result"], 0);
        calls.push_back(object["call"].is_null() ? "" : object["call"].get<std::string>());
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"", "", "III GET QUENVO_SERIAL", "III GET QUENVO_NO2_ADDITION",
                                               "III GET QUENVO_O2REF", "III SET QUENVO_NO2_ADDITION",
                                               "III GET QUENVO_NO2_ADDITION", "III SET QUENVO_NO2_ADDITION",
                                               "III GET QUENVO_LIST_BOX"}));

    const Outcome summary = zelmic({"trace", "--summary", "--json"});
    expect_success(summary);
    const nlohmann::json counts = json_of(summary);
    EXPECT_EQ(counts["exchanges"], 9);
    EXPECT_EQ(counts["commands"]["write 0x2506 QUENVO_NO2_ADDITION"], 2);
    EXPECT_EQ(counts["duration_ms"]["timed"], 9);
}

TEST_F(Zelmic, TraceShowsOtherLinesAsTheyStand)
{
    const std::string path = tmp().path() + "/odd.txt";
    std::ofstream(path, std::ios::binary) << "hello\r\n>>> 42 \nTTT 1 Ticks \r\n\x01\x02 cut";
    const Outcome outcome = zelmic({"trace", path});
    expect_success(outcome);
    EXPECT_EQ(lines_of(outcome.out),
              (std::vector<std::string>{"  1: hello",
                                        // the duration line does not follow a request: it ends the exchange
                                        "#2 usb | > 42 (ident request) | incomplete: the trace has no more of it",
                                        "  3: TTT 1 Ticks ", "  4: \\x01\\x02 cut [the input ends inside this line]"}));
}

TEST_F(Zelmic, TraceFailuresAndMisuse)
{
    expect_failure(zelmic({"trace", tmp().path() + "/none.txt"}), 1,
                   "can't open the trace file " + tmp().path() + "/none.txt: No such file or directory");
    // A read error is not the end of the trace.
    expect_failure(zelmic({"trace", tmp().path()}), 1, "can't read the trace file " + tmp().path() + ": Is a directory");
    expect_failure(zelmic({"trace", "--follow", tmp().path()}), 1, "can't read the trace file " + tmp().path());
    expect_failure(zelmic({"trace", "--follow", "--summary"}), 2, "--summary");
}

} // namespace
} // namespace tooltest
