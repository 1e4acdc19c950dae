// What the subcommands show of a reply, run in-process on the library's core
// against the scripted transport. A serial transport may claim more bytes
// than the buffer holds; the library cuts the count to the capacity, and the
// tool shows no more than that either.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "families/families.h"
#include "scripted_transport.h"
#include "zelmicspi.h"

using namespace zelmic::tool;

namespace {

constexpr std::uint32_t kSerial = ZELMICSPI_SERIAL_HANDLE_BIT | 5;

nlohmann::json printed(const Report &report)
{
    std::ostringstream out;
    std::ostringstream err;
    report.print(out, err, true);
    return nlohmann::json::parse(out.str());
}

TEST(Reply, ShowsNoMoreBytesThanTheCapacityWhateverTheCountSays)
{
    const struct {
        const char *name;
        void (*run)(std::uint32_t, const CommandArgs &, Report &);
        const char *key;
        std::uint32_t capacity;
        const char *shown;
    } cases[] = {
        {"raw", raw_exchange, "reply", 4, "A1 A2 A3 A4"},
        {"read", generic_read, "data", 4, "A1 A2 A3 A4"},
        {"read-write", generic_read_write, "data", 4, "A1 A2 A3 A4"},
        // The tool's buffer is never empty, but the call was given no room.
        {"read, no room", generic_read, "data", 0, ""},
    };
    for (const auto &c : cases) {
        scripted::reset();
        scripted::queue_serial_claiming({0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6}, 5000);
        CommandArgs args;
        args.code = 0x2506;
        args.bytes = {0x01};
        args.size = c.capacity;
        Report report;
        c.run(kSerial, args, report);
        const nlohmann::json document = printed(report);
        EXPECT_EQ(document["received"], c.capacity) << c.name;
        EXPECT_EQ(document[c.key], c.shown) << c.name;
    }
}

} // namespace
