// Win32_Bios: one instance carrying SMBIOSBIOSVersion from the DMI table
// (<sys>/class/dmi/id/bios_version); no instance when the kernel exposes no DMI.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/system_paths.h"
#include "platform/wmi/class_provider.h"

namespace telvo::wmi {

std::vector<Row> bios_rows(const std::optional<std::string>& bios_version);

std::unique_ptr<ClassProvider> make_bios_provider(const SystemPaths& paths);

}  // namespace telvo::wmi
