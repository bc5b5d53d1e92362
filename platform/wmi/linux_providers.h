// The registry of the classes this machine serves: the one list to extend when a class is added.
#pragma once

#include "platform/system_paths.h"
#include "platform/wmi/provider_set.h"

namespace telvo::wmi {

ProviderSet linux_providers(const SystemPaths& paths);

}  // namespace telvo::wmi
