// The zelmic-sim program, started as a script would start it.
#include "client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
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
    std::string all_of_stderr() { return read_until(err_, false); }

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
        Program program({"--ident", "0x4321", "--serial-number=77", "--stray", "2"});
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
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--ident"},
        {"--ident", "65536"},
        {"--ident", "-1"},
        {"--serial-number", "12abc"},
        {"--delay", ""},
        {"--truncate", "2147483648"},
        {"--no-reply=1"},
        {"--block-mode"},
        {"stray"},
        {"--proxy", "/dev/null"},
        {"--record", "session.txt"},
        {"--replay", "a.txt", "--proxy", "/dev/null", "--record", "b.txt"},
        {"--unmatched", "5"},
        {"--replay", "a.txt", "--unmatched", "sometimes"},
        {"--replay", "a.txt", "--stray", "2"},
        {"--baud", "0"},
    };
    for (const auto &args : cases) {
        SCOPED_TRACE(args[0]);
        Program program(args);
        const std::string message = program.all_of_stderr();
        EXPECT_EQ(program.wait(), 2);
        EXPECT_EQ(message.find("zelmic-sim: "), 0u) << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        EXPECT_EQ(program.line(), "") << "nothing on stdout";
    }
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

TEST(Program, HelpGoesToStdoutAndExitsZero)
{
    Program program({"--help"});
    EXPECT_EQ(program.line().rfind("usage: zelmic-sim", 0), 0u);
    EXPECT_EQ(program.wait(), 0);
}

} // namespace
