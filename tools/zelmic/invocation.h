// What one run of the tool was asked to do, fully checked: every code and
// byte string has been parsed before anything is opened or sent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelmic::tool {

enum class Link { usb, serial };

// --find: which instrument to open, among the ports the patterns name.
struct FindOptions {
    std::optional<std::uint32_t> serial_number;
    std::optional<std::uint16_t> ident;
    // VID:PID ("0403:6001") or a path pattern ("/dev/serial/by-id/usb-Acme*").
    std::vector<std::string> patterns;
};

struct ConnectionOptions {
    Link link = Link::usb;
    std::string device; // empty: the built-in simulator, or the one found
    std::optional<FindOptions> find;
    bool reconnect = false; // reopen a line that went away (polling, batch)
    std::uint32_t baud = 0; // 0: the transport's default
    bool block_mode = false;
    std::optional<std::uint32_t> timeout_ms;
};

struct OutputOptions {
    bool json = false;
    bool log = false;   // keep the trace file and print its path
    bool trace = false; // print the run's trace lines
    bool dump = false;  // replies also as hexdump -C shows them
};

enum class Action {
    demo,
    identify,
    box_serial,
    no2_get,
    no2_set,
    o2ref_get,
    o2ref_set,
    boxes,
    read,
    write,
    read_write,
    call,
    raw,
    trace,
    ports,
    batch,
};

struct CommandArgs {
    Action action = Action::demo;
    std::uint16_t code = 0;
    std::vector<std::uint8_t> bytes; // payload, record or raw request
    std::uint32_t size = 0;          // reply capacity in bytes
    bool write_flag = false;
    std::uint32_t capacity = 0; // box list, in entries
    std::string file;           // trace: the trace file, empty: the library's; batch: the batch file, -: stdin
    bool keep_going = false;    // batch: run the lines after one that failed
    bool follow = false;        // trace: keep reading as the file grows
    bool summary = false;       // trace: counts instead of rows
    std::string system_root = "/"; // ports: where /dev and /sys are
    // Polling: a reading every interval_ms, count of them (0: until
    // interrupted); none set: one reading.
    std::optional<std::uint32_t> interval_ms;
    std::uint32_t count = 0;
};

struct Invocation {
    ConnectionOptions connection;
    OutputOptions output;
    CommandArgs command;
};

} // namespace zelmic::tool
