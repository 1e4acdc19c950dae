// The subcommands, one family of library calls per file. Each sends its
// calls on an open handle, adds what it learned to the report as it goes,
// and throws DeviceError at the first call that does not succeed.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "invocation.h"
#include "report.h"

namespace zelmic::tool {

// Throws DeviceError "<what> failed: <code> (<name>)" unless result is 0,
// with how the call's exchange ended (the trace's last line tells).
void check(std::int32_t result, const std::string &what);

// Identification: fills the library's current identity, which every later
// command request carries; returns the serial number read.
std::uint32_t identify(std::uint32_t handle, Report &report);

// Typed settings.
void read_box_serial(std::uint32_t handle, Report &report);
// Reads the NO2 addition or the O2 reference, as action names, and returns it.
std::vector<std::uint8_t> read_record(std::uint32_t handle, Action action, Report &report);
void write_record(std::uint32_t handle, Action action, const std::vector<std::uint8_t> &record, Report &report);
void list_boxes(std::uint32_t handle, std::uint32_t capacity, Report &report);

// Generic command access, by command code.
void generic_read(std::uint32_t handle, const CommandArgs &args, Report &report);
void generic_write(std::uint32_t handle, const CommandArgs &args, Report &report);
void generic_read_write(std::uint32_t handle, const CommandArgs &args, Report &report);
void generic_call(std::uint32_t handle, const CommandArgs &args, Report &report);

// The link: raw bytes, no identity.
void raw_exchange(std::uint32_t handle, const CommandArgs &args, Report &report);

void demo(std::uint32_t handle, Report &report);

// zelmic ports: lists the serial devices present, marked busy where another
// program holds them, and returns the exit status.
int list_ports(const Invocation &invocation, std::ostream &out, std::ostream &err);

// zelmic trace: reads the trace file, prints it as exchanges (rows, JSON
// objects or a summary) and returns the exit status.
int read_trace(const Invocation &invocation, std::ostream &out, std::ostream &err);

} // namespace zelmic::tool
