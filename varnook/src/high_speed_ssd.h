// Whether one of the first three physical drives has a fast storage link.
#pragma once

#include <cstdio>

#include "platform/wmi/locator.h"
#include "varnook/src/device_setup.h"

namespace telvo::varnook {

// 1 when drive 0, 1 or 2 sits behind a controller whose link is high (pci_link_info.h),
// else 0. All three drives are always looked at. Running out of memory ends the look with
// the answer so far.
int IsHighSpeedSSD(wmi::Locator& locator, DeviceSetup& setup, std::FILE* out);

}  // namespace telvo::varnook
