// Out of memory in the command calls: each working buffer a call obtains is
// refused in turn, in the call itself or in the exchange it makes. The call
// must stop there: the entering call's result code, nothing more sent, read
// or traced, and the exchange lock free for the next thread.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "allocation_failure.h"
#include "command_fixture.h"

using namespace commandtest;
using testsupport::AllocationFailure;

namespace {

struct Allocation {
    const char *what;
    std::size_t size;
};

struct Scenario {
    const char *name;
    std::function<void()> script;       // what the instrument would answer
    std::function<std::int32_t()> call; // the call the application enters
    std::vector<Allocation> allocations; // in the order the call makes them
    std::int32_t outOfMemory;
};

const zelmicspi_record7 kRecord = {{1, 2, 3, 4, 5, 6, 7}};

std::int32_t simple_read(std::uint32_t handle)
{
    std::uint8_t buffer[4];
    std::uint32_t received = 0;
    return SimpleRead(handle, 0x2506, buffer, sizeof buffer, &received);
}

std::int32_t simple_write(std::uint32_t handle)
{
    const std::uint8_t data[7] = {1, 2, 3, 4, 5, 6, 7};
    return SimpleWrite(handle, 0x2506, data, sizeof data);
}

std::int32_t simple_read_write(std::uint32_t handle)
{
    const std::uint8_t data[2] = {1, 2};
    std::uint8_t rx[4];
    std::uint32_t received = 0;
    return SimpleReadWrite(handle, 0x2506, 1, data, sizeof data, rx, sizeof rx, &received);
}

std::int32_t call_method(std::uint32_t handle)
{
    const std::uint8_t data[3] = {1, 2, 3};
    std::int32_t value = 0;
    return ZELMICSPI_CallMethod(handle, &value, 0x2605, data, sizeof data);
}

std::int32_t get_box_list(std::uint32_t handle)
{
    std::uint8_t leading = 0;
    std::uint8_t list[4];
    return ZELMICSPI_GetBoxList(handle, &leading, list, 2);
}

void usb_reply(std::size_t size)
{
    scripted::queue_usb(usb_frame(Bytes(size, 0)));
}

void serial_reply(std::size_t size)
{
    scripted::queue_serial(Bytes(size, 0), 0);
}

// On USB every reply is longer than the call's reply area, so that the
// exchange's surplus area is among the allocations; on the serial line
// (outside block mode) the exchange's own allocation is the request copy.
const std::vector<Scenario> kScenarios = {
    {"SimpleReadUsb", [] { usb_reply(6); }, [] { return simple_read(kUsb); }, {{"Request", 9}, {"Surplus", 2}},
     ZELMICSPI_ERR_LENGTH},
    {"SimpleWriteUsb", [] { usb_reply(40); }, [] { return simple_write(kUsb); },
     {{"Request", 16}, {"Reply", 32}, {"Surplus", 8}}, ZELMICSPI_ERR_LENGTH},
    {"SimpleReadWriteUsb", [] { usb_reply(6); }, [] { return simple_read_write(kUsb); },
     {{"Request", 11}, {"Reply", 4}, {"Surplus", 2}}, ZELMICSPI_ERR_LENGTH},
    {"CallMethodUsb", [] { usb_reply(1030); }, [] { return call_method(kUsb); },
     {{"Request", 12}, {"Reply", 1024}, {"Surplus", 6}}, ZELMICSPI_ERR_LENGTH},
    {"GetIdentUsb", [] { usb_reply(8); },
     [] {
         std::uint16_t ident = 0;
         return ZELMICSPI_GetIdent(kUsb, &ident);
     },
     {{"Surplus", 2}}, ZELMICSPI_ERR_LENGTH},
    {"GetSerialNumberUsb", [] { usb_reply(10); },
     [] {
         std::uint32_t serial = 0;
         return ZELMICSPI_GetSerialNumber(kUsb, &serial);
     },
     {{"Surplus", 2}}, ZELMICSPI_ERR_LENGTH},
    {"GetNO2AdditionUsb", [] { usb_reply(9); },
     [] {
         zelmicspi_record7 record;
         return ZELMICSPI_GetNO2Addition(kUsb, &record);
     },
     {{"Request", 9}, {"Surplus", 2}}, ZELMICSPI_ERR_LENGTH},
    {"SetNO2AdditionUsb", [] { usb_reply(40); }, [] { return ZELMICSPI_SetNO2Addition(kUsb, kRecord); },
     {{"Request", 16}, {"Reply", 32}, {"Surplus", 8}}, ZELMICSPI_ERR_EXCEPTION},
    {"SetO2RefUsb", [] { usb_reply(40); }, [] { return ZELMICSPI_SetO2Ref(kUsb, kRecord); },
     {{"Request", 16}, {"Reply", 32}, {"Surplus", 8}}, ZELMICSPI_ERR_EXCEPTION},
    {"GetBoxListUsb", [] { usb_reply(8); }, [] { return get_box_list(kUsb); },
     {{"BoxList", 5}, {"Request", 9}, {"Reply", 5}, {"Surplus", 3}}, ZELMICSPI_ERR_EXCEPTION},

    {"SimpleReadSerial", [] { serial_reply(4); }, [] { return simple_read(kSerial); },
     {{"Request", 9}, {"Copy", 9}}, ZELMICSPI_ERR_LENGTH},
    {"SimpleWriteSerial", [] { serial_reply(4); }, [] { return simple_write(kSerial); },
     {{"Request", 16}, {"Reply", 32}, {"Copy", 16}}, ZELMICSPI_ERR_LENGTH},
    {"SimpleReadWriteSerial", [] { serial_reply(4); }, [] { return simple_read_write(kSerial); },
     {{"Request", 11}, {"Reply", 4}, {"Copy", 11}}, ZELMICSPI_ERR_LENGTH},
    {"CallMethodSerial", [] { serial_reply(8); }, [] { return call_method(kSerial); },
     {{"Request", 12}, {"Reply", 1024}, {"Copy", 12}}, ZELMICSPI_ERR_LENGTH},
    {"GetIdentSerial", [] { serial_reply(6); },
     [] {
         std::uint16_t ident = 0;
         return ZELMICSPI_GetIdent(kSerial, &ident);
     },
     {{"Copy", 1}}, ZELMICSPI_ERR_LENGTH},
    {"GetSerialNumberBoxSerial", [] { serial_reply(4); },
     [] {
         std::uint8_t serial[4];
         return ZELMICSPI_GetSerialNumberBox(kSerial, serial);
     },
     {{"Request", 9}, {"Copy", 9}}, ZELMICSPI_ERR_LENGTH},
    {"SetO2RefSerial", [] { serial_reply(4); }, [] { return ZELMICSPI_SetO2Ref(kSerial, kRecord); },
     {{"Request", 16}, {"Reply", 32}, {"Copy", 16}}, ZELMICSPI_ERR_EXCEPTION},
    {"GetBoxListSerial", [] { serial_reply(5); }, [] { return get_box_list(kSerial); },
     {{"BoxList", 5}, {"Request", 9}, {"Reply", 5}, {"Copy", 9}}, ZELMICSPI_ERR_EXCEPTION},
};

// What had been sent, read and traced at a moment.
struct Activity {
    std::size_t usbWrites = 0, usbReads = 0, serialCalls = 0, traceLines = 0;
    bool operator==(const Activity &o) const
    {
        return usbWrites == o.usbWrites && usbReads == o.usbReads && serialCalls == o.serialCalls &&
               traceLines == o.traceLines;
    }
};

void PrintTo(const Activity &a, std::ostream *os)
{
    *os << "{writes " << a.usbWrites << ", reads " << a.usbReads << ", serial calls " << a.serialCalls
        << ", trace lines " << a.traceLines << "}";
}

class CallOutOfMemory : public CommandTest {
protected:
    Activity activity() const
    {
        return {scripted::usb_writes().size(), scripted::usb_reads(), scripted::serial_calls().size(),
                trace.lines().size()};
    }

