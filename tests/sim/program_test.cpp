// The zelmic-sim program, started as a script would start it.
#include "client.h"
#include "simulator.h"
#include "zelmicspi_version.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace simtest;

namespace {

class Program {
public:
    explicit Program(std::vector<std::string> args)
    {
        args.insert(args.begin(), ZELMIC_SIM_PROGRAM);
        int out[2], err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        std::vector<char *> argv;
        for (auto &arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        const int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        out_ = out[0];
        err_ = err[0];
        if (spawned != 0)
            throw std::runtime_error(std::string("posix_spawn: ") + std::strerror(spawned));
    }
    ~Program()
    {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(out_);
        ::close(err_);
    }

    // One line of stdout, without its newline.
    std::string line() { return read_until(out_, true); }
    std::string all_of_stdout() { return read_until(out_, false); }
    std::string all_of_stderr() { return read_until(err_, false); }
    std::string stderr_line() { return read_until(err_, true); }

    void signal(int number) { ::kill(pid_, number); }
    // The exit status, or -1 if the program did not exit normally.
    int wait()
    {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    static std::string read_until(int fd, bool one_line)
    {
        std::string text;
        for (;;) {
            pollfd p = {fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(patience.count())) <= 0)
                return text;
            char c;
            if (::read(fd, &c, 1) != 1)
                return text;
            if (one_line && c == '\n')
                return text;
            text += c;
        }
    }

    pid_t pid_ = -1;
    bool reaped_ = false;
    int out_ = -1;
    int err_ = -1;
};

TEST(Program, PrintsThePathServesWithItsFlagsAndExitsOnSignal)
{
    for (int number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(number);
        // A flag given twice takes its last value.
        Program program({"--ident", "7", "--ident", "0x4321", "--serial-number=77", "--stray", "2"});
        const std::string path = program.line();
        ASSERT_EQ(path.rfind("/dev/", 0), 0u) << path;
        {
            Client client(path);
            client.send(usb_frame({0x42}));
            EXPECT_EQ(client.read(2 + 11), cat({0xF0, 0xF1}, usb_frame({0, 0, 0, 0, 0x21, 0x43})));
            client.send(usb_frame({0x40}));
            EXPECT_EQ(client.read(2 + 13), cat({0xF0, 0xF1}, usb_frame({0, 0, 0, 0, 77, 0, 0, 0})));
        }
        program.signal(number);
        EXPECT_EQ(program.wait(), 0);
    }
}

TEST(Program, SerialFlagsReachTheSimulator)
{
    Program program({"--serial", "--block-mode", "--truncate", "100"});
    Client client(program.line());
    EXPECT_EQ(client.serial_exchange(command(0x2100)), (Bytes{0x4D, 0x3C, 0x2B, 0x1A}));
    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(), 0);
}

TEST(Program, BadFlagsGiveOneLineAndStatusTwo)
{
    // Numbers are read as zelmic reads its own, and worded alike.
    const std::string record = (std::filesystem::temp_directory_path() /
                                ("zelmic-bad-flags-" + std::to_string(::getpid()) + ".txt"))
                                   .string();
    const std::string long_word(100000, 'w');
    const std::string cut = std::string(40, 'w') + "...";
    const struct {
        std::vector<std::string> args;
        std::string message; // what follows "zelmic-sim: "
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus' (see zelmic-sim --help)"},
        {{"--" + long_word}, "unknown option '--" + cut.substr(2) + "' (see zelmic-sim --help)"},
        {{"--ident", long_word}, "--ident: '" + cut + "' is not a number (0 to 65535)"},
        {{"--ident"}, "--ident needs a value"},
        {{"--ident", "65536"}, "--ident: 65536 is out of range (0 to 65535)"},
        {{"--ident", "-1"}, "--ident: '-1' is not a number (0 to 65535)"},
        {{"--ident", "0x"}, "--ident: '0x' is not a number"},
        {{"--serial-number", "12abc"}, "--serial-number: '12abc' is not a number (0 to 4294967295)"},
        {{"--serial-number", "99999999999999999999"}, "--serial-number: 99999999999999999999 is out of range"},
        {{"--delay", ""}, "--delay: '' is not a number"},
        {{"--delay", "+5"}, "--delay: '+5' is not a number"},
        {{"--stray", " 2"}, "--stray: ' 2' is not a number"},
        {{"--truncate", "2147483648"}, "--truncate: 2147483648 is out of range (0 to 2147483647)"},
        {{"--no-reply=1"}, "--no-reply takes no value"},
        {{"--block-mode"}, "--block-mode needs --serial"},
        {{"stray"}, "unexpected argument 'stray' (see zelmic-sim --help)"},
        {{"--proxy", "/dev/null"}, "--proxy needs --record FILE"},
        {{"--record", "session.txt"}, "--record needs --proxy DEVICE"},
        {{"--replay", "a.txt", "--proxy", "/dev/null", "--record", "b.txt"}, "--replay and --proxy"},
        {{"--unmatched", "5"}, "--keep-delays and --unmatched need --replay FILE"},
        {{"--replay", "a.txt", "--unmatched", "sometimes"},
         "--unmatched: 'sometimes' is neither silence nor a status word (a number, -2147483648 to 4294967295)"},
        {{"--replay", "a.txt", "--unmatched", "0x100000000"}, "--unmatched: 0x100000000 is out of range"},
        {{"--replay", "a.txt", "--stray", "2"}, "the faults apply"},
        {{"--baud", "0"}, "--baud: 0 is not a supported rate; the supported rates: 50 75 110"},
        {{"--baud", "fast"}, "--baud: 'fast' is not a number; the supported rates: 50 75 110"},
        // Refused with the other flags, as a bad command line: nothing is
        // opened or written.
        {{"--proxy", "/dev/null", "--record", record, "--baud", "12345"}, "--baud: 12345 is not a supported rate"},
        {{"--link"}, "--link needs a value"},
        {{"--link", ""}, "--link: the path is empty"},
        {{"--replay="}, "--replay needs a value"},
        {{"--verbose=yes"}, "--verbose takes no value"},
        {{"--proxy", "/dev/null", "--record", "b.txt", "--verbose"}, "--verbose shows the simulator's traffic"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[0]);
        Program program(c.args);
        const std::string message = program.all_of_stderr();
        EXPECT_EQ(program.wait(), 2);
        EXPECT_EQ(message.find("zelmic-sim: " + c.message), 0u) << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        EXPECT_EQ(program.line(), "") << "nothing on stdout";
    }
    EXPECT_FALSE(std::filesystem::exists(record));
}

TEST(Program, ReplayAnswersAsRecordedAndReportsWhatItCanNot)
{
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("zelmic-replay-" + std::to_string(::getpid()) + ".txt"))
                                 .string();
    std::ofstream(path) << "# zelmic-sim recording\nlink usb\n"
                           "exchange at 0 after 0 request 42 reply 22 06 00 00 00 00 00 00 00 21 43\n";
    Program program({"--replay", path, "--unmatched", "0x105"});
    {
        simtest::Client client(program.line());
        EXPECT_EQ(client.usb_exchange({0x42}), (Bytes{0, 0, 0, 0, 0x21, 0x43}));
        EXPECT_EQ(client.usb_exchange(simtest::command(0x2506)), simtest::le(0x105, 4));
    }
    program.signal(SIGTERM);
    const std::string message = program.all_of_stderr();
    EXPECT_EQ(program.wait(), 0);
    std::filesystem::remove(path);
    EXPECT_EQ(message, "zelmic-sim: no recorded reply for request 4F 34 12 E8 03 00 00 06 25: status 261\n");
}

