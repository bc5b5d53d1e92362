// The two associations that lead from a physical drive to its storage controller:
// - Win32_PnPDevice: Win32_DiskDrive <-> the drive's Win32_PnPEntity;
// - Win32_SCSIControllerDevice: Win32_SCSIController <-> the Win32_PnPEntity of each drive
//   behind it (drives whose nearest PCI function is no mass-storage controller have none).
#pragma once

#include <memory>
#include <vector>

#include "platform/system_paths.h"
#include "platform/wmi/class_provider.h"
#include "platform/wmi/physical_disk.h"

namespace telvo::wmi {

std::vector<Association> pnp_device_links(const std::vector<PhysicalDisk>& disks);
std::vector<Association> scsi_controller_device_links(const std::vector<PhysicalDisk>& disks);

std::unique_ptr<AssociationProvider> make_pnp_device_provider(const SystemPaths& paths);
std::unique_ptr<AssociationProvider> make_scsi_controller_device_provider(const SystemPaths& paths);

}  // namespace telvo::wmi
