#include "families.h"

namespace zelmic::tool {

void run_action(std::uint32_t handle, const CommandArgs &args, Report &report)
{
    // raw is the one subcommand that sends no command request, so it is
    // the one that needs no identity.
    if (args.action != Action::raw && args.action != Action::identify && args.action != Action::demo)
        identify(handle, report);
    switch (args.action) {
    case Action::demo:
        demo(handle, report);
        break;
    case Action::identify:
        identify(handle, report);
        break;
    case Action::box_serial:
        read_box_serial(handle, report);
        break;
    case Action::no2_get:
    case Action::o2ref_get:
        read_record(handle, args.action, report);
        break;
    case Action::no2_set:
    case Action::o2ref_set:
        write_record(handle, args.action, args.bytes, report);
        break;
    case Action::boxes:
        list_boxes(handle, args.capacity, report);
        break;
    case Action::read:
        generic_read(handle, args, report);
        break;
    case Action::write:
        generic_write(handle, args, report);
        break;
    case Action::read_write:
        generic_read_write(handle, args, report);
        break;
    case Action::call:
        generic_call(handle, args, report);
        break;
    case Action::raw:
        raw_exchange(handle, args, report);
        break;
    }
}

} // namespace zelmic::tool
