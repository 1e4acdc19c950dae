/*
 * Sends the caller's bytes as they are, entering them in the report first, so the request is
 * already there if check throws.
 */
#include "families.h"
#include "hex.h"
#include "zelmicspi.h"

namespace zelmic::tool {

void raw_exchange(std::uint32_t handle, const CommandArgs &args, Report &report)
{
    report.add("request", format_hex(args.bytes), "request", format_hex(args.bytes));
    // Never empty, so data() stays usable when args.size is 0.
    std::vector<std::uint8_t> reply(args.size > 0 ? args.size : 1);
    std::uint32_t received = 0;
    check(ZELMICSPI_TransceiveData(handle, args.bytes.data(), static_cast<std::uint32_t>(args.bytes.size()),
                                   reply.data(), args.size, &received),
          "the exchange (ZELMICSPI_TransceiveData)");
    add_reply(report, "reply", reply.data(), args.size, received);
}

} // namespace zelmic::tool
