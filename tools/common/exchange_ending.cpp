#include "exchange_ending.h"

#include <string_view>

#include "trace_texts.h"
#include "zelmicspi.h"

namespace zelmic::tool {

namespace {

// A line that is text and then nothing but bytes: a short count is traced
// with the bytes that did arrive.
bool starts_with_text(std::string_view line, std::string_view text)
{
    return line.substr(0, text.size()) == text && (line.size() == text.size() || line[text.size()] == ' ');
}

} // namespace

bool may_leave_reply_in_flight(std::int32_t code, ExchangeEnding ending)
{
    const bool exchange_cut_short = code == ZELMICSPI_ERR_WRITE || code == ZELMICSPI_ERR_READ ||
                                    code == ZELMICSPI_ERR_LENGTH || code == ZELMICSPI_ERR_EXCEPTION;
    return exchange_cut_short && ending != ExchangeEnding::complete;
}

ExchangeEnding exchange_ending_of(std::string line)
{
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    namespace text = trace_text;
    // A short count is the USB transport's time-out: the read returned what
    // had come by then. Tested before the read errors, which some of them
    // begin with ("+++ read frame data failed").
    if (starts_with_text(line, text::lead_timeout))
        return ExchangeEnding::no_reply;
    for (std::string_view short_count : {text::length_short, text::data_short, text::surplus_short}) {
        if (starts_with_text(line, short_count))
            return ExchangeEnding::timed_out;
    }
    for (std::string_view error :
         {text::lead_read_error, text::length_read_error, text::data_read_error, text::surplus_read_error}) {
        if (line == error)
            return ExchangeEnding::read_failed;
    }
    if (line == text::write_header_failed || line == text::write_data_failed)
        return ExchangeEnding::write_failed;
    // The duration closes every exchange that read its reply whole.
    if (line.compare(0, text::duration_before.size(), text::duration_before) == 0)
        return ExchangeEnding::complete;
    return ExchangeEnding::unknown;
}

} // namespace zelmic::tool
