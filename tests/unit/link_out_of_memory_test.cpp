// Out of memory inside the exchange itself.
#include <gtest/gtest.h>

#include <string>

#include "allocation_failure.h"
#include "scripted_transport.h"
#include "trace_capture.h"
#include "zelmicspi.h"

using scripted::Bytes;
using testsupport::AllocationFailure;
using testsupport::TraceCapture;

namespace {

TEST(OutOfMemory, SurplusAreaAbandonsTheExchange)
{
    scripted::reset();
    TraceCapture trace;
    scripted::queue_usb(scripted::usb_frame(Bytes(12, 0x33)));
    const Bytes request = {0x01};
    uint8_t reply[4];
    uint32_t received = 0;
    const std::size_t reads_before = scripted::usb_reads();
    int32_t result = 0;
    {
        AllocationFailure fail(1);
        result = ZELMICSPI_TransceiveData(3, request.data(), 1, reply, sizeof reply, &received);
        EXPECT_EQ(fail.sizes(), std::vector<std::size_t>{8}) << "the surplus area is sized by the header";
    }
    EXPECT_EQ(result, ZELMICSPI_ERR_LENGTH);
    EXPECT_EQ(received, 4u) << "the reply had been delivered before the surplus";
    EXPECT_EQ(scripted::usb_reads() - reads_before, 3u) << "no surplus read after the failed allocation";
    EXPECT_EQ(trace.lines().back(), "<<< 33 33 33 33 ") << "nothing traced after the failed allocation";
}

TEST(OutOfMemory, SerialCopyAbandonsTheExchange)
{
    scripted::reset();
    TraceCapture trace;
    const Bytes request = {0x4F, 1, 2, 3, 4, 5, 6, 0x06, 0x25};
    uint8_t reply[8];
    uint32_t received = 0;
    AllocationFailure fail(1);
    EXPECT_EQ(ZELMICSPI_TransceiveData(0x10000000, request.data(), 9, reply, 8, &received), ZELMICSPI_ERR_LENGTH);
    EXPECT_TRUE(scripted::serial_calls().empty());
    EXPECT_TRUE(trace.lines().empty());
}

} // namespace
