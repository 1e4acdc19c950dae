/*
 * Takes one listing of the serial devices under the given system root and prints it either as a
 * JSON object or as an aligned table. Both forms mark a missing USB detail, null in the JSON and
 * "-" in the table, instead of leaving it out. Finding no device counts as success.
 */
#include "families.h"

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "errors.h"
#include "json_text.h"
#include "serial_devices.h"

namespace zelmic::tool {

namespace {

using nlohmann::ordered_json;

ordered_json text_or_null(const std::string &text) { return text.empty() ? ordered_json() : ordered_json(text); }

// The names pyserial's port listing uses, so that one reader serves both.
ordered_json port_json(const serial_devices::Present &port)
{
    // A port without USB data still gets all the keys, with nulls, so a reader need not test
    // whether a key exists.
    const auto &usb = port.usb;
    ordered_json entry = {{"device", port.path}, {"aliases", port.aliases}};
    entry["vid"] = usb ? ordered_json(usb->vid) : ordered_json();
    entry["pid"] = usb ? ordered_json(usb->pid) : ordered_json();
    entry["serial_number"] = usb ? text_or_null(usb->serial_number) : ordered_json();
    entry["manufacturer"] = usb ? text_or_null(usb->manufacturer) : ordered_json();
    entry["product"] = usb ? text_or_null(usb->product) : ordered_json();
    // The test is for presence, not value: interface 0 is printed as 0, and null means that no
    // number is known.
    entry["interface"] = usb && usb->interface_number ? ordered_json(*usb->interface_number) : ordered_json();
    entry["location"] = usb ? text_or_null(usb->location) : ordered_json();
    entry["busy"] = port.busy;
    return entry;
}

std::string vid_pid(const serial_devices::Present &port)
{
    if (!port.usb)
        return "-";
    char text[16];
    // Zero padding keeps the usual four-digit form: 0x403 and 0x6001 give "0403:6001".
    std::snprintf(text, sizeof text, "%04x:%04x", port.usb->vid, port.usb->pid);
    return text;
}

std::string or_dash(const std::string &text) { return text.empty() ? "-" : text; }

// One row a port, its columns aligned; the stable names under it.
void print_table(const std::vector<serial_devices::Present> &ports, std::ostream &out)
{
    std::vector<std::vector<std::string>> rows = {
        {"DEVICE", "VID:PID", "SERIAL", "MANUFACTURER", "PRODUCT", "LOCATION", "STATE"}};
    for (const auto &port : ports) {
        const auto &usb = port.usb;
        rows.push_back({port.path, vid_pid(port), or_dash(usb ? usb->serial_number : ""),
                        or_dash(usb ? usb->manufacturer : ""), or_dash(usb ? usb->product : ""),
                        or_dash(usb ? usb->location : ""), port.busy ? "busy" : "free"});
    }
    // The header is a row like the others here, so a column is never narrower than its title.
    std::vector<std::size_t> widths(rows.front().size(), 0);
    for (const auto &row : rows)
        for (std::size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], row[i].size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::string line;
        // Pads to the column's width plus two spaces: "DEVICE" over "/dev/ttyUSB0" gets 12 - 6 + 2
        // = 8. The width is the column's maximum, so the unsigned subtraction can't wrap. The last
        // column gets no padding, which avoids trailing blanks.
        for (std::size_t i = 0; i < rows[r].size(); ++i)
            line += rows[r][i] + (i + 1 < rows[r].size() ? std::string(widths[i] - rows[r][i].size() + 2, ' ') : "");
        out << line << '\n';
        // Row 0 is the header, so row r belongs to ports[r - 1].
        if (r > 0) {
            for (const std::string &alias : ports[r - 1].aliases)
                out << "  " << alias << '\n';
        }
    }
}

} // namespace

int list_ports(const Invocation &invocation, std::ostream &out, std::ostream &)
{
    const std::vector<serial_devices::Present> ports = serial_devices::present(invocation.command.system_root);
    if (invocation.output.json) {
        ordered_json list = ordered_json::array();
        for (const auto &port : ports)
            list.push_back(port_json(port));
        // dump throws on a string that is not valid UTF-8, so the texts are put right first. With
        // no devices this prints an empty "ports" array, not the sentence below.
        out << with_valid_utf8({{"ports", list}}).dump(2) << '\n';
        return exit_ok;
    }
    if (ports.empty()) {
        out << "(no serial devices found)\n";
        return exit_ok;
    }
    print_table(ports, out);
    return exit_ok;
}

} // namespace zelmic::tool
