// --trace shows the lines the run wrote; --log leaves the trace file.
#include "e2e.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "zelmicspi.h"

namespace tooltest {
namespace {

std::vector<std::string> strings(const nlohmann::json &array)
{
    std::vector<std::string> result;
    for (const auto &item : array)
        result.push_back(item.get<std::string>());
    return result;
}

TEST_F(Zelmic, TraceShowsTheTypedCallAndItsRequest)
{
    Outcome outcome = zelmic({"no2", "get", "--json", "--trace"});
    expect_success(outcome);
    const std::vector<std::string> trace = strings(json_of(outcome)["trace"]);
    // The identification comes first, then the typed call and its frame,
    // stamped with the identity just read.
    const std::vector<std::string> expected_order = {
        ">>> 42", "<<< 00 00 00 00 34 12", ">>> 40", "<<< 00 00 00 00 E8 03 00 00",
        "III GET QUENVO_NO2_ADDITION", ">>> 4F 34 12 E8 03 00 00 06 25", "<<< 10 21 32 43 54 65 76",
    };
    std::size_t at = 0;
    for (const std::string &line : trace) {
        if (at < expected_order.size() && line == expected_order[at])
            ++at;
    }
    EXPECT_EQ(at, expected_order.size()) << "missing or out of order: " << expected_order[std::min(at, expected_order.size() - 1)];

    Outcome people = zelmic({"no2", "get", "--trace"});
    expect_success(people);
    EXPECT_TRUE(has_line(people.out, "  III GET QUENVO_NO2_ADDITION")) << people.out;
}

TEST_F(Zelmic, TraceAloneLeavesNoFileBehind)
{
    expect_success(zelmic({"identify", "--trace"}));
    // Nor has it touched a trace file that was already there.
    const std::string path = tmp().path() + "/" ZELMICSPI_TRACE_FILE_NAME;
    std::ofstream(path) << "someone else's line\r\n";
    expect_success(zelmic({"identify", "--trace"}));
    EXPECT_EQ(tmp().entries(), std::vector<std::string>{"zelmicLog.txt"});
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), "someone else's line\r\n");
}

TEST_F(Zelmic, LogKeepsTheTraceFileAndSaysWhere)
{
    const std::string path = tmp().path() + "/" ZELMICSPI_TRACE_FILE_NAME;
    Outcome outcome = zelmic({"box-serial", "--log"});
    expect_success(outcome);
    EXPECT_NE(outcome.err.find("zelmic: trace file " + path), std::string::npos) << outcome.err;
    // Without --trace the lines stay in the file.
    EXPECT_EQ(outcome.out.find("III"), std::string::npos) << outcome.out;

    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("III GET QUENVO_SERIAL \r\n"), std::string::npos) << text.str();

    // With both, the lines printed are those of the kept file.
    Outcome both = zelmic({"box-serial", "--log", "--trace", "--json"});
    expect_success(both);
    nlohmann::json document = json_of(both);
    EXPECT_EQ(document["log_file"], path);
    const std::vector<std::string> trace = strings(document["trace"]);
    EXPECT_NE(std::find(trace.begin(), trace.end(), "III GET QUENVO_SERIAL"), trace.end());
}

// The file is the library's to make: private to its owner, and none at all
// where the library keeps none. The tool names no other.
TEST_F(Zelmic, LogNamesOnlyAFileTheLibraryMakes)
{
    const std::string path = tmp().path() + "/" ZELMICSPI_TRACE_FILE_NAME;
    expect_success(zelmic({"box-serial", "--log"}));
    struct stat status {};
    ASSERT_EQ(::lstat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);

    // A directory whose path leaves no room for the file's name, and a link
    // planted where a cut path would put the file.
    const std::string long_directory = tmp().path() + "/" + std::string(250, 'd');
    ASSERT_EQ(::mkdir(long_directory.c_str(), 0700), 0);
    const std::string target = tmp().path() + "/target";
    ASSERT_EQ(::symlink(target.c_str(), (long_directory + "/" ZELMICSPI_TRACE_FILE_NAME).c_str()), 0);
    for (const char *trace : {"--log", "--trace"}) {
        Outcome outcome = run_program(ZELMIC_PROGRAM, {trace, "box-serial", "--json"}, long_directory);
        expect_success(outcome);
        EXPECT_NE(outcome.err.find("zelmic: warning: no trace file: its path in the temporary directory would be too "
                                   "long (the library takes at most 255 units); the run goes on without"),
                  std::string::npos)
            << trace << ": " << outcome.err;
        EXPECT_EQ(outcome.err.find("zelmic: trace file "), std::string::npos) << outcome.err;
        EXPECT_FALSE(json_of(outcome).contains("log_file")) << outcome.out;
        EXPECT_EQ(::lstat(target.c_str(), &status), -1) << trace << ": the link was followed";
    }
}

} // namespace
} // namespace tooltest
