/*
 * Serves Win32_NetworkAdapter from the interface folders under <sys>/class/net. instances lists
 * the interfaces on each call, builds one row per interface by name, and sets NetEnabled from
 * net_enabled's reading of the interface's flags text.
 */
#include "platform/wmi/network_adapter_provider.h"

#include <charconv>

#include "platform/wmi/sysfs_reader.h"

namespace telvo::wmi {

namespace {

class NetworkAdapterProvider final : public ClassProvider {
  public:
    explicit NetworkAdapterProvider(const SystemPaths& paths) : nets_(paths.sys / "class/net") {}

    std::string_view class_name() const override { return "Win32_NetworkAdapter"; }
    const std::vector<PropertyDecl>& properties() const override {
        static const std::vector<PropertyDecl> decls{
            {"DeviceID", CimType::String},
            {"Name", CimType::String},
            {"NetEnabled", CimType::Boolean},
        };
        return decls;
    }
    std::string_view key_property() const override { return "DeviceID"; }

    Result<std::vector<Row>> instances() const override {
        std::vector<Row> rows;
        // The folder is listed again on every query, so an interface that appears between two
        // queries shows up in the second one.
        for (const std::string& name : list_entries(nets_)) {
            if (name == "lo") continue;
            Row row{{"DeviceID", name}, {"Name", name}};
            // NetEnabled is set only when the flags parse. Otherwise the row lacks the property,
            // and the query engine's projection shows it as null.
            if (auto enabled = net_enabled(read_attribute(nets_ / name / "flags"))) {
                row.set("NetEnabled", *enabled);
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

  private:
    std::filesystem::path nets_;
};

}  // namespace

std::optional<bool> net_enabled(const std::optional<std::string>& flags) {
    if (!flags) return std::nullopt;
    std::string_view text = *flags;
    // The prefix is optional: "1003" parses the same as "0x1003". A bare "0x" is left empty and
    // gives nullopt here.
    if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
    if (text.empty()) return std::nullopt;
    unsigned long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // Any unparsed tail, such as the "g" in "0x10g", rejects the whole text, and so does a value
    // too large for unsigned long.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // Only bit 0 counts: 0x1003 gives true, and 0x1002 and 0x0 give false.
    return (value & 0x1) != 0;
}

std::unique_ptr<ClassProvider> make_network_adapter_provider(const SystemPaths& paths) {
    return std::make_unique<NetworkAdapterProvider>(paths);
}

}  // namespace telvo::wmi
