/*
 * Serves Win32_Bios by reading the bios_version attribute on each instances() call; bios_rows
 * turns that value into at most one row.
 */
#include "platform/wmi/bios_provider.h"

#include "platform/wmi/sysfs_reader.h"

namespace telvo::wmi {

namespace {

class BiosProvider final : public ClassProvider {
  public:
    explicit BiosProvider(const SystemPaths& paths)
        : file_(paths.sys / "class/dmi/id/bios_version") {}

    std::string_view class_name() const override { return "Win32_Bios"; }
    const std::vector<PropertyDecl>& properties() const override {
        static const std::vector<PropertyDecl> decls{{"SMBIOSBIOSVersion", CimType::String}};
        return decls;
    }
    std::string_view key_property() const override { return "SMBIOSBIOSVersion"; }
    Result<std::vector<Row>> instances() const override { return bios_rows(read_attribute(file_)); }

  private:
    std::filesystem::path file_;
};

}  // namespace

std::vector<Row> bios_rows(const std::optional<std::string>& bios_version) {
    // An unreadable value gives no instance rather than an error, while an empty string still
    // gives one row with an empty version.
    if (!bios_version) return {};
    return {Row{{"SMBIOSBIOSVersion", *bios_version}}};
}

std::unique_ptr<ClassProvider> make_bios_provider(const SystemPaths& paths) {
    return std::make_unique<BiosProvider>(paths);
}

}  // namespace telvo::wmi
