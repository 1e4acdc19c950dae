// Opening, handle allocation and closing, the same for both transports.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "open_descriptors.h"
#include "pty.h"
#include "quenvoSerial.h"
#include "quenvoUSB.h"
#include "tty_settings.h"
#include "unprivileged.h"

namespace {

using quenvo_test::Pty;
using zelmic::diagnostics::open_descriptors;

// Runs one set of open and close tests against both transports, each described by its two
// functions and its range of handles. The tests take that description as their parameter and open
// pseudo-terminals, so no hardware is needed. They check refusals, line settings, exclusive use,
// the order in which handles are given out, and that closing releases everything. A transport's
// valid handles run from first_handle up to, but not including, first_handle + handles.
struct Transport {
    const char *name;
    int32_t (*open)(const char *, uint32_t, uint32_t *);
    int32_t (*close)(uint32_t);
    uint32_t first_handle;
    uint32_t handles;
};

// USB handles start at 0, so the highest handle plus one is their number.
const Transport usb{"USB", QUENVOUSB_Open, QUENVOUSB_Close, 0, QUENVOUSB_MAX_HANDLE + 1};
const Transport serial{"Serial", QUENVOSERIAL_Open, QUENVOSERIAL_Close, QUENVOSERIAL_HANDLE_BIT,
                       QUENVOSERIAL_MAX_SLOTS};

// googletest finds this by argument-dependent lookup and prints the name in place of the struct's
// raw bytes.
void PrintTo(const Transport &t, std::ostream *os) { *os << t.name; }

class OpenTest : public ::testing::TestWithParam<Transport> {};

// A regular file: it opens and locks, but is no serial device.
class TempFile {
public:
    TempFile()
    {
        // mkstemp writes the final name over the X's, so this must be a writable array, and it is
        // copied to path_ only after the call.
        char name[] = "/tmp/quenvo-not-a-tty-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd >= 0)
            ::close(fd);
        path_ = name;
    }
    ~TempFile() { std::remove(path_.c_str()); }
    const char *path() const { return path_.c_str(); }

private:
    std::string path_;
};

TEST_P(OpenTest, RefusesWhatIsNoUsableSerialDevice)
{
    const Transport &t = GetParam();
    Pty pty;
    TempFile file;
    struct Case {
        const char *what;
        const char *device;
        uint32_t baud;
        bool null_handle;
        int32_t result;
    };
    // Each case has one thing wrong. The rate and null-handle cases use a good line, so the
    // refusal can't come from the device.
    const Case cases[] = {
        {"missing device", "/dev/quenvo-no-such-device", 0, false, QUENVO_ERR_OPEN},
        {"regular file", file.path(), 0, false, QUENVO_ERR_OPEN},
        {"character device that is no tty", "/dev/null", 0, false, QUENVO_ERR_OPEN},
        {"unsupported rate", pty.path(), 12345, false, QUENVO_ERR_ARGUMENT},
        {"rate beyond any line", pty.path(), 0xFFFFFFFFu, false, QUENVO_ERR_ARGUMENT},
        {"no device name", nullptr, 0, false, QUENVO_ERR_ARGUMENT},
        {"nowhere to put the handle", pty.path(), 0, true, QUENVO_ERR_ARGUMENT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A recognisable filler, to show that a failed open leaves the caller's variable alone. In
        // the null-handle case it is not passed at all.
        uint32_t handle = 0xA5A5A5A5u;
        EXPECT_EQ(t.open(c.device, c.baud, c.null_handle ? nullptr : &handle), c.result);
        EXPECT_EQ(handle, 0xA5A5A5A5u) << "a failed open must not hand out a handle";
    }
    // None of the failures left the line locked.
    uint32_t handle = 0;
    // Opens are exclusive, so a lock left by one of the cases that used this line would make this
    // open fail.
    ASSERT_EQ(t.open(pty.path(), 9600, &handle), QUENVO_OK);
    EXPECT_EQ(t.close(handle), QUENVO_OK);
}

// Root opens every device: under root the open runs as nobody, in a child.
TEST_P(OpenTest, RefusesALineTheUserMayNotOpen)
{
    const Transport &t = GetParam();
    Pty pty;
    ASSERT_EQ(::chmod(pty.path(), 0), 0);
    // Dropping root happens in the child, so the tests that follow keep their privileges.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit code 2 keeps a failed change of user apart from a wrong answer by the open, which
        // is 1. _exit skips the exit handlers and buffered output inherited from the test program.
        if (testsupport::running_as_root() && !testsupport::become_unprivileged())
            ::_exit(2);
        uint32_t handle = 0xA5A5A5A5u;
        const bool refused = t.open(pty.path(), 0, &handle) == QUENVO_ERR_OPEN && handle == 0xA5A5A5A5u;
        ::_exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code has a meaning only if the child exited by itself and was not killed by a
    // signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 2) << "could not become an unprivileged user";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a line the user may not open was opened, or refused with another code";
}

TEST_P(OpenTest, SetsTheLineUpWhateverStateItWasLeftIn)
{
    const Transport &t = GetParam();
    Pty pty;
    testsupport::leave_line_cooked(pty.slave());
    uint32_t handle = 0;
    ASSERT_EQ(t.open(pty.path(), 9600, &handle), QUENVO_OK);
    // Terminal settings belong to the line, not to a descriptor, so the test's own slave
    // descriptor shows what the transport set. They are read before the close, while the transport
    // still holds the line.
    testsupport::expect_transport_line(pty.slave(), B9600);
    EXPECT_EQ(t.close(handle), QUENVO_OK);
}

TEST_P(OpenTest, HoldsTheLineExclusivelyUntilClosed)
{
    const Transport &t = GetParam();
    Pty pty;
    uint32_t first = 0, second = 0;
    ASSERT_EQ(t.open(pty.path(), 0, &first), QUENVO_OK);
    // Both transports are tried whichever one holds the line, so the lock must work across them as
    // well as within one.
    EXPECT_EQ(QUENVOUSB_Open(pty.path(), 0, &second), QUENVO_ERR_OPEN);
    EXPECT_EQ(QUENVOSERIAL_Open(pty.path(), 0, &second), QUENVO_ERR_OPEN);
    ASSERT_EQ(t.close(first), QUENVO_OK);
    ASSERT_EQ(t.open(pty.path(), 0, &second), QUENVO_OK);
    EXPECT_EQ(t.close(second), QUENVO_OK);
}

TEST_P(OpenTest, HandsOutTheLowestFreeHandleUntilTheTableIsFull)
{
    const Transport &t = GetParam();
    std::vector<std::unique_ptr<Pty>> ptys;
    std::vector<uint32_t> handles;
    for (uint32_t i = 0; i < t.handles; ++i) {
        // Every handle needs a line of its own because opens are exclusive, and the lines must
        // stay alive until their handles are closed.
        ptys.push_back(std::make_unique<Pty>());
        uint32_t handle = 0;
        ASSERT_EQ(t.open(ptys.back()->path(), 0, &handle), QUENVO_OK) << "open #" << i;
        EXPECT_EQ(handle, t.first_handle + i);
        handles.push_back(handle);
    }
    Pty spare;
    uint32_t handle = 0;
    EXPECT_EQ(t.open(spare.path(), 0, &handle), QUENVO_ERR_NO_HANDLE);

    // A freed handle is the next one handed out, and the device refused
    // for want of a handle was not left locked.
    ASSERT_EQ(t.close(handles[5]), QUENVO_OK);
    // With 5 freed before 3, a table that reused the handle freed first would give 5 next; the
    // lowest free one is 3.
    ASSERT_EQ(t.close(handles[3]), QUENVO_OK);
    ASSERT_EQ(t.open(spare.path(), 0, &handle), QUENVO_OK);
    EXPECT_EQ(handle, handles[3]);
    ASSERT_EQ(t.open(ptys[3]->path(), 0, &handle), QUENVO_OK);
    EXPECT_EQ(handle, handles[5]);

    // Handles 3 and 5 are in use again, though for other lines, so each value in the list is open
    // exactly once.
    for (uint32_t h : handles)
        EXPECT_EQ(t.close(h), QUENVO_OK);
}

// Hosts that open and close the line for every measurement must not run
// out of descriptors or locks.
TEST_P(OpenTest, TenThousandOpensAndClosesLeaveNoDescriptorBehind)
{
    const Transport &t = GetParam();
    Pty pty;
    // Counted after the Pty is made, so its own descriptors are in both counts.
    const std::size_t before = open_descriptors();
    for (int i = 0; i < 10000; ++i) {
        uint32_t handle = 0;
        ASSERT_EQ(t.open(pty.path(), 0, &handle), QUENVO_OK) << "open #" << i;
        // Getting the first handle every time shows that each close gave its place in the table
        // back.
        ASSERT_EQ(handle, t.first_handle);
        ASSERT_EQ(t.close(handle), QUENVO_OK);
    }
    EXPECT_EQ(open_descriptors(), before);
}

TEST_P(OpenTest, CloseRefusesHandlesThatAreNotOpen)
{
    const Transport &t = GetParam();
    Pty pty;
    uint32_t handle = 0;
    ASSERT_EQ(t.open(pty.path(), 0, &handle), QUENVO_OK);
    ASSERT_EQ(t.close(handle), QUENVO_OK);
    // In turn: a handle already closed, the first one past the range, two far outside it, and the
    // other transport's first handle. Flipping the serial bit turns USB's 0 into the serial bit,
    // and the serial transport's first handle into 0.
    for (uint32_t bad : {handle, t.first_handle + t.handles, t.first_handle + 0x1000u, 0xFFFFFFFFu,
                         t.first_handle ^ QUENVOSERIAL_HANDLE_BIT})
        EXPECT_EQ(t.close(bad), QUENVO_ERR_HANDLE) << std::hex << bad;
}

TEST_P(OpenTest, ConcurrentOpensNeverShareAHandle)
{
    const Transport &t = GetParam();
    constexpr int threads = 8;
    constexpr int rounds = 40;
    std::mutex mutex;
    std::set<uint32_t> in_use;
    std::vector<std::thread> workers;
    // Each thread writes only its own element, and they are read after the joins, so the counts
    // need no lock.
    std::vector<int> failures(threads, 0);
    for (int w = 0; w < threads; ++w) {
        workers.emplace_back([&, w] {
            // One line per thread, or the exclusive lock would refuse opens that should succeed.
            Pty pty;
            for (int r = 0; r < rounds; ++r) {
                uint32_t handle = 0;
                if (t.open(pty.path(), 0, &handle) != QUENVO_OK) {
                    ++failures[w];
                    continue;
                }
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    // insert reports false when the handle is already in the set, which means
                    // another thread holds it at this moment. The open itself runs outside the
                    // mutex, so the opens really compete.
                    if (!in_use.insert(handle).second)
                        ++failures[w];
                }
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    // The handle must leave the set before the close. Once closed, it may go to
                    // another thread at once, whose insert would then count a false failure.
                    in_use.erase(handle);
                }
                if (t.close(handle) != QUENVO_OK)
                    ++failures[w];
            }
        });
    }
    for (auto &worker : workers)
        worker.join();
    for (int w = 0; w < threads; ++w)
        EXPECT_EQ(failures[w], 0) << "thread " << w;
}

// The name ends each test's full name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Transports, OpenTest, ::testing::Values(usb, serial),
                         [](const ::testing::TestParamInfo<Transport> &p) { return p.param.name; });

} // namespace
