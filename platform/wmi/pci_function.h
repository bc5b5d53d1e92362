// PCI functions of the kernel's PCI tree (<sys>/bus/pci/devices/<address>) and the Plug and
// Play device instance identifier that stands for each of them:
//
//   PCI\VEN_144D&DEV_A808&SUBSYS_A801144D&REV_00\0000:3d:00.0
//
// (vendor, device, subsystem device then subsystem vendor, revision, as Windows orders them;
// the instance part is the PCI address). The storage-controller classes of WMI and the device
// enumeration of the storage-link probe both name controllers this way.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system_paths.h"

namespace telvo::wmi {

struct PciFunction {
    std::string address;  // "0000:3d:00.0", "10000:e1:00.0"
    std::uint16_t vendor = 0;
    std::uint16_t device = 0;
    std::uint16_t subsystem_vendor = 0;
    std::uint16_t subsystem_device = 0;
    std::uint8_t revision = 0;
    std::uint32_t class_code = 0;  // 0x010802: base class, subclass, programming interface
    std::filesystem::path dir;     // the function's folder, for its other attributes
};

// The attribute texts of one function, as read.
struct PciAttributes {
    std::optional<std::string> vendor, device, subsystem_vendor, subsystem_device, revision,
        class_code;
};

// "0000:3d:00.0" (domain:bus:device.function in lower-case hexadecimal); the domain has four
// to eight digits ("10000:e1:00.0" behind Intel VMD).
bool is_pci_address(std::string_view name);

// Parses hexadecimal attribute texts ("0x144d"). Nullopt when vendor, device or class is
// missing or malformed; the subsystem ids and the revision default to 0.
std::optional<PciFunction> parse_pci_function(std::string_view address,
                                              const PciAttributes& attributes);

std::string pci_instance_id(const PciFunction& function);

// Base class 0x01: mass-storage controllers (SATA, NVMe, SCSI, RAID, ...).
bool is_mass_storage(const PciFunction& function);

// Reads the function in `dir` (whose name is its address); nullopt when it is not a function.
std::optional<PciFunction> read_pci_function(const std::filesystem::path& dir);

// Every function under <sys>/bus/pci/devices, in address order.
std::vector<PciFunction> read_pci_functions(const SystemPaths& paths);

// The mass-storage functions among them; the others' attributes beyond `class` are not read.
std::vector<PciFunction> read_mass_storage_functions(const SystemPaths& paths);

}  // namespace telvo::wmi
