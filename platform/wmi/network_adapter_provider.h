// Win32_NetworkAdapter: one instance per <sys>/class/net/* other than the loopback "lo", by
// name. NetEnabled is bit 0x1 (IFF_UP) of the interface's `flags`; null when they cannot be read.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/system_paths.h"
#include "platform/wmi/class_provider.h"

namespace telvo::wmi {

// The up bit of a `flags` text such as "0x1003"; nullopt when the text is not a hex number.
std::optional<bool> net_enabled(const std::optional<std::string>& flags);

std::unique_ptr<ClassProvider> make_network_adapter_provider(const SystemPaths& paths);

}  // namespace telvo::wmi
