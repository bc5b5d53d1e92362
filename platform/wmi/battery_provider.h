// Win32_Battery: one instance per <sys>/class/power_supply/* whose `type` is "Battery", by name.
// BatteryStatus follows what Windows reports: 1 while discharging (4 when the capacity level is
// "Low", 5 when "Critical"); 2 in every other state, which is what Windows says on mains power.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/system_paths.h"
#include "platform/wmi/class_provider.h"

namespace telvo::wmi {

std::uint16_t battery_status(const std::optional<std::string>& status,
                             const std::optional<std::string>& capacity_level);

std::unique_ptr<ClassProvider> make_battery_provider(const SystemPaths& paths);

}  // namespace telvo::wmi
