// Several threads issuing command calls at once: the exchange lock keeps
// their exchanges from interleaving on the transport, whatever the handle,
// and every call gets its own reply. Direct ZELMICSPI_TransceiveData calls
// take no lock, and the scripted transport does see them overlap.
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "command_fixture.h"
#include "wire_format.h"

using namespace commandtest;

namespace {

// The instrument answers a command request with its code (the command word
// without the write flag) and the code's complement, so that a reply that
// reached the wrong call shows.
Bytes answer_for(const Bytes &request)
{
    namespace wire = zelmic::wire;
    if (request.size() < wire::command_header_size || request[0] != wire::command_lead_byte)
        return status_reply(0, Bytes(4, 0));
    const std::uint32_t code = wire::load_le16(request.data() + wire::command_word_offset) & ~wire::command_write_flag;
    return le32(code) + le32(~code);
}

scripted::SerialReply serial_answer(const scripted::SerialCall &call)
{
    scripted::SerialReply reply;
    reply.bytes = answer_for(call.request);
    return reply;
}

enum class Handles { OneUsb, OneSerial, ManyOfBoth };

void PrintTo(Handles h, std::ostream *os)
{
    *os << (h == Handles::OneUsb ? "OneUsb" : h == Handles::OneSerial ? "OneSerial" : "ManyOfBoth");
}

class CommandCalls : public CommandTest, public testing::WithParamInterface<Handles> {
protected:
    static constexpr int kThreads = 8;
    static constexpr int kCallsEach = 40;

    void SetUp() override
    {
        CommandTest::SetUp();
        scripted::set_usb_responder([](std::uint32_t, const Bytes &request) { return usb_frame(answer_for(request)); });
        scripted::set_serial_responder(
            [](const scripted::SerialCall &call) { return serial_answer(call); });
        // Every transport call pauses, so that an exchange left unguarded
        // would meet another one in the middle.
        scripted::set_call_delay_us(30);
    }

    static std::uint32_t handle_of(int thread)
    {
        const auto t = static_cast<std::uint32_t>(thread);
        switch (GetParam()) {
        case Handles::OneUsb:
            return kUsb;
        case Handles::OneSerial:
            return kSerial;
        case Handles::ManyOfBoth:
            break;
        }
        return t % 2 == 0 ? 1 + t / 2 : (ZELMICSPI_SERIAL_HANDLE_BIT | (1 + t / 2));
    }

