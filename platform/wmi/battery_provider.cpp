/*
 * Lists the power_supply folder on each instances() call and reports every entry whose type reads
 * "Battery" as one Win32_Battery row, with DeviceID and Name both its folder name and
 * BatteryStatus from battery_status.
 */
#include "platform/wmi/battery_provider.h"

#include "platform/wmi/sysfs_reader.h"

namespace telvo::wmi {

namespace {

class BatteryProvider final : public ClassProvider {
  public:
    explicit BatteryProvider(const SystemPaths& paths)
        : supplies_(paths.sys / "class/power_supply") {}

    std::string_view class_name() const override { return "Win32_Battery"; }
    const std::vector<PropertyDecl>& properties() const override {
        static const std::vector<PropertyDecl> decls{
            {"DeviceID", CimType::String},
            {"Name", CimType::String},
            {"BatteryStatus", CimType::UInt16},
        };
        return decls;
    }
    std::string_view key_property() const override { return "DeviceID"; }

    Result<std::vector<Row>> instances() const override {
        std::vector<Row> rows;
        for (const std::string& name : list_entries(supplies_)) {
            const auto dir = supplies_ / name;
            // A missing type value (nullopt) compares unequal too, so that entry is skipped.
            if (read_attribute(dir / "type") != "Battery") continue;
            const std::uint16_t status = battery_status(read_attribute(dir / "status"),
                                                        read_attribute(dir / "capacity_level"));
            rows.push_back(Row{{"DeviceID", name}, {"Name", name}, {"BatteryStatus", status}});
        }
        return rows;
    }

  private:
    std::filesystem::path supplies_;
};

}  // namespace

std::uint16_t battery_status(const std::optional<std::string>& status,
                             const std::optional<std::string>& capacity_level) {
    // An absent status lands here, as does "Charging" even with level "Critical"; "Discharging"
    // with level "Low" gives 4, with no level 1.
    if (status != "Discharging") return 2;
    if (capacity_level == "Critical") return 5;
    if (capacity_level == "Low") return 4;
    return 1;
}

std::unique_ptr<ClassProvider> make_battery_provider(const SystemPaths& paths) {
    return std::make_unique<BatteryProvider>(paths);
}

}  // namespace telvo::wmi
