#include "result_codes.h"

#include <cstdio>

#include "errors.h"
#include "quenvo.h"
#include "zelmicspi.h"

namespace zelmic::tool {

namespace {

// The library's and the transports' own codes, named by their headers'
// lists; null for any other. A code in both lists would be a duplicate case.
const char *known_name(std::int32_t code)
{
#define ZELMIC_NAME_OF(constant, name)                                                                           \
    case constant:                                                                                               \
        return name;
    switch (code) {
        ZELMICSPI_RESULT_CODES(ZELMIC_NAME_OF)
        QUENVO_ERROR_CODES(ZELMIC_NAME_OF)
    default:
        return nullptr;
    }
#undef ZELMIC_NAME_OF
}

} // namespace

bool is_known_result(std::int32_t code) { return known_name(code) != nullptr; }

std::string result_name(std::int32_t code)
{
    const char *name = known_name(code);
    return name != nullptr ? name : "status word from the instrument";
}

int failure_exit_status(std::int32_t code)
{
    // The library says a reply did not arrive when its USB read timed out.
    if (code == ZELMICSPI_ERR_READ || code == QUENVO_ERR_TIMEOUT)
        return exit_timeout;
    return is_known_result(code) ? exit_failure : exit_status_word;
}

std::string failure_name(std::int32_t code, ExchangeEnding ending)
{
    if (code == ZELMICSPI_ERR_LENGTH && ran_out_of_time(ending))
        return "reply did not arrive in time";
    return result_name(code);
}

int failure_exit_status(const DeviceError &e)
{
    if (ran_out_of_time(e.ending()))
        return exit_timeout;
    if (e.ending() == ExchangeEnding::read_failed)
        return exit_failure;
    return e.code() ? failure_exit_status(*e.code()) : exit_failure;
}

namespace {

std::string described(std::int32_t code, const std::string &name)
{
    std::string text = std::to_string(code) + " (";
    // Instruments document their status words in hex.
    if (!is_known_result(code)) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%X, ", static_cast<unsigned>(code));
        text += hex;
    }
    return text + name + ")";
}

} // namespace

std::string describe_result(std::int32_t code) { return described(code, result_name(code)); }

std::string describe_failure(std::int32_t code, ExchangeEnding ending)
{
    return described(code, failure_name(code, ending));
}

} // namespace zelmic::tool
