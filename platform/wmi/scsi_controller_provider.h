// Win32_SCSIController: one instance per PCI mass-storage controller (class 0x01xxxx) under
// <sys>/bus/pci/devices, keyed by DeviceID, which like PNPDeviceID is the controller's Plug
// and Play identifier (pci_function.h). Name is the bound driver ("nvme", "ahci"), or
// "Storage controller" when none is bound.
#pragma once

#include <memory>
#include <vector>

#include "platform/system_paths.h"
#include "platform/wmi/class_provider.h"
#include "platform/wmi/pci_function.h"

namespace telvo::wmi {

const std::vector<PropertyDecl>& scsi_controller_properties();

// `driver` is the name of the bound driver, if any.
Row scsi_controller_row(const PciFunction& controller, const std::optional<std::string>& driver);

std::unique_ptr<ClassProvider> make_scsi_controller_provider(const SystemPaths& paths);

}  // namespace telvo::wmi
