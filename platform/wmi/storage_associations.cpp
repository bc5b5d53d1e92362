/*
 * Builds both storage associations from one provider class. It rereads the physical disks on every
 * links() call and hands them to a link function chosen by the factory. Each link function maps
 * the disk list to Associations without touching the file system, so it can be called on its own.
 */
#include "platform/wmi/storage_associations.h"

#include <utility>

namespace telvo::wmi {

namespace {

using LinkFunction = std::vector<Association> (*)(const std::vector<PhysicalDisk>&);

class DiskAssociationProvider final : public AssociationProvider {
  public:
    // name_ is a string_view. Both factories here pass string literals, so it refers to static
    // storage.
    DiskAssociationProvider(std::string_view name, LinkFunction links, const SystemPaths& paths)
        : name_(name), links_(links), paths_(paths) {}

    std::string_view class_name() const override { return name_; }
    Result<std::vector<Association>> links() const override {
        // Never fails here. Each call sees the disks as they are at that moment.
        return links_(read_physical_disks(paths_));
    }

  private:
    std::string_view name_;
    LinkFunction links_;
    SystemPaths paths_;
};

}  // namespace

std::vector<Association> pnp_device_links(const std::vector<PhysicalDisk>& disks) {
    std::vector<Association> links;
    for (const PhysicalDisk& disk : disks) {
        // One link per disk, from its PHYSICALDRIVE id built from disk.index to its Plug and Play
        // entity id.
        links.push_back({{"Win32_DiskDrive", physical_drive_id(disk.index)},
                         {"Win32_PnPEntity", disk_instance_id(disk)}});
    }
    return links;
}

std::vector<Association> scsi_controller_device_links(const std::vector<PhysicalDisk>& disks) {
    std::vector<Association> links;
    for (const PhysicalDisk& disk : disks) {
        // Disks with no nearest PCI function, or one outside base class 0x01, get no link. In the
        // fixture this is sdb, behind a USB controller of class 0x0c0330.
        if (!disk.controller || !is_mass_storage(*disk.controller)) continue;
        links.push_back({{"Win32_SCSIController", pci_instance_id(*disk.controller)},
                         {"Win32_PnPEntity", disk_instance_id(disk)}});
    }
    return links;
}

std::unique_ptr<AssociationProvider> make_pnp_device_provider(const SystemPaths& paths) {
    return std::make_unique<DiskAssociationProvider>("Win32_PnPDevice", pnp_device_links, paths);
}

std::unique_ptr<AssociationProvider> make_scsi_controller_device_provider(
    const SystemPaths& paths) {
    return std::make_unique<DiskAssociationProvider>("Win32_SCSIControllerDevice",
                                                     scsi_controller_device_links, paths);
}

}  // namespace telvo::wmi
