/*
 * Turns each WMI answer into the command's result. The answer's variant must hold the kind its
 * query yields; no answer, or any other kind, gives no state or false.
 */
#include "telvo/src/commands/system_state_commands.h"

#include <variant>

#include "telvo/src/commands/app_state.h"
#include "telvo/src/commands/command_env.h"

namespace telvo {

std::optional<BatteryState> get_battery_status(AppState& state, const CommandEnv& env) {
    const auto answer =
        ask_wmi(*state.wmi_channel, &query_battery_status, BATTERY_STATUS_WQL, env.wmi_locator);
    if (!answer) return std::nullopt;
    // The answer is a variant; if it holds any other alternative, there is no battery state.
    if (const auto* battery = std::get_if<BatteryState>(&*answer)) return *battery;
    return std::nullopt;
}

bool get_network_state(AppState& state, const CommandEnv& env) {
    const auto answer =
        ask_wmi(*state.wmi_channel, &query_network_state, NETWORK_STATE_WQL, env.wmi_locator);
    if (!answer) return false;
    if (const auto* enabled = std::get_if<NetworkEnabled>(&*answer)) return enabled->value;
    return false;
}

}  // namespace telvo
