/*
 * Reads and writes the typed settings, each through its own library call, and reports them as hex
 * text. For the two records, the action selects both the library call and the report's key and
 * label. Callers see a record as a byte vector, so what read_record returns can be passed straight
 * back to write_record, as the demo does to restore a value.
 */
#include <cstdio>
#include <cstring>

#include "errors.h"
#include "families.h"
#include "hex.h"
#include "wire_format.h"
#include "zelmicspi.h"

namespace zelmic::tool {

namespace {

struct RecordKind {
    const char *key;
    const char *label;
};

// Anything that is not an NO2 action counts as the O2 reference. The test in is_no2 must draw the
// same line, or a record would be reported under the other one's name.
RecordKind record_kind(Action action)
{
    switch (action) {
    case Action::no2_get:
    case Action::no2_set:
        return {"no2_addition", "NO2 addition"};
    default:
        return {"o2_reference", "O2 reference"};
    }
}

bool is_no2(Action action) { return action == Action::no2_get || action == Action::no2_set; }

} // namespace

void read_box_serial(std::uint32_t handle, Report &report)
{
    std::uint8_t serial[ZELMICSPI_BOX_SERIAL_SIZE] = {};
    check(ZELMICSPI_GetSerialNumberBox(handle, serial), "reading the box serial number (ZELMICSPI_GetSerialNumberBox)");
    report.add("box_serial", format_hex(serial, sizeof serial), "box serial", format_hex(serial, sizeof serial));
}

std::vector<std::uint8_t> read_record(std::uint32_t handle, Action action, Report &report)
{
    RecordKind kind = record_kind(action);
    zelmicspi_record7 record{};
    if (is_no2(action))
        check(ZELMICSPI_GetNO2Addition(handle, &record), "reading the NO2 addition (ZELMICSPI_GetNO2Addition)");
    else
        check(ZELMICSPI_GetO2Ref(handle, &record), "reading the O2 reference (ZELMICSPI_GetO2Ref)");
    std::string text = format_hex(record.bytes, sizeof record.bytes);
    report.add(kind.key, text, kind.label, text);
    // The whole record is returned, so its length is the one write_record insists on.
    return std::vector<std::uint8_t>(record.bytes, record.bytes + sizeof record.bytes);
}

void write_record(std::uint32_t handle, Action action, const std::vector<std::uint8_t> &bytes, Report &report)
{
    RecordKind kind = record_kind(action);
    zelmicspi_record7 record{};
    // Must come before the memcpy, which copies a fixed number of bytes and would read past the
    // end of a shorter vector. Nothing has been sent when this throws.
    if (bytes.size() != sizeof record.bytes)
        throw UsageError("a record is " + std::to_string(sizeof record.bytes) + " bytes, got " + std::to_string(bytes.size()));
    std::memcpy(record.bytes, bytes.data(), sizeof record.bytes);
    if (is_no2(action))
        check(ZELMICSPI_SetNO2Addition(handle, record), "writing the NO2 addition (ZELMICSPI_SetNO2Addition)");
    else
        check(ZELMICSPI_SetO2Ref(handle, record), "writing the O2 reference (ZELMICSPI_SetO2Ref)");
    std::string text = format_hex(bytes);
    // The suffix gives a write its own key, such as "no2_addition_written", so one report can hold
    // both the value read and the value written.
    report.add(std::string(kind.key) + "_written", text, std::string(kind.label) + " written", text);
}

void list_boxes(std::uint32_t handle, std::uint32_t capacity, Report &report)
{
    std::uint8_t leading = 0;
    // The extra byte keeps the vector from being empty, and its pointer usable, when the capacity
    // is 0.
    std::vector<std::uint8_t> list(wire::box_list_entry_size * capacity + 1);
    check(ZELMICSPI_GetBoxList(handle, &leading, list.data(), capacity), "listing the boxes (ZELMICSPI_GetBoxList)");
    // The call does not say how many bytes came: the leading byte counts the
    // entries, and no more than the room given can have been filled.
    std::uint32_t shown = leading < capacity ? leading : capacity;
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    std::string text;
    for (std::uint32_t i = 0; i < shown; ++i) {
        // The low byte comes first: the bytes 34 12 give 0x1234.
        const std::uint16_t entry = wire::load_le16(&list[wire::box_list_entry_size * i]);
        entries.push_back(entry);
        char word[8];
        std::snprintf(word, sizeof word, "0x%04X", static_cast<unsigned>(entry));
        text += (i > 0 ? " " : "") + std::string(word);
    }
    std::string count = std::to_string(leading);
    // The count is reported in full even when the list is cut short: 20 boxes with room for 16
    // give box_count 20 beside 16 entries, and the text says why they differ.
    if (leading > capacity)
        count += " (room for " + std::to_string(capacity) + "; see --capacity)";
    report.add("box_count", leading, "box count", count);
    report.add("boxes", entries, "boxes", text.empty() ? "(none)" : text);
}

} // namespace zelmic::tool