TEST(Program, AReplayFileThatCanNotBeReadIsRefusedWithTheReason)
{
    const std::string directory = std::filesystem::temp_directory_path().string();
    const std::string missing = directory + "/zelmic-no-replay-" + std::to_string(::getpid()) + ".txt";
    const struct {
        std::string file;
        std::string message;
    } cases[] = {
        {directory, "zelmic-sim: " + directory + ": a read error ended the input\n"},
        {missing, "zelmic-sim: can't read " + missing + ": No such file or directory\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        Program program({"--replay", c.file});
        const std::string message = program.all_of_stderr();
        EXPECT_EQ(program.wait(), 1);
        EXPECT_EQ(message, c.message);
    }
}

TEST(Program, HelpGoesToStdoutAndExitsZero)
{
    Program program({"--help"});
    EXPECT_EQ(program.line().rfind("Usage: zelmic-sim", 0), 0u);
    EXPECT_EQ(program.wait(), 0);
}

// The page a user (and help2man) reads names each flag's value as the
// table does, and none of the command-line parser's own notation.
TEST(Program, HelpShowsEachFlagWithItsValueName)
{
    Program program({"--help"});
    const std::string help = program.all_of_stdout();
    EXPECT_EQ(program.wait(), 0);
    for (const char *shown : {"  --ident N ", "  --delay MS ", "  --link PATH ", "  --replay FILE ",
                              "  --unmatched ANSWER ", "  --no-reply ", "\nFaults, applied to every reply:\n",
                              "\nDiagnostics:\n"})
        EXPECT_NE(help.find(shown), std::string::npos) << shown;
    for (const char *artefact : {"TEXT", "UINT", "INT ", "NUMBER in", "Needs:", "Excludes:", "REQUIRED", "\n\n\n"})
        EXPECT_EQ(help.find(artefact), std::string::npos) << artefact;
}

TEST(Program, HelpNamesEveryStatusWordItAnswers)
{
    Program program({"--help"});
    const std::string help = program.all_of_stdout();
    EXPECT_EQ(program.wait(), 0);
    for (const std::int32_t status : {zelmic::sim::status_bad_request, zelmic::sim::status_identity_mismatch,
                                      zelmic::sim::status_wrong_length, zelmic::sim::status_read_only}) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "0x%X (%d)", static_cast<unsigned>(status), status);
        EXPECT_NE(help.find(expected), std::string::npos) << expected;
    }
}

