// zelmic batch: the subcommands of a file over one connection, identified
// once; every line checked before anything is sent.
#include <fstream>
#include <string>

#include "e2e.h"
#include "zelmicspi.h"

namespace tooltest {
namespace {

class Batch : public Zelmic {
protected:
    std::string file(const std::string &text) const
    {
        const std::string path = tmp().path() + "/settings.batch";
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

TEST_F(Batch, RunsEachLineOverOneConnectionIdentifiedOnce)
{
    const std::string path = file("# settings\n"
                                  "no2 set \"01 02 03 04 05 06 07\"\n"
                                  "\n"
                                  "no2 get\n"
                                  "boxes --capacity 4\n");
    Outcome outcome = zelmic({"batch", path, "--json", "--log"});
    expect_success(outcome);
    const std::vector<nlohmann::json> results = objects_of(lines_of(outcome.out));
    ASSERT_EQ(results.size(), 3u) << outcome.out;
    EXPECT_EQ(results[0]["line"], 2);
    EXPECT_EQ(results[1]["line"], 4);
    // One connection: the write is what the next line reads.
    EXPECT_EQ(results[1]["no2_addition"], "01 02 03 04 05 06 07");
    EXPECT_EQ(results[2]["box_count"], 3);

    // The ident request, one byte, goes out once.
    std::ifstream trace(tmp().path() + "/" ZELMICSPI_TRACE_FILE_NAME);
    int ident_requests = 0;
    for (std::string line; std::getline(trace, line);)
        ident_requests += line.rfind(">>> 42 ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(ident_requests, 1);
}

TEST_F(Batch, StopsAtAFailureUnlessToldToKeepGoing)
{
    // The box serial is read only: the instrument refuses the write.
    const std::string path = file("identify\nwrite QUENVO_SERIAL 01020304\nno2 get\n");
    Outcome stopped = zelmic({"batch", path, "--json"});
    EXPECT_EQ(stopped.status, 4) << stopped.err;
    std::vector<nlohmann::json> results = objects_of(lines_of(stopped.out));
    ASSERT_EQ(results.size(), 2u) << stopped.out;
    EXPECT_EQ(results[1]["error"]["code"], 260);
    EXPECT_NE(stopped.err.find("zelmic: stopped at line 2"), std::string::npos) << stopped.err;

    Outcome kept = zelmic({"batch", path, "--json", "--keep-going"});
    EXPECT_EQ(kept.status, 4) << kept.err;
    results = objects_of(lines_of(kept.out));
    ASSERT_EQ(results.size(), 3u) << kept.out;
    EXPECT_EQ(results[2]["no2_addition"], "10 21 32 43 54 65 76");
}

TEST_F(Batch, ReadsStdin)
{
    Outcome outcome = run_program("/bin/sh", {"-c", "printf 'identify\\nbox-serial\\n' | exec \"$0\" batch -", ZELMIC_PROGRAM},
                                  tmp().path());
    expect_success(outcome);
    EXPECT_TRUE(has_line(outcome.out, "line                  1: identify")) << outcome.out;
    EXPECT_TRUE(has_line(outcome.out, "box serial            4D 3C 2B 1A")) << outcome.out;
}

// For people: trailing comments skipped, every block in the same columns,
// and a failed line's failure among its lines on stdout.
TEST_F(Batch, BlocksLineUpAndSayWhatFailedOnStdout)
{
    const std::string path = file("identify   # who is there\n"
                                  "no2 set \"01 02 03 04 05 06 07\" # back to the default\n"
                                  "write QUENVO_SERIAL 01020304\n");
    Outcome outcome = zelmic({"batch", path, "--keep-going"});
    EXPECT_EQ(outcome.status, 4) << outcome.err;
    EXPECT_TRUE(has_line(outcome.out, "line                  1: identify")) << outcome.out;
    EXPECT_TRUE(has_line(outcome.out, "line                  2: no2 set \"01 02 03 04 05 06 07\"")) << outcome.out;
    EXPECT_TRUE(has_line(outcome.out, "serial number         1000")) << outcome.out;
    EXPECT_TRUE(has_line(outcome.out, "command               0x2100 (QUENVO_SERIAL)")) << outcome.out;
    EXPECT_NE(outcome.out.find("\nfailed                line 3: "), std::string::npos) << outcome.out;
}

TEST_F(Batch, ABadLineSendsNothing)
{
    using namespace std::string_literals;
    const std::string longest_word(65536 - 5, 'x'); // "read " and it: a line at the limit
    const struct {
        std::string text;
        const char *message;
    } cases[] = {
        {"identify\nno2 frob\n", "settings.batch:2: unexpected argument 'frob'"},
        {"no2 set \"01 02\n", "settings.batch:1: a quote is not closed"},
        {"identify --usb /dev/ttyUSB0\n", "settings.batch:1: connection options belong on the batch's command line"},
        {"no2 get --count 2\n", "settings.batch:1: a batch line takes one reading"},
        {"ports\n", "settings.batch:1: ports can't run in a batch"},
        {"batch other.txt\n", "settings.batch:1: batch can't run in a batch"},
        // Cut at the NUL, the line would read "no2 get" and run.
        {"identify\nno2 get\0 --count 2\n"s, "settings.batch:2: the line holds a NUL byte"},
        {"identify\n" + std::string(65537, ' ') + "\n", "settings.batch:2: the line is longer than 65536 bytes"},
        // A line at the limit is read; its word, echoed, is cut.
        {"read " + longest_word + "\n", "settings.batch:1: bad command code 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...'"},
    };
    for (const auto &c : cases) {
        Outcome outcome = zelmic({"batch", file(c.text)});
        expect_failure(outcome, 2, c.message);
        EXPECT_EQ(outcome.out, "");
        // Nothing was opened: no simulator note.
        EXPECT_EQ(lines_of(outcome.err).size(), 1u) << outcome.err;
        EXPECT_LT(outcome.err.size(), 200u);
    }
}

// A read error is not the end of the file: nothing runs, and the run fails.
TEST_F(Batch, AFileThatCanNotBeReadIsAFailure)
{
    expect_failure(zelmic({"batch", tmp().path() + "/none"}), 1,
                   "can't open the batch file " + tmp().path() + "/none: No such file or directory");
    expect_failure(zelmic({"batch", tmp().path()}), 1,
                   "can't read the batch file " + tmp().path() + ": Is a directory");
    const Outcome from_stdin =
        run_program("/bin/sh", {"-c", "exec \"$0\" batch - <\"$1\"", ZELMIC_PROGRAM, tmp().path()}, tmp().path());
    expect_failure(from_stdin, 1, "can't read the batch file stdin: Is a directory");
    // Not read whole into memory: refused at its first 64 KiB.
    expect_failure(zelmic({"batch", "/dev/zero"}), 2, "/dev/zero:1: the line is longer than 65536 bytes");
}

} // namespace
} // namespace tooltest
