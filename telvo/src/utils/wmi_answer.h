// WmiAnswer: the one answer a WMI worker sends, of one of five kinds in this order.
#pragma once

#include <string>
#include <variant>

#include "telvo/src/utils/battery_state.h"

namespace telvo {

struct BiosVersion {
    std::string value;
    friend bool operator==(const BiosVersion&, const BiosVersion&) = default;
};
struct NetworkEnabled {
    bool value = false;
    friend bool operator==(const NetworkEnabled&, const NetworkEnabled&) = default;
};
struct FirmwareId {
    std::string value;
    friend bool operator==(const FirmwareId&, const FirmwareId&) = default;
};
// The worker has no answer of its own kind (WMI failed, or nothing matched).
struct NotFound {
    friend bool operator==(const NotFound&, const NotFound&) = default;
};

using WmiAnswer = std::variant<BiosVersion, BatteryState, NetworkEnabled, FirmwareId, NotFound>;

}  // namespace telvo
