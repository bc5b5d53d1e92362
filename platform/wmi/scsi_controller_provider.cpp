/*
 * Serves Win32_SCSIController by listing the mass-storage PCI functions under the given paths on
 * each instances() call. It turns each function into a row, taking the name from the function's
 * driver link. The property list and row builder are free functions, so other code can build the
 * same rows.
 */
#include "platform/wmi/scsi_controller_provider.h"

#include <system_error>

namespace telvo::wmi {

namespace {

// The last part of the driver link's target is taken as the driver name. A missing link, a read
// error or a target with no filename all give nullopt, and the row then falls back to "Storage
// controller".
std::optional<std::string> bound_driver(const std::filesystem::path& dir) {
    std::error_code ec;
    const auto target = std::filesystem::read_symlink(dir / "driver", ec);
    if (ec || target.filename().empty()) return std::nullopt;
    return target.filename().string();
}

class ScsiControllerProvider final : public ClassProvider {
  public:
    explicit ScsiControllerProvider(const SystemPaths& paths) : paths_(paths) {}

    std::string_view class_name() const override { return "Win32_SCSIController"; }
    const std::vector<PropertyDecl>& properties() const override {
        return scsi_controller_properties();
    }
    std::string_view key_property() const override { return "DeviceID"; }

    // Never returns an error. Rows come in the order read_mass_storage_functions lists the
    // functions.
    Result<std::vector<Row>> instances() const override {
        std::vector<Row> rows;
        for (const PciFunction& f : read_mass_storage_functions(paths_)) {
            rows.push_back(scsi_controller_row(f, bound_driver(f.dir)));
        }
        return rows;
    }

  private:
    SystemPaths paths_;
};

}  // namespace

const std::vector<PropertyDecl>& scsi_controller_properties() {
    static const std::vector<PropertyDecl> decls{
        {"DeviceID", CimType::String},
        {"Name", CimType::String},
        {"PNPDeviceID", CimType::String},
    };
    return decls;
}

Row scsi_controller_row(const PciFunction& controller, const std::optional<std::string>& driver) {
    // DeviceID and PNPDeviceID carry the same PCI instance id.
    const std::string id = pci_instance_id(controller);
    return Row{
        {"DeviceID", id}, {"Name", driver.value_or("Storage controller")}, {"PNPDeviceID", id}};
}

std::unique_ptr<ClassProvider> make_scsi_controller_provider(const SystemPaths& paths) {
    return std::make_unique<ScsiControllerProvider>(paths);
}

}  // namespace telvo::wmi
