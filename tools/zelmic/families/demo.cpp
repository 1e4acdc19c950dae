#include "families.h"
#include "hex.h"

namespace zelmic::tool {

// A tour of the families. A write is seen to take effect: the demo writes an
// NO2 addition changed in its last byte, reads it back, and then writes the
// value it found, so that it can be run against a real instrument and leave
// it as it was.
void demo(std::uint32_t handle, Report &report)
{
    identify(handle, report);
    read_box_serial(handle, report);
    const std::vector<std::uint8_t> found = read_record(handle, Action::no2_get, report);
    read_record(handle, Action::o2ref_get, report);

    std::vector<std::uint8_t> changed = found;
    changed.back() = static_cast<std::uint8_t>(changed.back() + 1);
    write_record(handle, Action::no2_set, changed, report);
    // The read-back and the restoring write have lines of their own, so the
    // steps of the record's own calls are left out of the report.
    Report steps;
    const std::vector<std::uint8_t> read_back = read_record(handle, Action::no2_get, steps);
    const std::string read_text = format_hex(read_back);
    report.add("no2_addition_read_back", read_text, "NO2 addition read",
               read_text + (read_back == changed ? " (as written)" : " (NOT as written)"));
    write_record(handle, Action::no2_set, found, steps);
    report.add("no2_addition_restored", format_hex(found), "NO2 addition restored", format_hex(found));

    list_boxes(handle, 16, report);
}

} // namespace zelmic::tool
