// How a failed call's exchange ended, read from the trace's last line, and
// what the tool makes of it: a time-out, a reply maybe still on its way.
#include <gtest/gtest.h>

#include <string>

#include "errors.h"
#include "exchange_ending.h"
#include "result_codes.h"
#include "trace_texts.h"
#include "zelmicspi.h"

using namespace zelmic::tool;
namespace text = zelmic::trace_text;

namespace {

TEST(ExchangeEnding, ReadFromTheLastTraceLine)
{
    const struct {
        std::string line;
        ExchangeEnding ending;
    } cases[] = {
        // Lines as the library writes them: a space after the text.
        {text::lead_timeout + std::string(" "), ExchangeEnding::no_reply},
        {text::length_short + std::string(" 06 00 "), ExchangeEnding::timed_out},
        // A short count whose text begins with a read error's.
        {text::data_short + std::string(" 10 21 "), ExchangeEnding::timed_out},
        {text::data_read_error + std::string(" "), ExchangeEnding::read_failed},
        {text::surplus_short, ExchangeEnding::timed_out},
        {text::surplus_read_error, ExchangeEnding::read_failed},
        {text::lead_read_error, ExchangeEnding::read_failed},
        {text::length_read_error, ExchangeEnding::read_failed},
        {text::write_header_failed, ExchangeEnding::write_failed},
        {text::write_data_failed, ExchangeEnding::write_failed},
        {"TTT 12 Ticks ", ExchangeEnding::complete},
        {text::set_o2_ref, ExchangeEnding::unknown},
        {text::buffer_too_small, ExchangeEnding::unknown},
        {"", ExchangeEnding::unknown},
    };
    for (const auto &c : cases)
        EXPECT_EQ(exchange_ending_of(c.line), c.ending) << '"' << c.line << '"';
}

TEST(ExchangeEnding, AReplyMayBeInFlightOnlyAfterAnExchangeCutShort)
{
    const struct {
        std::int32_t code;
        ExchangeEnding ending;
        bool in_flight;
    } cases[] = {
        {ZELMICSPI_ERR_READ, ExchangeEnding::timed_out, true},
        {ZELMICSPI_ERR_WRITE, ExchangeEnding::write_failed, true},
        // A status word that never came, and out of memory mid-exchange.
        {ZELMICSPI_ERR_LENGTH, ExchangeEnding::timed_out, true},
        {ZELMICSPI_ERR_LENGTH, ExchangeEnding::unknown, true},
        {ZELMICSPI_ERR_EXCEPTION, ExchangeEnding::unknown, true},
        // A whole reply of the wrong length.
        {ZELMICSPI_ERR_LENGTH, ExchangeEnding::complete, false},
        {0x104, ExchangeEnding::complete, false},
        {ZELMICSPI_ERR_EMPTY, ExchangeEnding::complete, false},
        {ZELMICSPI_ERR_HANDLE, ExchangeEnding::unknown, false},
        {-104, ExchangeEnding::unknown, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(may_leave_reply_in_flight(c.code, c.ending), c.in_flight) << c.code;
}

TEST(ExchangeEnding, ATimedOutReplyIsReportedAsATimeOut)
{
    const DeviceError missing_status("w", ZELMICSPI_ERR_LENGTH, ExchangeEnding::timed_out);
    EXPECT_EQ(describe_failure(ZELMICSPI_ERR_LENGTH, ExchangeEnding::timed_out), "-3 (reply did not arrive in time)");
    EXPECT_EQ(failure_exit_status(missing_status), exit_timeout);

    const DeviceError short_reply("w", ZELMICSPI_ERR_LENGTH, ExchangeEnding::complete);
    EXPECT_EQ(describe_failure(ZELMICSPI_ERR_LENGTH, ExchangeEnding::complete), "-3 (reply had the wrong length)");
    EXPECT_EQ(failure_exit_status(short_reply), exit_failure);

    // A read the transport failed is the link's failure, not a time-out.
    EXPECT_EQ(failure_exit_status(DeviceError("r", ZELMICSPI_ERR_READ, ExchangeEnding::read_failed)), exit_failure);
    EXPECT_EQ(failure_exit_status(DeviceError("r", ZELMICSPI_ERR_READ, ExchangeEnding::timed_out)), exit_timeout);
    EXPECT_EQ(failure_exit_status(DeviceError("r", ZELMICSPI_ERR_LENGTH, ExchangeEnding::no_reply)), exit_timeout);
    EXPECT_EQ(describe_failure(ZELMICSPI_ERR_LENGTH, ExchangeEnding::no_reply), "-3 (reply did not arrive in time)");
}

} // namespace
