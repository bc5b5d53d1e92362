// The machine's physical drives as Windows numbers them (\\.\PHYSICALDRIVE<N>): the N-th
// whole disk of <sys>/block in name order, leaving out what is no drive: every device under
// <sys>/devices/virtual (loop, nbd, md, device-mapper, ...), loop, ram, zram and dm- devices by
// name, floppies, and the boot and RPMB areas of eMMC devices. Partitions are not in
// <sys>/block. A drive's storage controller is the nearest PCI function above its block device
// in the device tree.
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

// False for names that are never drives: loop, ram, zram and dm- devices, floppies (fd<N>),
// eMMC boot areas (mmcblk<N>boot<M>) and RPMB areas (mmcblk<N>rpmb).
bool is_drive_name(std::string_view name);

// The names that can be drives, in drive order.
std::vector<std::string> physical_disk_order(std::vector<std::string> block_names);

// True when the resolved device path lies below <root>/devices/virtual: a software device
// without hardware of its own.
bool is_virtual_device(const std::filesystem::path& device, const std::filesystem::path& root);

// The PCI address nearest to the end of a resolved device path ("/sys/devices/pci0000:00/
// 0000:00:1d.0/0000:3d:00.0/nvme/nvme0/nvme0n1" gives "0000:3d:00.0"), without looking above
// `root`.
std::optional<std::filesystem::path> nearest_pci_ancestor(const std::filesystem::path& device,
                                                          const std::filesystem::path& root);

std::vector<PhysicalDisk> read_physical_disks(const SystemPaths& paths);

}  // namespace telvo::wmi
