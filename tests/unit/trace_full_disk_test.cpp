// The trace file on a disk that fills up and frees again: a line cut short
// by the full disk is never glued to the next line written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "trace_capture.h"
#include "zelmicspi.h"

using testsupport::TraceCapture;
using testsupport::utf16;

namespace {

// The trace's directory on a 64 KiB tmpfs, mounted in a mount namespace of
// the test's own, so that nothing is left mounted whatever becomes of it.
class TraceOnAFullDisk : public testing::Test {
protected:
    void SetUp() override
    {
        if (unshare(CLONE_NEWNS) != 0)
            GTEST_SKIP() << "no mount namespace of our own: " << std::strerror(errno);
        if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            GTEST_SKIP() << "mounts can't be made private: " << std::strerror(errno);
        if (mount("tmpfs", trace_.directory().c_str(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "a small tmpfs can't be mounted: " << std::strerror(errno);
        mounted_ = true;
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        trace_.restart();
    }

    void TearDown() override
    {
        if (mounted_)
            umount2(trace_.directory().c_str(), MNT_DETACH);
    }

    std::string filler() const { return trace_.directory() + "/filler"; }

    // Take every free page of the disk: tmpfs hands out whole pages, so
    // writes of a page each end on the first that finds none.
    void fill()
    {
        const int fd = open(filler().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const std::vector<char> page(page_, 'f');
        while (write(fd, page.data(), page.size()) == static_cast<ssize_t>(page.size())) {
        }
        const int error = errno;
        close(fd);
        ASSERT_EQ(error, ENOSPC);
    }

    void free_space() { ASSERT_EQ(unlink(filler().c_str()), 0); }

    // With the disk full after a first line, lines until the trace file's
    // one page is full: one of them is cut where the page ends, and the rest
    // find no room at all. Returns what a roomy disk would hold.
    std::string cut_a_line()
    {
        LogData(utf16("first").c_str(), nullptr, 0);
        fill();
        const std::string line = "0123456789abcdefg"; // with the space and CR LF, 20 bytes
        std::string whole = "first \r\n";
        EXPECT_NE((page_ - whole.size()) % 20, 0u) << "the cut must fall within a line";
        while (whole.size() < page_ + 3 * 20) {
            LogData(utf16(line).c_str(), nullptr, 0);
            whole += line + " \r\n";
        }
        EXPECT_EQ(std::filesystem::file_size(trace_.path()), page_);
        return whole;
    }

    TraceCapture trace_;
    bool mounted_ = false;
    std::size_t page_ = 0;
};

TEST_F(TraceOnAFullDisk, TheLineAfterACutStartsAfresh)
{
    const std::string whole = cut_a_line();
    free_space();
    LogData(utf16("after").c_str(), nullptr, 0);
    LogData(utf16("again").c_str(), nullptr, 0);
    const std::string contents = trace_.contents();
    ASSERT_EQ(contents.substr(0, page_), whole.substr(0, page_));
    EXPECT_EQ(contents.substr(page_), "\r\nafter \r\nagain \r\n");
}

TEST_F(TraceOnAFullDisk, ANewStartForgetsTheCut)
{
    cut_a_line();
    free_space();
    trace_.restart();
    LogData(utf16("fresh").c_str(), nullptr, 0);
    EXPECT_EQ(trace_.contents(), "fresh \r\n");
}

} // namespace
