/*
 * Maps WMI battery numbers to the Kind enumerator and from there to names and JSON text, through
 * one name table indexed by the enumerator.
 */
#include "telvo/src/utils/battery_state.h"

#include <array>

namespace telvo {

namespace {

// Entries must stay in the enum's order, because name() indexes this array by the Kind value.
constexpr std::array<std::string_view, 11> kNames{
    "Other",
    "Unknown",
    "FullyCharged",
    "Low",
    "Critical",
    "Charging",
    "ChangingAndHigh",
    "ChangingAndLow",
    "ChangingAndCritical",
    "Undefined",
    "PartiallyCharged",
};

}  // namespace

BatteryState BatteryState::from_wmi(std::uint16_t value) {
    if (value >= 1 && value <= 11) return BatteryState(static_cast<Kind>(value - 1));
    return BatteryState(Kind::Undefined);
}

std::string_view BatteryState::name() const { return kNames[static_cast<std::size_t>(kind_)]; }

std::string battery_state_json(const BatteryState& state) {
    return "{\"" + std::string(state.name()) + "\":" + std::to_string(state.number()) + "}";
}

}  // namespace telvo
