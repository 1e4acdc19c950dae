/*
 * Sends one command, chosen by its numeric code, in one of four ways: read, write, both, or a
 * method call. Each function first reports the command, then passes the library's result to check,
 * which throws on failure, so an outcome enters the report only after the call succeeded.
 */
#include <cstdio>

#include <nlohmann/json.hpp>

#include "command_code.h"
#include "families.h"
#include "hex.h"
#include "zelmicspi.h"

namespace zelmic::tool {

namespace {

void add_command(const CommandArgs &args, Report &report)
{
    std::string text = format_command_code(args.code);
    // A code without a name is still accepted: the JSON then carries a null name and the text
    // shows the bare code.
    std::string name = command_name(args.code);
    // The code as a number, as every number in the JSON; its name beside it.
    nlohmann::ordered_json command = {{"code", args.code},
                                      {"name", name.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(name)}};
    report.add("command", command, "command", name.empty() ? text : text + " (" + name + ")");
}

// The library wants a pointer even where a length of 0 means it reads none.
const std::uint8_t *payload(const std::vector<std::uint8_t> &bytes)
{
    static const std::uint8_t none = 0;
    return bytes.empty() ? &none : bytes.data();
}

std::string call_name(const char *name, std::uint16_t code) { return name + std::string(" of ") + format_command_code(code); }

} // namespace

void generic_read(std::uint32_t handle, const CommandArgs &args, Report &report)
{
    add_command(args, report);
    // At least one byte is allocated so that data() points at real storage when the size is 0. The
    // call is still told args.size, not the vector's length.
    std::vector<std::uint8_t> reply(args.size > 0 ? args.size : 1);
    // The call hands the count to the exchange as it finds it.
    std::uint32_t received = 0;
    check(SimpleRead(handle, args.code, reply.data(), args.size, &received), call_name("SimpleRead", args.code));
    add_reply(report, "data", reply.data(), args.size, received);
}

void generic_write(std::uint32_t handle, const CommandArgs &args, Report &report)
{
    add_command(args, report);
    check(SimpleWrite(handle, args.code, payload(args.bytes), static_cast<std::uint32_t>(args.bytes.size())),
          call_name("SimpleWrite", args.code));
    std::string data = format_hex(args.bytes);
    // An empty payload stays an empty string in the JSON; only the text for people says "(no
    // data)".
    report.add("written", data, "written", data.empty() ? "(no data)" : data);
}

void generic_read_write(std::uint32_t handle, const CommandArgs &args, Report &report)
{
    add_command(args, report);
    report.add("write_flag", args.write_flag, "write flag", args.write_flag ? "set" : "clear");
    std::vector<std::uint8_t> reply(args.size > 0 ? args.size : 1);
    std::uint32_t received = 0;
    check(SimpleReadWrite(handle, args.code, args.write_flag ? 1u : 0u, payload(args.bytes),
                          static_cast<std::uint32_t>(args.bytes.size()), reply.data(), args.size, &received),
          call_name("SimpleReadWrite", args.code));
    // Without room for a reply there are no bytes to show. A nonzero result has already thrown in
    // check, so the status can be the constant 0.
    if (args.size > 0)
        add_reply(report, "data", reply.data(), args.size, received);
    else
        report.add("status", 0, "status", "0 (accepted)");
}

void generic_call(std::uint32_t handle, const CommandArgs &args, Report &report)
{
    add_command(args, report);
    // Two results are in play: the return value says whether the call itself worked and goes to
    // check, while this one is filled in by the call and is reported as it stands, even when it is
    // negative or nonzero.
    std::int32_t result = 0;
    check(ZELMICSPI_CallMethod(handle, &result, args.code, payload(args.bytes),
                               static_cast<std::uint32_t>(args.bytes.size())),
          call_name("ZELMICSPI_CallMethod", args.code));
    char text[48];
    // Shows the same 32 bits twice, so -1 reads "-1 (0xFFFFFFFF)". The longest text, "-2147483648
    // (0x80000000)", takes 24 characters.
    std::snprintf(text, sizeof text, "%d (0x%08X)", static_cast<int>(result), static_cast<unsigned>(result));
    report.add("result", result, "result", text);
}

} // namespace zelmic::tool