    // One call of the thread's own code; true when its reply was its own.
    static bool one_call(std::uint32_t handle, std::uint32_t code, int kind)
    {
        const Bytes expected = le32(code) + le32(~code);
        switch (kind % 4) {
        case 0: {
            Bytes buffer(8);
            std::uint32_t received = 0;
            return SimpleRead(handle, code, buffer.data(), 8, &received) == 0 && received == 8 && buffer == expected;
        }
        case 1: {
            std::int32_t value = 0;
            return ZELMICSPI_CallMethod(handle, &value, code, nullptr, 0) == 0 &&
                   value == static_cast<std::int32_t>(code);
        }
        case 2: {
            // The status word is the code, so the call returns it.
            const std::uint8_t data[] = {0x01};
            return SimpleWrite(handle, code, data, 1) == static_cast<std::int32_t>(code);
        }
        default: {
            Bytes rx(8);
            std::uint32_t received = 0;
            return SimpleReadWrite(handle, code, 0, nullptr, 0, rx.data(), 8, &received) == 0 && rx == expected;
        }
        }
    }
};

TEST_P(CommandCalls, NeverInterleaveAndEachGetsItsOwnReply)
{
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &wrong] {
            const std::uint32_t handle = handle_of(t);
            for (int i = 0; i < kCallsEach; ++i) {
                const auto code = static_cast<std::uint32_t>(0x1000 + t * 0x40 + i);
                if (!one_call(handle, code, t + i))
                    wrong.fetch_add(1);
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    EXPECT_FALSE(scripted::overlap_seen());
    EXPECT_EQ(wrong.load(), 0) << "calls that got another call's reply or failed";
    const std::size_t exchanges = scripted::usb_writes().size() / 2 + scripted::serial_calls().size();
    EXPECT_EQ(exchanges, static_cast<std::size_t>(kThreads * kCallsEach));
}

TEST_P(CommandCalls, IdentificationTakesTheLockToo)
{
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &wrong] {
            const std::uint32_t handle = handle_of(t);
            for (int i = 0; i < kCallsEach / 4; ++i) {
                std::uint16_t ident = 1;
                std::uint32_t serial = 1;
                if (ZELMICSPI_GetIdent(handle, &ident) != 0 || ZELMICSPI_GetSerialNumber(handle, &serial) != 0)
                    wrong.fetch_add(1);
                if (!one_call(handle, static_cast<std::uint32_t>(0x2000 + t * 0x40 + i), i))
                    wrong.fetch_add(1);
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    EXPECT_FALSE(scripted::overlap_seen());
    EXPECT_EQ(wrong.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Concurrency, CommandCalls,
                         testing::Values(Handles::OneUsb, Handles::OneSerial, Handles::ManyOfBoth),
                         [](const testing::TestParamInfo<Handles> &param) {
                             std::ostringstream name;
                             PrintTo(param.param, &name);
                             return name.str();
                         });

// The exchange itself takes no lock. A second thread's exchange started in
// the middle of the first one, at a fixed point, is seen as an overlap: the
// check the tests above rely on does work.
class ConcurrentDirectExchanges : public CommandTest {
protected:
    static std::int32_t exchange(std::uint32_t handle, std::uint16_t word, Bytes &reply)
    {
        const Bytes request = command_request(word);
        reply.assign(8, 0);
        std::uint32_t received = 0;
        return ZELMICSPI_TransceiveData(handle, request.data(), 9, reply.data(), 8, &received);
    }

    // Run the second exchange, on its own thread, from the first pause at
    // which ready() holds.
    template <typename Ready>
    void interrupt_once(std::uint32_t handle, Ready ready)
    {
        scripted::set_pause_hook([this, handle, ready] {
            if (!ready() || fired.exchange(true))
                return;
            std::thread second([this, handle] { secondResult = exchange(handle, 0x2222, secondReply); });
            second.join();
        });
    }

    std::atomic<bool> fired{false};
    std::int32_t secondResult = 1;
    Bytes secondReply;
};

TEST_F(ConcurrentDirectExchanges, OverlapOnUsbMixesTheReplies)
{
    scripted::set_usb_responder([](std::uint32_t, const Bytes &request) { return usb_frame(answer_for(request)); });
    // Once the first request is out and its reply waits in the transport.
    interrupt_once(kUsb, [] { return scripted::usb_pending_bytes() > 0; });
    Bytes firstReply;
    EXPECT_EQ(exchange(kUsb, 0x1111, firstReply), 0);
    ASSERT_TRUE(fired.load());
    EXPECT_TRUE(scripted::overlap_seen());
    EXPECT_EQ(secondResult, 0);
    EXPECT_EQ(firstReply, answer_for(command_request(0x2222))) << "each took the other's reply";
    EXPECT_EQ(secondReply, answer_for(command_request(0x1111)));
}

TEST_F(ConcurrentDirectExchanges, OverlapOnTheSerialLineIsSeen)
{
    scripted::set_serial_responder(
        [](const scripted::SerialCall &call) { return serial_answer(call); });
    interrupt_once(kSerial, [] { return true; });
    Bytes firstReply;
    EXPECT_EQ(exchange(kSerial, 0x1111, firstReply), 0);
    ASSERT_TRUE(fired.load());
    EXPECT_TRUE(scripted::overlap_seen());
    EXPECT_EQ(secondResult, 0);
}

} // namespace

namespace {

// While a command call holds the exchange lock, the calls that take none
// (the direct exchange, Close, SetTimeout and the trace calls) complete on
// another thread. Were one of them to wait for the lock, the command call,
// which waits here for them, would never let it go: the wait is bounded.
using ConcurrentUnlockedCalls = CommandTest;

TEST_F(ConcurrentUnlockedCalls, DoNotWaitForTheExchangeLock)
{
    std::atomic<bool> fired{false};
    bool completed = false;
    scripted::set_usb_responder([](std::uint32_t, const Bytes &request) { return usb_frame(answer_for(request)); });
    scripted::set_pause_hook([&fired, &completed] {
        if (fired.exchange(true))
            return;
        completed = completes_on_another_thread([] {
            const std::uint8_t request[] = {0x42};
            std::uint8_t reply[6];
            std::uint32_t received = 0;
            ZELMICSPI_TransceiveData(kSerial, request, 1, reply, sizeof reply, &received);
            ZELMICSPI_Close(7);
            ZELMICSPI_SetTimeout(7, 500);
            LogData(testsupport::utf16("APP").c_str(), nullptr, 0);
            zelmicspi_char16 line[16];
            ZELMICSPI_GetLogLine(line, sizeof line);
            ZELMICSPI_SetLogCallback(nullptr);
        });
    });
    Bytes buffer(8);
    std::uint32_t received = 0;
    EXPECT_EQ(SimpleRead(kUsb, 0x2506, buffer.data(), 8, &received), 0);
    ASSERT_TRUE(fired.load());
    EXPECT_TRUE(completed) << "a call without the lock waited for it";
    EXPECT_EQ(scripted::usb_closes(), std::vector<std::uint32_t>{7});
    EXPECT_EQ(scripted::usb_timeouts(), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{7, 500}}));
}

} // namespace
