#include "varnook/src/pci_link_info.h"

#include <array>

namespace telvo::varnook {

namespace {

// Windows' limit for a device instance identifier, in characters with the terminating null.
constexpr std::size_t kInstanceIdCapacity = 260;

}  // namespace

PciLinkInfo ReadPciLinkInfo(DeviceSetup& setup, std::string_view id) {
    PciLinkInfo link;
    const auto devices = setup.present_class_devices(kScsiAdapterClass);
    if (!devices) return link;
    std::uint32_t index = 0;
    for (;; ++index) {
        if (!devices->enum_device_info(index)) return link;
        const auto instance = devices->device_instance_id(index, kInstanceIdCapacity);
        if (instance && *instance == id) break;
    }

    std::array<std::uint8_t, 1024> buffer{};
    const auto read = [&](std::uint32_t property) {
        // A failed read leaves the buffer, and so the field takes the previous byte.
        (void)devices->device_property(index, {kPciDevicePropertySet, property}, buffer);
        return static_cast<std::int32_t>(buffer[0]);
    };
    link.maxLinkWidth = read(kMaxLinkWidth);
    link.maxLinkSpeed = read(kMaxLinkSpeed);
    link.currentLinkWidth = read(kCurrentLinkWidth);
    link.currentLinkSpeed = read(kCurrentLinkSpeed);
    return link;
}

bool is_high_link(const PciLinkInfo& link) {
    return (link.currentLinkSpeed >= 4 && link.currentLinkWidth != 0) ||
           (link.maxLinkSpeed >= 4 && link.maxLinkWidth != 0);
}

}  // namespace telvo::varnook
