/*
 * Looks up the storage controller of drives 0, 1 and 2 in turn and answers 1 once any controller's
 * link reads high, without stopping early.
 */
#include "varnook/src/high_speed_ssd.h"

#include <new>

#include "varnook/src/pci_link_info.h"
#include "varnook/src/storage_controller_id.h"

namespace telvo::varnook {

int IsHighSpeedSSD(wmi::Locator& locator, DeviceSetup& setup, std::FILE* out) {
    int result = 0;
    // On bad_alloc, `result` keeps what the earlier drives gave.
    try {
        for (int n = 0; n < 3; ++n) {
            const std::string id = GetStorageControllerId(locator, n, out);
            if (is_high_link(ReadPciLinkInfo(setup, id))) result = 1;
        }
    } catch (const std::bad_alloc&) {
    }
    return result;
}

}  // namespace telvo::varnook
