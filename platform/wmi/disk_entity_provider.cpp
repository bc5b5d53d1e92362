/*
 * Serves the physical disks as Win32_PnPEntity rows, calling read_physical_disks on every query
 * and sharing pnp_entity_properties with the firmware provider, which serves the same class.
 */
#include "platform/wmi/disk_entity_provider.h"

#include "platform/wmi/firmware_entity_provider.h"

namespace telvo::wmi {

namespace {

class DiskEntityProvider final : public ClassProvider {
  public:
    explicit DiskEntityProvider(const SystemPaths& paths) : paths_(paths) {}

    std::string_view class_name() const override { return "Win32_PnPEntity"; }
    const std::vector<PropertyDecl>& properties() const override { return pnp_entity_properties(); }
    std::string_view key_property() const override { return "DeviceID"; }

    Result<std::vector<Row>> instances() const override {
        std::vector<Row> rows;
        for (const PhysicalDisk& disk : read_physical_disks(paths_)) {
            rows.push_back(disk_entity_row(disk));
        }
        return rows;
    }

  private:
    SystemPaths paths_;
};

}  // namespace

Row disk_entity_row(const PhysicalDisk& disk) {
    // DeviceID comes from the same disk_instance_id call as disk_drive_row's PNPDeviceID, so both
    // rows of one disk carry that id.
    return Row{{"DeviceID", disk_instance_id(disk)},
               {"PNPClass", std::string("DiskDrive")},
               {"Description", std::string("Disk drive")},
               {"Name", disk.model.value_or(disk.name)}};
}

std::unique_ptr<ClassProvider> make_disk_entity_provider(const SystemPaths& paths) {
    return std::make_unique<DiskEntityProvider>(paths);
}

}  // namespace telvo::wmi
