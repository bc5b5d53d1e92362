// The present devices of a device setup class and their properties, as SetupAPI presents
// them: a device information set is enumerated by index, and each device has an instance
// identifier and typed properties under property keys.
//
// Abstract so that the storage-link probe can be tested with chosen devices and failing
// property reads; the system backend serves the PCI tree (device_setup_sysfs.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/system_paths.h"

namespace telvo::varnook {

// The setup class of storage (SCSI, SATA, NVMe, RAID) adapters.
inline constexpr std::string_view kScsiAdapterClass = "{4d36e97b-e325-11ce-bfc1-08002be10318}";
// The property set of PCI devices, and its PCI Express link properties (32-bit values:
// speeds as codes, 1 = 2.5 GT/s up to 6 = 64 GT/s; widths as lane counts).
inline constexpr std::string_view kPciDevicePropertySet = "{3ab22e31-8264-4b4e-9af5-a8d2d8e33e62}";
inline constexpr std::uint32_t kCurrentLinkSpeed = 9;
inline constexpr std::uint32_t kCurrentLinkWidth = 10;
inline constexpr std::uint32_t kMaxLinkSpeed = 11;
inline constexpr std::uint32_t kMaxLinkWidth = 12;

struct DevicePropertyKey {
    std::string_view property_set;
    std::uint32_t id;
};

class DeviceInfoSet {
  public:
    virtual ~DeviceInfoSet() = default;

    // False once `index` is past the last device.
    virtual bool enum_device_info(std::uint32_t index) = 0;
    // The device's instance identifier; nullopt when it cannot be read or needs more than
    // `capacity` characters with its terminating null.
    virtual std::optional<std::string> device_instance_id(std::uint32_t index,
                                                          std::size_t capacity) = 0;
    // Copies the property's value into the start of `buffer`. False, with `buffer`
    // untouched, when the device lacks the property or the value does not fit.
    virtual bool device_property(std::uint32_t index, const DevicePropertyKey& key,
                                 std::span<std::uint8_t> buffer) = 0;
};

class DeviceSetup {
  public:
    virtual ~DeviceSetup() = default;

    // The devices of the setup class that are present now; nullptr when the set cannot be
    // built.
    virtual std::unique_ptr<DeviceInfoSet> present_class_devices(std::string_view class_guid) = 0;
};

// The machine's devices under `paths.sys`: the storage adapter class holds the PCI
// mass-storage controllers (class 0x01xxxx) in address order; other classes are empty.
std::unique_ptr<DeviceSetup> make_system_device_setup(const SystemPaths& paths = {});

}  // namespace telvo::varnook
