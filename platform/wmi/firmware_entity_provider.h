// Win32_PnPEntity instances of the firmware devices that the UEFI System Resource Table lists
// (<sys>/firmware/efi/esrt/entries/entry<N>, in N order). Each carries PNPClass "Firmware",
// DeviceID "UEFI\RES_{<fw_class>}\0" (the GUID as the kernel prints it) and Description
// "System Firmware" for fw_type 1, else "Device Firmware". No ESRT: no instance.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/system_paths.h"
#include "platform/wmi/class_provider.h"

namespace telvo::wmi {

// The properties Win32_PnPEntity declares; disk entities served by other providers share them.
const std::vector<PropertyDecl>& pnp_entity_properties();

struct EsrtEntry {
    std::optional<std::string> fw_class;
    std::optional<std::string> fw_type;
};

std::optional<Row> firmware_entity_row(const EsrtEntry& entry);

// Sorts "entry<N>" names by N; other names are left out.
std::vector<std::string> esrt_entry_order(const std::vector<std::string>& names);

std::unique_ptr<ClassProvider> make_firmware_entity_provider(const SystemPaths& paths);

}  // namespace telvo::wmi