TEST(Program, VersionIsTheProjectsOnStdout)
{
    Program program({"--version"});
    EXPECT_EQ(program.line(), std::string("zelmic-sim ") + ZELMICSPI_VERSION_STRING);
    EXPECT_EQ(program.wait(), 0);
}

TEST(Program, VerboseShowsTheBytesReceivedAndSent)
{
    Program program({"--verbose"});
    {
        Client client(program.line());
        EXPECT_EQ(client.usb_exchange({0x42}), (Bytes{0, 0, 0, 0, 0x34, 0x12}));
    }
    program.signal(SIGTERM);
    const std::string log = program.all_of_stderr();
    EXPECT_EQ(program.wait(), 0);
    EXPECT_EQ(log, "zelmic-sim: received 22 01 00 00 00 42\n"
                   "zelmic-sim: sent 22 06 00 00 00 00 00 00 00 34 12\n");
}

// A client that goes away in the middle of a request must not leave its
// bytes to swallow the next client's request.
TEST(Program, NextClientIsAnsweredAfterOneLeftARequestHalfWritten)
{
    for (const bool serial : {false, true}) {
        SCOPED_TRACE(serial ? "serial" : "usb");
        std::vector<std::string> args = {"--verbose"};
        if (serial)
            args.push_back("--serial");
        Program program(args);
        const std::string path = program.line();
        {
            Client first(path);
            // A header announcing 9 data bytes, and only 3 of them.
            first.send({0x22, 0x09, 0x00, 0x00, 0x00, 0x4F, 0x34, 0x12});
            // Seen by the simulator before this client goes.
            EXPECT_EQ(program.stderr_line().rfind("zelmic-sim: received", 0), 0u);
        }
        Client next(path);
        if (serial)
            EXPECT_EQ(next.serial_exchange(command(0x2100)), (Bytes{0x4D, 0x3C, 0x2B, 0x1A}));
        else
            EXPECT_EQ(next.usb_exchange({0x42}), (Bytes{0, 0, 0, 0, 0x34, 0x12}));
        program.signal(SIGTERM);
        EXPECT_EQ(program.wait(), 0);
    }
}

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() / ("zelmic-link-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        link_ = (dir_ / "analyser").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path dir_;
    std::string link_;
};

