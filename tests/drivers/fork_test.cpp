// fork() while other threads are inside the transports. The child has only
// the forking thread: a device's lock held by a read or an exchange waiting
// out its time-out, or the handle table's lock held by an open or a close,
// must not stay held in the child, nor those calls be counted as users of
// their devices there.
#include <gtest/gtest.h>

#include <chrono>

#include "forked_child.h"
#include "looping_threads.h"
#include "open_descriptors.h"
#include "pty.h"
#include "quenvoSerial.h"
#include "quenvoUSB.h"

namespace {

using namespace quenvo_test;

constexpr int forks = 50;
constexpr std::chrono::milliseconds child_limit{2000};
constexpr std::uint32_t parent_timeout_ms = 300;

// The child's exit codes, to tell where it went wrong.
enum ChildFailure {
    usb_read_failed = 1,
    serial_exchange_failed,
    own_open_failed,
    close_kept_the_device,
};

// Silent lines, so the parent's reads and exchanges wait out their time-outs
// with their device's lock held, while a third thread opens and closes a
// line (the table's lock held for each). The child reads from the inherited
// USB handle and exchanges on the inherited serial one (each returns at once,
// with a time-out of 0), opens a line of its own, and closes the inherited
// USB handle: its device, which the parent's reader was using at the fork,
// must be closed then, not left for a user the child does not have.
TEST(Fork, ChildUsesInheritedHandlesAndOpensItsOwn)
{
    Pty usb_line;
    Pty serial_line;
    Pty churn_line;
    uint32_t usb = 0;
    uint32_t serial = 0;
    ASSERT_EQ(QUENVOUSB_Open(usb_line.path(), 0, &usb), QUENVO_OK);
    ASSERT_EQ(QUENVOSERIAL_Open(serial_line.path(), 0, &serial), QUENVO_OK);
    ASSERT_EQ(QUENVOUSB_SetTimeout(usb, parent_timeout_ms), QUENVO_OK);
    struct Closing {
        uint32_t usb, serial;
        ~Closing()
        {
            QUENVOUSB_Close(usb);
            QUENVOSERIAL_Close(serial);
        }
    } closing{usb, serial};

    const std::uint8_t request[] = {0x42};
    testsupport::LoopingThreads threads;
    threads.start([usb] {
        std::uint8_t byte = 0;
        std::uint32_t count = 0;
        QUENVOUSB_Read(usb, &byte, 1, &count);
    });
    threads.start([serial, &request, &serial_line] {
        std::uint8_t reply[16];
        std::uint32_t received = 0;
        QUENVOSERIAL_Transceive(serial, request, sizeof request, reply, sizeof reply, &received, parent_timeout_ms);
        serial_line.drain(); // the requests would fill the line in the end
    });
    threads.start([&churn_line] {
        std::uint32_t handle = 0;
        if (QUENVOUSB_Open(churn_line.path(), 0, &handle) == QUENVO_OK)
            QUENVOUSB_Close(handle);
    });

    for (int i = 0; i < forks; ++i) {
        const testsupport::ChildEnd end = testsupport::run_forked(
            [&]() -> int {
                std::uint8_t byte = 0;
                std::uint32_t count = 1;
                if (QUENVOUSB_SetTimeout(usb, 0) != QUENVO_OK || QUENVOUSB_Read(usb, &byte, 1, &count) != QUENVO_OK ||
                    count != 0)
                    return usb_read_failed;
                std::uint8_t reply[16];
                std::uint32_t received = 0;
                if (QUENVOSERIAL_Transceive(serial, request, sizeof request, reply, sizeof reply, &received, 0) !=
                    QUENVO_ERR_TIMEOUT)
                    return serial_exchange_failed;
                Pty own_line;
                std::uint32_t own = 0;
                if (QUENVOUSB_Open(own_line.path(), 0, &own) != QUENVO_OK || QUENVOUSB_Close(own) != QUENVO_OK)
                    return own_open_failed;
                const std::size_t before = zelmic::diagnostics::open_descriptors();
                if (QUENVOUSB_Close(usb) != QUENVO_OK || zelmic::diagnostics::open_descriptors() != before - 1)
                    return close_kept_the_device;
                return 0;
            },
            child_limit);
        ASSERT_TRUE(end.succeeded()) << "fork " << i << ": " << end.describe();
    }
}

} // namespace
