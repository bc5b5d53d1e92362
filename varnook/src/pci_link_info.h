// The PCI Express link of a storage controller, as its device properties report it.
#pragma once

#include <cstdint>
#include <string_view>

#include "varnook/src/device_setup.h"

namespace telvo::varnook {

// One byte of each link property (0 when none was ever read).
struct PciLinkInfo {
    std::int32_t maxLinkSpeed = 0;
    std::int32_t maxLinkWidth = 0;
    std::int32_t currentLinkSpeed = 0;
    std::int32_t currentLinkWidth = 0;

    friend bool operator==(const PciLinkInfo&, const PciLinkInfo&) = default;
};

// Finds the present storage adapter whose instance identifier equals `id` exactly and reads
// its maximum width, maximum speed, current width and current speed, in this order, through
// one property buffer: each field is that buffer's first byte after its read, so a read that
// fails repeats the byte of the read before it. All fields are 0 without such a device.
PciLinkInfo ReadPciLinkInfo(DeviceSetup& setup, std::string_view id);

// Speed code 4 (16 GT/s) or more with a nonzero width, currently or at most.
bool is_high_link(const PciLinkInfo& link);

}  // namespace telvo::varnook
