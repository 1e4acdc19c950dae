/*
 * Runs the serial calls against a pseudo-terminal whose device side is played by a second thread.
 * The fixture opens one handle per test, and exchange() makes a single call on it while the device
 * thread decodes the request frame and then acts out the given answer. The reply table feeds the
 * same exchange with good, cut, damaged and absent replies. Further tests cover stale input, a
 * hang-up, concurrent callers, bad arguments and the block mode switch, which belongs to the
 * process and not to a handle.
 */
#include "quenvoSerial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>

#include "pty.h"

namespace {

using namespace quenvo_test;

class SerialTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(QUENVOSERIAL_Open(pty.path(), 0, &handle), QUENVO_OK); }
    // Runs before the members are destroyed, so the handle is closed while the pty still exists.
    void TearDown() override { QUENVOSERIAL_Close(handle); }

    struct Outcome {
        int32_t result;
        Bytes reply;     // the first `received` bytes of the reply area
        Bytes request;   // what the device got, as decoded from its frame
        long long elapsed_ms;
    };

    // One exchange against a device that reads the request frame and then
    // does `answer`.
    Outcome exchange(const Bytes &request, uint32_t capacity, uint32_t timeout_ms,
                     const std::function<void(Pty &)> &answer)
    {
        // Both threads write to out, but to different members: the device thread sets only
        // request. The join below must come before request is read or out is returned.
        Outcome out{};
        std::thread device([&] {
            out.request = pty.receive_frame();
            answer(pty);
        });
        // The reply area runs on past the capacity, to catch a write beyond it.
        Bytes area(capacity + 8, 0xEE);
        // A start value above any capacity used here, so a call that never sets the count fails
        // the EXPECT_LE below.
        uint32_t received = 0xDEADu;
        // Taken after the device thread is started, so the elapsed time covers the call alone.
        const auto start = Clock::now();
        out.result = QUENVOSERIAL_Transceive(handle, request.data(), static_cast<uint32_t>(request.size()),
                                             area.data(), capacity, &received, timeout_ms);
        out.elapsed_ms = ms_since(start);
        device.join();
        EXPECT_LE(received, capacity);
        EXPECT_EQ(Bytes(area.begin() + capacity, area.end()), Bytes(8, 0xEE));
        // The min keeps the copy inside the capacity even when the check above has failed, since
        // EXPECT_LE does not stop the test.
        out.reply.assign(area.begin(), area.begin() + std::min(received, capacity));
        if (out.result != QUENVO_OK) {
            EXPECT_EQ(received, 0u) << "a failed exchange delivers nothing";
        }
        return out;
    }

    Pty pty;
    uint32_t handle = 0;
};

// One scripted answer and what the caller must see of it. The sent bytes go out as they are, so
// they may be a broken frame or nothing at all.
struct ReplyCase {
    const char *name;
    Bytes sent;        // what the device answers with, after the request
    bool byte_by_byte; // each byte a separate write, as from a slow line
    uint32_t capacity;
    int32_t result;
    Bytes delivered;
};

// Makes GoogleTest show the case by name rather than as a dump of its bytes.
void PrintTo(const ReplyCase &c, std::ostream *os) { *os << c.name; }

// These two must stay above reply_cases: objects in one source file are initialized in order, and
// the table copies them while it is built.
const Bytes hello = {'h', 'e', 'l', 'l', 'o'};
const Bytes ten = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

// For hello the frame is 12 bytes (5 + 5 + 2); cut to 7 it keeps the whole header and only 'h' and
// 'e', so the length promises more than ever comes.
Bytes cut_short(Bytes frame, std::size_t length)
{
    frame.resize(length);
    return frame;
}

Bytes with_bad_crc(Bytes frame)
{
    frame.back() ^= 0x10;
    return frame;
}

