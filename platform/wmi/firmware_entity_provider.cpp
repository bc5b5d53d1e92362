/*
 * Serves ESRT firmware resources as Win32_PnPEntity rows: instances() lists the entries folder,
 * keeps entry<N> names in numeric order, reads each one's fw_class and fw_type, and
 * firmware_entity_row builds a row or drops the entry.
 */
#include "platform/wmi/firmware_entity_provider.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "platform/wmi/sysfs_reader.h"

namespace telvo::wmi {

namespace {

std::optional<unsigned long> entry_number(std::string_view name) {
    constexpr std::string_view prefix = "entry";
    // "entry" alone has no number; "entry12" gives 12.
    if (!name.starts_with(prefix) || name.size() == prefix.size()) return std::nullopt;
    name.remove_prefix(prefix.size());
    unsigned long n = 0;
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), n);
    // The end check rejects trailing text such as "entry1x"; a value too large for unsigned long
    // fails through ec.
    if (ec != std::errc() || end != name.data() + name.size()) return std::nullopt;
    return n;
}

class FirmwareEntityProvider final : public ClassProvider {
  public:
    explicit FirmwareEntityProvider(const SystemPaths& paths)
        : entries_(paths.sys / "firmware/efi/esrt/entries") {}

    std::string_view class_name() const override { return "Win32_PnPEntity"; }
    const std::vector<PropertyDecl>& properties() const override { return pnp_entity_properties(); }
    std::string_view key_property() const override { return "DeviceID"; }

    Result<std::vector<Row>> instances() const override {
        std::vector<Row> rows;
        for (const std::string& name : esrt_entry_order(list_entries(entries_))) {
            const auto dir = entries_ / name;
            auto row = firmware_entity_row(
                {read_attribute(dir / "fw_class"), read_attribute(dir / "fw_type")});
            if (row) rows.push_back(std::move(*row));
        }
        return rows;
    }

  private:
    std::filesystem::path entries_;
};

}  // namespace

const std::vector<PropertyDecl>& pnp_entity_properties() {
    static const std::vector<PropertyDecl> decls{
        {"DeviceID", CimType::String},
        {"PNPClass", CimType::String},
        {"Description", CimType::String},
        {"Name", CimType::String},
    };
    return decls;
}

std::optional<Row> firmware_entity_row(const EsrtEntry& entry) {
    // With no fw_class there is nothing to build the DeviceID from, so the entry gives no row.
    if (!entry.fw_class || entry.fw_class->empty()) return std::nullopt;
    unsigned type = 0;
    if (entry.fw_type) {
        std::string_view t = *entry.fw_type;
        auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), type);
        // A missing or unparsable fw_type, such as "1a", counts as 0, i.e. device firmware; only 1
        // gives "System Firmware".
        if (ec != std::errc() || end != t.data() + t.size()) type = 0;
    }
    std::string description = type == 1 ? "System Firmware" : "Device Firmware";
    // For fw_class "abc" the DeviceID text is UEFI\RES_{abc}\0, with single backslashes.
    return Row{{"DeviceID", "UEFI\\RES_{" + *entry.fw_class + "}\\0"},
               {"PNPClass", std::string("Firmware")},
               {"Description", description},
               {"Name", description}};
}

std::vector<std::string> esrt_entry_order(const std::vector<std::string>& names) {
    std::vector<std::pair<unsigned long, std::string>> numbered;
    for (const std::string& name : names) {
        if (auto n = entry_number(name)) numbered.emplace_back(*n, name);
    }
    // A numeric sort puts entry2 before entry10, which a text sort would not; equal numbers, as in
    // entry1 and entry01, fall back to name order.
    std::sort(numbered.begin(), numbered.end());
    std::vector<std::string> out;
    for (auto& [n, name] : numbered) out.push_back(std::move(name));
    return out;
}

std::unique_ptr<ClassProvider> make_firmware_entity_provider(const SystemPaths& paths) {
    return std::make_unique<FirmwareEntityProvider>(paths);
}

}  // namespace telvo::wmi
