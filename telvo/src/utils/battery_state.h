// BatteryState: the eleven battery states that WMI's BatteryStatus names, each with its number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace telvo {

class BatteryState {
  public:
    enum class Kind : std::uint8_t {
        Other,
        Unknown,
        FullyCharged,
        Low,
        Critical,
        Charging,
        ChangingAndHigh,
        ChangingAndLow,
        ChangingAndCritical,
        Undefined,
        PartiallyCharged,
    };

    // 1..11 name their state; every other value (0, 12 and above) is Undefined (10).
    static BatteryState from_wmi(std::uint16_t value);

    Kind kind() const { return kind_; }
    // The WMI number the state stands for, 1..11.
    std::uint8_t number() const { return static_cast<std::uint8_t>(kind_) + 1; }
    // The name as the page receives it, e.g. "FullyCharged".
    std::string_view name() const;

    friend bool operator==(const BatteryState&, const BatteryState&) = default;

  private:
    explicit BatteryState(Kind kind) : kind_(kind) {}
    Kind kind_;
};

// The page's form: a one-key object, e.g. {"FullyCharged":3}.
std::string battery_state_json(const BatteryState& state);

}  // namespace telvo