// A reply longer than the capacity is still a success: ten bytes into 4 deliver 0 to 3 and a count
// of 4. The frame is checked as a whole first, so a bad CRC on such a reply delivers nothing.
const ReplyCase reply_cases[] = {
    {"Plain", frame_of(hello), false, 16, QUENVO_OK, hello},
    {"ExactFit", frame_of(hello), false, 5, QUENVO_OK, hello},
    {"Empty", frame_of({}), false, 16, QUENVO_OK, {}},
    {"SlowLine", frame_of(hello), true, 16, QUENVO_OK, hello},
    {"StrayBytesFirst", concat({0x00, 0x7F, 0xFF}, frame_of(hello)), false, 16, QUENVO_OK, hello},
    {"LongReplyIsCut", frame_of(ten), false, 4, QUENVO_OK, {0, 1, 2, 3}},
    {"LongReplyIntoNothing", frame_of(ten), false, 0, QUENVO_OK, {}},
    {"BadCrc", with_bad_crc(frame_of(hello)), false, 16, QUENVO_ERR_FRAME, {}},
    {"BadCrcOnACutReply", with_bad_crc(frame_of(ten)), false, 4, QUENVO_ERR_FRAME, {}},
    {"Silence", {}, false, 16, QUENVO_ERR_TIMEOUT, {}},
    {"HalfAFrame", cut_short(frame_of(hello), 7), false, 16, QUENVO_ERR_TIMEOUT, {}},
    {"OnlyStrayBytes", {0x01, 0x02, 0x03}, false, 16, QUENVO_ERR_TIMEOUT, {}},
};

class SerialReplyTest : public SerialTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(SerialReplyTest, DeliversOrRejectsTheReply)
{
    const ReplyCase &c = GetParam();
    const Bytes request = {0x4F, 1, 0, 16, 0, 0, 0, 0x06, 0x25};
    // Cases meant to time out wait just 200 ms; the others get the long deadline, so a slow
    // machine does not turn a good reply into a timeout.
    const uint32_t timeout_ms = c.result == QUENVO_ERR_TIMEOUT ? 200 : patience_ms;
    const Outcome out = exchange(request, c.capacity, timeout_ms, [&](Pty &device) {
        if (!c.byte_by_byte) {
            device.send(c.sent);
            return;
        }
        for (uint8_t byte : c.sent)
            device.send({byte});
    });
    EXPECT_EQ(out.request, request);
    EXPECT_EQ(out.result, c.result);
    EXPECT_EQ(out.reply, c.delivered);
    // Stray bytes or half a frame must not end the wait early. There is no upper bound, as the
    // scheduler may delay the return.
    if (c.result == QUENVO_ERR_TIMEOUT) {
        EXPECT_GE(out.elapsed_ms, 200);
    }
}

INSTANTIATE_TEST_SUITE_P(Replies, SerialReplyTest, ::testing::ValuesIn(reply_cases),
                         [](const ::testing::TestParamInfo<ReplyCase> &p) { return p.param.name; });

TEST_F(SerialTest, DiscardsWhatArrivedBeforeTheRequest)
{
    // A whole stale reply, as left by an exchange that timed out, must not
    // be taken for the answer to the next request.
    pty.send(frame_of({'s', 't', 'a', 'l', 'e'}));
    // Without this wait the stale frame could arrive after the call has discarded old input, and
    // would then be taken for the reply.
    pty.await_delivery();
    const Outcome out =
        exchange({0x42}, 16, patience_ms, [](Pty &device) { device.send(frame_of({'n', 'e', 'w'})); });
    EXPECT_EQ(out.result, QUENVO_OK);
    EXPECT_EQ(out.reply, (Bytes{'n', 'e', 'w'}));
}

TEST_F(SerialTest, SendsAnEmptyRequestAsAFrame)
{
    // An empty vector's data() may be null, so this also passes a request pointer that may be null
    // with length 0.
    const Outcome out = exchange({}, 4, patience_ms, [](Pty &device) { device.send(frame_of({1})); });
    EXPECT_EQ(out.request, Bytes{});
    EXPECT_EQ(out.result, QUENVO_OK);
    EXPECT_EQ(out.reply, Bytes{1});
}

TEST_F(SerialTest, AVanishedDeviceIsAnIoError)
{
    // The device has already taken the request when it hangs up, so the failure falls in the wait
    // for the reply. The second call below then starts on a line that is already dead.
    const Outcome out = exchange({0x40}, 16, patience_ms, [](Pty &device) { device.hang_up(); });
    EXPECT_EQ(out.result, QUENVO_ERR_IO);
    uint8_t reply[4];
    uint32_t received = 9;
    const uint8_t request = 0x40;
    EXPECT_EQ(QUENVOSERIAL_Transceive(handle, &request, 1, reply, 4, &received, 100), QUENVO_ERR_IO);
    EXPECT_EQ(received, 0u);
}

