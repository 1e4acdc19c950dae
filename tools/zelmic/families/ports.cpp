#include "families.h"

#include <nlohmann/json.hpp>

#include "errors.h"
#include "json_text.h"
#include "serial_devices.h"

namespace zelmic::tool {

int list_ports(const Invocation &invocation, std::ostream &out, std::ostream &)
{
    const std::vector<serial_devices::Present> ports = serial_devices::present();
    if (invocation.output.json) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const auto &port : ports) {
            list.push_back({{"path", port.path},
                            {"alias", port.alias.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(port.alias)},
                            {"busy", port.busy}});
        }
        out << with_valid_utf8({{"ports", list}}).dump(2) << '\n';
        return exit_ok;
    }
    if (ports.empty())
        out << "(no serial devices found)\n";
    for (const auto &port : ports) {
        out << port.path << (port.busy ? "  busy" : "");
        if (!port.alias.empty())
            out << "  " << port.alias;
        out << '\n';
    }
    return exit_ok;
}

} // namespace zelmic::tool