    // A command call from another thread completes: nobody holds the
    // exchange lock (it is re-entrant, so this thread would get it anyway).
    static void expect_exchange_lock_free()
    {
        EXPECT_TRUE(completes_on_another_thread([] { simple_read(kSerial); })) << "the exchange lock is still held";
    }
};

void PrintTo(const Scenario &s, std::ostream *os) { *os << s.name; }

using AllocationCase = std::tuple<Scenario, std::size_t>;

class EachAllocation : public CallOutOfMemory, public testing::WithParamInterface<AllocationCase> {};

TEST_P(EachAllocation, AbandonsTheWholeCall)
{
    const auto &[s, index] = GetParam();
    s.script();
    Activity atRefusal;
    bool refused = false;
    std::vector<std::size_t> asked;
    std::int32_t result = 0;
    {
        AllocationFailure fail(static_cast<int>(index + 1), [&] {
            atRefusal = activity();
            refused = true;
        });
        result = s.call();
        asked = fail.sizes();
    }
    ASSERT_TRUE(refused);
    EXPECT_EQ(result, s.outOfMemory);
    ASSERT_EQ(asked.size(), index + 1);
    EXPECT_EQ(asked.back(), s.allocations[index].size) << "refused the " << s.allocations[index].what;
    EXPECT_EQ(activity(), atRefusal) << "nothing sent, read or traced after the refusal";
    expect_exchange_lock_free();
}

std::vector<AllocationCase> each_allocation()
{
    std::vector<AllocationCase> cases;
    for (const Scenario &s : kScenarios)
        for (std::size_t i = 0; i < s.allocations.size(); ++i)
            cases.emplace_back(s, i);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(OutOfMemory, EachAllocation, testing::ValuesIn(each_allocation()),
                         [](const testing::TestParamInfo<AllocationCase> &param) {
                             const Scenario &s = std::get<0>(param.param);
                             return std::string(s.name) + "_" + s.allocations[std::get<1>(param.param)].what;
                         });

class Allocations : public CallOutOfMemory, public testing::WithParamInterface<Scenario> {};

// The table above refuses every allocation the call makes, and no other.
TEST_P(Allocations, AreTheListedOnes)
{
    const Scenario &s = GetParam();
    s.script();
    std::vector<std::size_t> asked;
    {
        AllocationFailure count(0);
        s.call();
        asked = count.sizes();
    }
    std::vector<std::size_t> listed;
    for (const Allocation &a : s.allocations)
        listed.push_back(a.size);
    EXPECT_EQ(asked, listed);
}

INSTANTIATE_TEST_SUITE_P(OutOfMemory, Allocations, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario> &param) { return std::string(param.param.name); });

TEST_F(CallOutOfMemory, BoxListTooLargeToObtainIsRefusedBeforeItsLine)
{
    std::uint8_t leading = 0xEE;
    std::uint8_t list[2] = {0xEE, 0xEE};
    std::int32_t result = 0;
    std::vector<std::size_t> asked;
    {
        AllocationFailure fail(1);
        result = ZELMICSPI_GetBoxList(kUsb, &leading, list, 0x7FFFFFFF);
        asked = fail.sizes();
    }
    EXPECT_EQ(result, ZELMICSPI_ERR_EXCEPTION);
    EXPECT_EQ(asked, std::vector<std::size_t>{0xFFFFFFFFu});
    EXPECT_TRUE(trace.lines().empty()) << "no \"III\" line";
    EXPECT_TRUE(scripted::usb_writes().empty());
    EXPECT_EQ(leading, 0xEE);
    expect_exchange_lock_free();
}

TEST_F(CallOutOfMemory, AnnouncedReplyTooLargeToDrainUnderASetter)
{
    // The surplus area is sized by the instrument's header alone.
    scripted::queue_usb(usb_frame_announcing(0xFFFFFFF0u, status_reply(0, Bytes(28, 0))));
    std::int32_t result = 0;
    std::vector<std::size_t> asked;
    {
        AllocationFailure fail(3);
        result = ZELMICSPI_SetNO2Addition(kUsb, kRecord);
        asked = fail.sizes();
    }
    EXPECT_EQ(result, ZELMICSPI_ERR_EXCEPTION) << "not SimpleWrite's own reading of the reply";
    EXPECT_EQ(asked.back(), 0xFFFFFFF0u - 32);
    expect_exchange_lock_free();
}

} // namespace
