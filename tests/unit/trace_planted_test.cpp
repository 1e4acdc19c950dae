// Things another user plants in the trace file's place, in a temporary
// directory every user may write: a FIFO, a file of their own, a hard or
// symbolic link to a file of ours. The trace writes to none of them, and no
// call hangs or dies for them.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "scripted_transport.h"
#include "trace_capture.h"
#include "unique_fd.h"
#include "zelmicspi.h"

using scripted::Bytes;
using scripted::usb_frame;
using testsupport::last_line;
using testsupport::TraceCapture;
using testsupport::utf16;

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// A call that blocks for good (in open() on a FIFO nobody reads) would hang
// the suite: past a bound no passing test comes near, the process ends
// failed, naming what hung.
class HangGuard {
public:
    explicit HangGuard(const char *what) : what_(what), watcher_([this] { watch(); }) {}
    ~HangGuard()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        done_signal_.notify_one();
        watcher_.join();
    }
    HangGuard(const HangGuard &) = delete;
    HangGuard &operator=(const HangGuard &) = delete;

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!done_signal_.wait_for(lock, std::chrono::seconds(10), [this] { return done_; })) {
            std::fprintf(stderr, "hung: %s\n", what_);
            std::_Exit(1);
        }
    }

    const char *what_;
    std::mutex mutex_;
    std::condition_variable done_signal_;
    bool done_ = false;
    std::thread watcher_;
};

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whatever is waiting in a FIFO, read without waiting.
std::string drain(int fd)
{
    std::string out;
    char buffer[512];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    return out;
}