TEST_F(SerialTest, ExchangesFromSeveralThreadsDoNotInterleave)
{
    // The device echoes every request; an exchange that purged or read in
    // the middle of another's would get the wrong echo or none.
    constexpr int threads = 4;
    // The device loop ends after exactly 4 * 25 = 100 frames, so each call must send one frame, no
    // more and no less.
    constexpr int rounds = 25;
    std::thread device([&] {
        for (int i = 0; i < threads * rounds; ++i)
            pty.send(frame_of(pty.receive_frame()));
    });
    std::vector<std::thread> callers;
    // Each thread touches only its own element, so no lock is needed; the counts are read after
    // the joins.
    std::vector<int> failures(threads, 0);
    for (int t = 0; t < threads; ++t) {
        callers.emplace_back([&, t] {
            for (int r = 0; r < rounds; ++r) {
                // Thread and round number make all 100 requests distinct, so an echo meant for
                // another call is noticed.
                const Bytes request = {static_cast<uint8_t>(t), static_cast<uint8_t>(r), 0x22, 0x55};
                Bytes reply(8);
                uint32_t received = 0;
                const int32_t result = QUENVOSERIAL_Transceive(handle, request.data(), 4, reply.data(), 8,
                                                               &received, patience_ms);
                reply.resize(received);
                if (result != QUENVO_OK || reply != request)
                    ++failures[t];
            }
        });
    }
    for (auto &caller : callers)
        caller.join();
    device.join();
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(failures[t], 0) << "thread " << t;
}

TEST_F(SerialTest, RefusesBadHandlesAndArguments)
{
    uint8_t buffer[4] = {1, 2, 3, 4};
    uint32_t received = 5;
    uint32_t closed = 0;
    {
        // A second pty gives a handle that was once valid and is now closed, while the fixture's
        // own handle stays open.
        Pty other;
        ASSERT_EQ(QUENVOSERIAL_Open(other.path(), 0, &closed), QUENVO_OK);
        ASSERT_EQ(QUENVOSERIAL_Close(closed), QUENVO_OK);
    }
    for (uint32_t bad : {closed, handle & ~QUENVOSERIAL_HANDLE_BIT, QUENVOSERIAL_HANDLE_BIT | QUENVOSERIAL_MAX_SLOTS,
                         0xFFFFFFFFu}) {
        SCOPED_TRACE(bad);
        // Set again for every handle, so the 0 checked below comes from this call and not from the
        // one before.
        received = 5;
        EXPECT_EQ(QUENVOSERIAL_Transceive(bad, buffer, 4, buffer, 4, &received, 10), QUENVO_ERR_HANDLE);
        EXPECT_EQ(received, 0u);
    }
    // The handle is valid from here on, so only the null pointer can cause the refusal; the two
    // null buffers come with a length of 4.
    EXPECT_EQ(QUENVOSERIAL_Transceive(handle, buffer, 4, buffer, 4, nullptr, 10), QUENVO_ERR_ARGUMENT);
    EXPECT_EQ(QUENVOSERIAL_Transceive(handle, nullptr, 4, buffer, 4, &received, 10), QUENVO_ERR_ARGUMENT);
    EXPECT_EQ(QUENVOSERIAL_Transceive(handle, buffer, 4, nullptr, 4, &received, 10), QUENVO_ERR_ARGUMENT);
}

TEST(SerialBlockMode, IsOneProcessWideSwitchThatStartsOff)
{
    EXPECT_EQ(QUENVOSERIAL_IsBlockmode(), 0);
    EXPECT_EQ(QUENVOSERIAL_SetBlockmode(1), QUENVO_OK);
    EXPECT_NE(QUENVOSERIAL_IsBlockmode(), 0);
    std::thread other([] { EXPECT_NE(QUENVOSERIAL_IsBlockmode(), 0); });
    other.join();
    // Any nonzero value switches it on, negative ones too. The checks ask only for nonzero, not
    // for the value that was set.
    EXPECT_EQ(QUENVOSERIAL_SetBlockmode(-7), QUENVO_OK);
    EXPECT_NE(QUENVOSERIAL_IsBlockmode(), 0);
    // Switched off again at the end because the setting outlives this test.
    EXPECT_EQ(QUENVOSERIAL_SetBlockmode(0), QUENVO_OK);
    EXPECT_EQ(QUENVOSERIAL_IsBlockmode(), 0);
}

} // namespace
