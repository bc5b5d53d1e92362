// Win32_DiskDrive: one instance per physical drive (physical_disk.h), keyed by DeviceID
// "\\.\PHYSICALDRIVE<N>", with Index, Model, Name and PNPDeviceID (the disk's Plug and Play
// entity, served by disk_entity_provider).
#pragma once

#include <memory>
#include <vector>

#include "platform/system_paths.h"
#include "platform/wmi/class_provider.h"
#include "platform/wmi/physical_disk.h"

namespace telvo::wmi {

const std::vector<PropertyDecl>& disk_drive_properties();

Row disk_drive_row(const PhysicalDisk& disk);

std::unique_ptr<ClassProvider> make_disk_drive_provider(const SystemPaths& paths);

}  // namespace telvo::wmi
