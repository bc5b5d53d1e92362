/*
 * Assembles the providers this machine serves and wraps them in a locator. linux_providers fills a
 * ProviderSet with seven class providers and two association providers, all reading under the same
 * SystemPaths. system_locator hands that set to make_provider_locator.
 */
#include "platform/wmi/linux_providers.h"

#include "platform/wmi/battery_provider.h"
#include "platform/wmi/bios_provider.h"
#include "platform/wmi/disk_drive_provider.h"
#include "platform/wmi/disk_entity_provider.h"
#include "platform/wmi/firmware_entity_provider.h"
#include "platform/wmi/locator.h"
#include "platform/wmi/network_adapter_provider.h"
#include "platform/wmi/scsi_controller_provider.h"
#include "platform/wmi/storage_associations.h"

namespace telvo::wmi {

ProviderSet linux_providers(const SystemPaths& paths) {
    ProviderSet set;
    // The order counts when several providers share a class name: the query engine concatenates
    // their instances in this order and takes each property's declaration from the first provider
    // that declares it.
    set.classes.push_back(make_bios_provider(paths));
    set.classes.push_back(make_firmware_entity_provider(paths));
    set.classes.push_back(make_battery_provider(paths));
    set.classes.push_back(make_network_adapter_provider(paths));
    set.classes.push_back(make_disk_drive_provider(paths));
    set.classes.push_back(make_disk_entity_provider(paths));
    set.classes.push_back(make_scsi_controller_provider(paths));
    // ASSOCIATORS OF queries scan the association providers in this order, so links found by both
    // come out in this order.
    set.associations.push_back(make_pnp_device_provider(paths));
    set.associations.push_back(make_scsi_controller_device_provider(paths));
    // Association providers (ASSOCIATORS OF) are listed in set.associations.
    return set;
}

LocatorPtr system_locator(const SystemPaths& paths) {
    return make_provider_locator(linux_providers(paths));
}

}  // namespace telvo::wmi
