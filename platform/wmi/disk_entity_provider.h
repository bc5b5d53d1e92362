// Win32_PnPEntity instances of the physical drives: DeviceID "SCSI\DISK\<name>" (the
// PNPDeviceID of the drive's Win32_DiskDrive), PNPClass "DiskDrive", Description "Disk drive",
// Name the drive's model (its kernel name when the model is unknown).
#pragma once

#include <memory>

#include "platform/system_paths.h"
#include "platform/wmi/class_provider.h"
#include "platform/wmi/physical_disk.h"

namespace telvo::wmi {

Row disk_entity_row(const PhysicalDisk& disk);

std::unique_ptr<ClassProvider> make_disk_entity_provider(const SystemPaths& paths);

}  // namespace telvo::wmi
