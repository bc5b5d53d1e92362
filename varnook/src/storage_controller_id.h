// From a physical drive to the Plug and Play identifier of its storage controller, through
// two WMI association queries.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/wmi/locator.h"

namespace telvo::varnook {

// The DeviceID of the last result object of `query` that carries a nonempty string DeviceID;
// empty when the query fails or none does.
std::string QueryWmiDeviceId(wmi::Services& services, std::string_view query);

// The identifier of the storage controller of physical drive `n`: the drive's PnP entity,
// then the controller associated with it. Empty on any failure. Running out of memory prints
// "ERR:" to `out`.
std::string GetStorageControllerId(wmi::Locator& locator, int n, std::FILE* out);

}  // namespace telvo::varnook
