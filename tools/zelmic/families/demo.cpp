#include "families.h"

namespace zelmic::tool {

// A tour of the families. It writes back the NO2 addition it has just read,
// so that it can be run against a real instrument without changing it.
void demo(std::uint32_t handle, Report &report)
{
    identify(handle, report);
    read_box_serial(handle, report);
    std::vector<std::uint8_t> no2 = read_record(handle, Action::no2_get, report);
    read_record(handle, Action::o2ref_get, report);
    write_record(handle, Action::no2_set, no2, report);

    list_boxes(handle, 16, report);
}

} // namespace zelmic::tool
