#include "timestamp.h"

#include <cstdio>

namespace zelmic::tool {

std::string utc_timestamp(std::chrono::system_clock::time_point when)
{
    using namespace std::chrono;
    // The civil date from days since 1970, without the C library's time
    // calls, whose thread-safe forms differ between systems.
    const auto ms = duration_cast<milliseconds>(when.time_since_epoch()).count();
    long long days = ms / 86400000;
    long long in_day = ms % 86400000;
    if (in_day < 0) {
        in_day += 86400000;
        --days;
    }
    const long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long day = doy - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);

    char text[128];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%03lldZ", year, month, day,
                  in_day / 3600000, in_day / 60000 % 60, in_day / 1000 % 60, in_day % 1000);
    return text;
}

} // namespace zelmic::tool