// A pty of the test's own, as another program's terminal would be.
class OtherPty {
public:
    OtherPty() : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC))
    {
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            throw std::runtime_error("posix_openpt");
        path_ = ::ptsname(master_);
    }
    ~OtherPty() { ::close(master_); }
    OtherPty(const OtherPty &) = delete;
    OtherPty &operator=(const OtherPty &) = delete;
    const std::string &path() const { return path_; }
    bool written_to() const
    {
        pollfd p = {master_, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }

private:
    int master_;
    std::string path_;
};

// The link's own times put an hour back: made long before the pty it names.
void backdate_link(const std::string &link)
{
    timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, link.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << std::strerror(errno);
}

TEST_F(LinkTest, PointsAtThePtyWhileServingAndGoesOnExit)
{
    OtherPty other;
    // What a killed run leaves behind is taken over, and whichever signal
    // ends the run, the link goes with it.
    const struct {
        const char *what;
        std::function<void()> make;
        int signal;
    } cases[] = {
        {"no link", [] {}, SIGTERM},
        {"a link to a pty that is gone", [&] { std::filesystem::create_symlink("/dev/pts/999999", link_); }, SIGHUP},
        {"the link of a run killed with SIGKILL",
         [&] {
             Program killed({"--link", link_});
             ASSERT_EQ(killed.line().rfind("/dev/pts/", 0), 0u);
             killed.signal(SIGKILL);
             killed.wait();
         },
         SIGINT},
        // Its number given again, to another program's terminal.
        {"a link to a pty made after it",
         [&] {
             std::filesystem::create_symlink(other.path(), link_);
             backdate_link(link_);
         },
         SIGTERM},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        Program program({"--link", link_});
        const std::string path = program.line();
        ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path << program.all_of_stderr();
        EXPECT_EQ(std::filesystem::read_symlink(link_).string(), path);
        {
            Client client(link_);
            EXPECT_EQ(client.usb_exchange({0x42}), (Bytes{0, 0, 0, 0, 0x34, 0x12}));
        }
        program.signal(c.signal);
        EXPECT_EQ(program.wait(), 0);
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link_)));
    }
    EXPECT_FALSE(other.written_to());
}

TEST_F(LinkTest, RefusesToReplaceWhatIsNotAStaleLinkOfItsOwn)
{
    const std::string other = (dir_ / "other").string();
    std::ofstream(other) << "keep me";
    const OtherPty live;
    const std::vector<std::pair<const char *, std::function<void()>>> cases = {
        {"a file", [&] { std::ofstream(link_) << "keep me"; }},
        {"a directory", [&] { std::filesystem::create_directory(link_); }},
        {"a link to something else", [&] { std::filesystem::create_symlink(other, link_); }},
        {"a dangling link outside /dev/pts", [&] { std::filesystem::create_symlink(dir_ / "gone", link_); }},
        // As a simulator still running has.
        {"a link to a pty older than it", [&] { std::filesystem::create_symlink(live.path(), link_); }},
    };
    for (const auto &[what, make] : cases) {
        SCOPED_TRACE(what);
        std::filesystem::remove_all(link_);
        make();
        const auto before = std::filesystem::symlink_status(link_).type();
        Program program({"--link", link_});
        const std::string message = program.all_of_stderr();
        EXPECT_EQ(program.wait(), 1);
        EXPECT_EQ(message.find("zelmic-sim: --link " + link_ + ": already exists"), 0u) << message;
        EXPECT_EQ(std::filesystem::symlink_status(link_).type(), before);
    }
    std::ifstream kept(other);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
}

} // namespace
