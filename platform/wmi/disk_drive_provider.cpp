/*
 * Serves Win32_DiskDrive by calling read_physical_disks on each instances() call and converting
 * each disk with disk_drive_row; the property list and row builder are also declared in the
 * header.
 */
#include "platform/wmi/disk_drive_provider.h"

namespace telvo::wmi {

namespace {

class DiskDriveProvider final : public ClassProvider {
  public:
    explicit DiskDriveProvider(const SystemPaths& paths) : paths_(paths) {}

    std::string_view class_name() const override { return "Win32_DiskDrive"; }
    const std::vector<PropertyDecl>& properties() const override { return disk_drive_properties(); }
    std::string_view key_property() const override { return "DeviceID"; }

    Result<std::vector<Row>> instances() const override {
        std::vector<Row> rows;
        for (const PhysicalDisk& disk : read_physical_disks(paths_)) {
            rows.push_back(disk_drive_row(disk));
        }
        return rows;
    }

  private:
    SystemPaths paths_;
};

}  // namespace

const std::vector<PropertyDecl>& disk_drive_properties() {
    static const std::vector<PropertyDecl> decls{
        {"DeviceID", CimType::String}, {"Index", CimType::UInt32},       {"Model", CimType::String},
        {"Name", CimType::String},     {"PNPDeviceID", CimType::String},
    };
    return decls;
}

Row disk_drive_row(const PhysicalDisk& disk) {
    // DeviceID and Name are the same id built from the index; PNPDeviceID comes from
    // disk_instance_id, the call disk_entity_row uses for DeviceID, which links the two classes.
    Row row{{"DeviceID", physical_drive_id(disk.index)},
            {"Index", disk.index},
            {"Name", physical_drive_id(disk.index)},
            {"PNPDeviceID", disk_instance_id(disk)}};
    // With no model the property is left out, so it reads as null.
    if (disk.model) row.set("Model", *disk.model);
    return row;
}

std::unique_ptr<ClassProvider> make_disk_drive_provider(const SystemPaths& paths) {
    return std::make_unique<DiskDriveProvider>(paths);
}

}  // namespace telvo::wmi