void write_file(const std::string &path, const std::string &text, mode_t mode)
{
    { std::ofstream(path, std::ios::binary) << text; }
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

// The calls that trace, each with its normal result: a line of the
// application's, a USB exchange, a time-out set.
void trace_through_calls()
{
    LogData(utf16("app").c_str(), nullptr, 0);
    scripted::queue_usb(usb_frame({0xAA, 0xBB}));
    const std::uint8_t request[] = {0x42};
    std::uint8_t reply[8] = {};
    std::uint32_t received = 0;
    EXPECT_EQ(ZELMICSPI_TransceiveData(3, request, sizeof request, reply, sizeof reply, &received), ZELMICSPI_OK);
    EXPECT_EQ(received, 2u);
    EXPECT_EQ(ZELMICSPI_SetTimeout(3, 250), 0);
    EXPECT_EQ(last_line(), "+++ set USB timeout to 250 msec. ");
}

// A plant puts something at the trace file's path and answers what has
// reached it since.
using Landed = std::function<std::string()>;

struct Plant {
    const char *name;
    bool needs_root; // to give a file to another user
    std::function<Landed(const std::string &directory, const std::string &path)> plant;
};

void PrintTo(const Plant &p, std::ostream *os) { *os << p.name; }

// A file only the host may read or write, and what has been added to it.
Landed precious_file(const std::string &file)
{
    write_file(file, "precious", 0600);
    return [file] {
        std::string text = read_file(file);
        return text.rfind("precious", 0) == 0 ? text.substr(8) : "[overwritten] " + text;
    };
}

const Plant plants[] = {
    {"FifoWithoutReader", false,
     [](const std::string &, const std::string &path) -> Landed {
         EXPECT_EQ(mkfifo(path.c_str(), 0666), 0);
         return [] { return std::string(); }; // the open would have hung
     }},
    {"FifoWithReader", false,
     [](const std::string &, const std::string &path) -> Landed {
         EXPECT_EQ(mkfifo(path.c_str(), 0666), 0);
         auto reader = std::make_shared<zelmic::UniqueFd>(open(path.c_str(), O_RDONLY | O_NONBLOCK));
         EXPECT_GE(reader->get(), 0);
         return [reader] { return drain(reader->get()); };
     }},
    {"AnotherUsersFile", true,
     [](const std::string &, const std::string &path) -> Landed {
         write_file(path, "", 0666);
         EXPECT_EQ(chown(path.c_str(), kNobody, kNogroup), 0);
         return [path] { return read_file(path); };
     }},
    {"HardLinkToOurFile", false,
     [](const std::string &directory, const std::string &path) {
         const std::string victim = directory + "/victim";
         Landed landed = precious_file(victim);
         EXPECT_EQ(link(victim.c_str(), path.c_str()), 0);
         return landed;
     }},
    {"SymbolicLinkToOurFile", false,
     [](const std::string &directory, const std::string &path) {
         const std::string victim = directory + "/victim";
         Landed landed = precious_file(victim);
         EXPECT_EQ(symlink(victim.c_str(), path.c_str()), 0);
         return landed;
     }},
};

class PlantedTraceFile : public testing::TestWithParam<Plant> {
protected:
    void SetUp() override { scripted::reset(); }
};

TEST_P(PlantedTraceFile, GetsNothingAndNoCallHangs)
{
    const Plant &p = GetParam();
    if (p.needs_root && geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    TraceCapture trace;
    const Landed landed = p.plant(trace.directory(), trace.path());
    {
        HangGuard guard(p.name);
        trace_through_calls();
    }
    EXPECT_EQ(landed(), "");

    // A new start deletes the plant, and the trace has its own file again.
    trace.restart();
    LogData(utf16("back").c_str(), nullptr, 0);
    EXPECT_EQ(trace.lines(), std::vector<std::string>{"back "});
}

INSTANTIATE_TEST_SUITE_P(Trace, PlantedTraceFile, testing::ValuesIn(plants),
                         [](const testing::TestParamInfo<Plant> &param) { return std::string(param.param.name); });

// ---- Another user re-planting after every start ----

enum class Replant { fifo_without_reader, fifo_with_reader, own_file, hard_link, count };
constexpr int kReplantRounds = 4 * static_cast<int>(Replant::count);

// Bytes in a kept plant: what a FIFO holds, or a file's size.
long bytes_in(int fd)
{
    struct stat info {};
    if (fstat(fd, &info) != 0)
        return -1;
    if (!S_ISFIFO(info.st_mode))
        return static_cast<long>(info.st_size);
    long count = 0;
    char buffer[512];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        count += n;
    return count;
}

// The other user's side, in a child process under nobody's ids: for each
// byte on go, it plants the next kind of thing at path and answers a byte on
// done. It keeps a way to each plant (the FIFO's reader, the file, the
// link's bait), and when go closes it exits 0 if none of them got a byte, 1
// if one did, 2 or more if it could not do its part. System calls only, as
// in a forked child of a threaded process.
[[noreturn]] void replant_as_nobody(const std::string &path, const std::vector<std::string> &baits, int go, int done)
{
    if (setgroups(0, nullptr) != 0 || setgid(kNogroup) != 0 || setuid(kNobody) != 0)
        _exit(2);
    int kept[kReplantRounds];
    int kept_count = 0;
    char byte;
    for (int round = 0; round < kReplantRounds && read(go, &byte, 1) == 1; ++round) {
        int fd = -1;
        switch (static_cast<Replant>(round % static_cast<int>(Replant::count))) {
        case Replant::fifo_without_reader:
            if (mkfifo(path.c_str(), 0666) != 0)
                _exit(3);
            break;
        case Replant::fifo_with_reader:
            if (mkfifo(path.c_str(), 0666) != 0)
                _exit(3);
            fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
            break;
        case Replant::own_file:
            fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
            if (fd >= 0 && fchmod(fd, 0666) != 0)
                _exit(3);
            break;
        case Replant::hard_link:
            fd = open(baits[static_cast<std::size_t>(round)].c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
            if (fd < 0 || link(baits[static_cast<std::size_t>(round)].c_str(), path.c_str()) != 0)
                _exit(3);
            break;
        case Replant::count:
            break;
        }
        if (fd >= 0)
            kept[kept_count++] = fd;
        if (write(done, &byte, 1) != 1)
            _exit(4);
    }
    while (read(go, &byte, 1) == 1) {
    }
    long landed = 0;
    for (int i = 0; i < kept_count; ++i)
        landed += bytes_in(kept[i]);
    _exit(landed == 0 ? 0 : 1);
}

// The race that matters, won by the other user every time: right after each
// start's delete, before the first line, a plant of the next kind is there.
TEST(PlantedTraceFileRace, ReplantedRightAfterEveryStart)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "running a child as another user needs root";
    scripted::reset();
    TraceCapture trace;
    // A shared temporary directory: everyone may create, only owners delete.
    ASSERT_EQ(chmod(trace.directory().c_str(), 01777), 0);
    std::vector<std::string> baits;
    for (int round = 0; round < kReplantRounds; ++round)
        baits.push_back(trace.directory() + "/bait-" + std::to_string(round));
    int go[2], done[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(go[1]);
        close(done[0]);
        replant_as_nobody(trace.path(), baits, go[0], done[1]);
    }
    close(go[0]);
    close(done[1]);

    {
        HangGuard guard("re-planted trace file");
        for (int round = 0; round < kReplantRounds; ++round) {
            SCOPED_TRACE(round);
            EXPECT_EQ(ZELMICSPI_StartLogging(), 0);
            char byte = 'g';
            ASSERT_EQ(write(go[1], &byte, 1), 1);
            ASSERT_EQ(read(done[0], &byte, 1), 1) << "the other user could not plant";
            trace_through_calls();
        }
    }
    close(go[1]);
    close(done[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "child status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a plant received trace bytes; 2 or more: the child failed";
}

} // namespace
