// The machine's physical drives as Windows numbers them (\\.\PHYSICALDRIVE<N>): the N-th
// whole disk of <sys>/block in name order, leaving out loop, ram, zram and device-mapper
// (dm-) devices, which are no drives. A drive's storage controller is the nearest PCI
// function above its block device in the device tree.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system_paths.h"
#include "platform/wmi/pci_function.h"

namespace telvo::wmi {

struct PhysicalDisk {
    std::uint32_t index = 0;
    std::string name;                       // kernel name, "nvme0n1"
    std::optional<std::string> model;       // trailing blanks dropped
    std::optional<PciFunction> controller;  // nearest PCI function above the disk
};

// "\\.\PHYSICALDRIVE<index>"
std::string physical_drive_id(std::uint32_t index);
// The disk's Plug and Play device identifier, "SCSI\DISK\<name>".
std::string disk_instance_id(const PhysicalDisk& disk);

// The names that are drives, in drive order.
std::vector<std::string> physical_disk_order(std::vector<std::string> block_names);

// The PCI address nearest to the end of a resolved device path ("/sys/devices/pci0000:00/
// 0000:00:1d.0/0000:3d:00.0/nvme/nvme0/nvme0n1" gives "0000:3d:00.0"), without looking above
// `root`.
std::optional<std::filesystem::path> nearest_pci_ancestor(const std::filesystem::path& device,
                                                          const std::filesystem::path& root);

std::vector<PhysicalDisk> read_physical_disks(const SystemPaths& paths);

}  // namespace telvo::wmi
