// get_battery_status and get_network_state: fresh WMI readings on every call.
//
// Each asks its query on AppState::wmi_channel and waits on the calling thread (the GUI thread)
// for the worker's answer; the channel's lock is held for writing meanwhile, so a query another
// command runs on the channel is waited for first. A missing answer, or one of another kind,
// gives no battery state resp. false.
#pragma once

#include <optional>

#include "telvo/src/utils/wmi_queries.h"

namespace telvo {

struct AppState;
struct CommandEnv;

std::optional<BatteryState> get_battery_status(AppState& state, const CommandEnv& env);
bool get_network_state(AppState& state, const CommandEnv& env);

}  // namespace telvo
