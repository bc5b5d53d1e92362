// Device setup over the PCI tree: the storage adapter class is the set of PCI mass-storage
// controllers, named by their Plug and Play identifiers (the same that WMI reports for them),
// and the PCI link properties come from the kernel's link attributes.
#include <cstring>
#include <utility>
#include <vector>

#include "platform/wmi/pci_function.h"
#include "platform/wmi/sysfs_reader.h"
#include "varnook/src/device_setup.h"
#include "varnook/src/pci_link_attributes.h"

namespace telvo::varnook {

namespace {

// Device i is devices_[i], and the set is fixed when it is built, so enumeration is a bounds check
// on the vector.
class PciDeviceInfoSet final : public DeviceInfoSet {
  public:
    explicit PciDeviceInfoSet(std::vector<wmi::PciFunction> devices)
        : devices_(std::move(devices)) {}

    bool enum_device_info(std::uint32_t index) override { return index < devices_.size(); }

    std::optional<std::string> device_instance_id(std::uint32_t index,
                                                  std::size_t capacity) override {
        if (index >= devices_.size()) return std::nullopt;
        std::string id = wmi::pci_instance_id(devices_[index]);
        // The capacity counts the terminating null: a 59-character identifier needs 60, and a
        // capacity of 59 gives nullopt.
        if (id.size() + 1 > capacity) return std::nullopt;
        return id;
    }

    bool device_property(std::uint32_t index, const DevicePropertyKey& key,
                         std::span<std::uint8_t> buffer) override {
        // Only the PCI device property set is served; any other set reads as a missing property.
        if (index >= devices_.size() || key.property_set != kPciDevicePropertySet) return false;
        const auto value = link_property(devices_[index].dir, key.id);
        // Every failure returns here before any byte is written, which keeps the interface's
        // promise that a failed read leaves the buffer untouched.
        if (!value || buffer.size() < sizeof(std::uint32_t)) return false;
        // A 32-bit property, in the machine's (little-endian) byte order.
        for (std::size_t i = 0; i < sizeof(std::uint32_t); ++i) {
            // With value 4 the buffer starts 04 00 00 00, and bytes past the fourth keep whatever
            // they held.
            buffer[i] = static_cast<std::uint8_t>(*value >> (8 * i));
        }
        return true;
    }

  private:
    // Picks the attribute file in the device's directory for the property id and parses its text.
    // An unreadable attribute or an id outside the four link properties gives nullopt. For
    // example, current_link_speed holding "8.0 GT/s PCIe" yields 3.
    static std::optional<std::uint32_t> link_property(const std::filesystem::path& dir,
                                                      std::uint32_t id) {
        const auto read = [&](const char* name) { return wmi::read_attribute(dir / name); };
        std::optional<std::string> text;
        switch (id) {
            case kCurrentLinkSpeed:
                text = read("current_link_speed");
                return text ? parse_link_speed(*text) : std::nullopt;
            case kCurrentLinkWidth:
                text = read("current_link_width");
                return text ? parse_link_width(*text) : std::nullopt;
            case kMaxLinkSpeed:
                text = read("max_link_speed");
                return text ? parse_link_speed(*text) : std::nullopt;
            case kMaxLinkWidth:
                text = read("max_link_width");
                return text ? parse_link_width(*text) : std::nullopt;
            default:
                return std::nullopt;
        }
    }

    std::vector<wmi::PciFunction> devices_;
};

class SysfsDeviceSetup final : public DeviceSetup {
  public:
    explicit SysfsDeviceSetup(SystemPaths paths) : paths_(std::move(paths)) {}

    std::unique_ptr<DeviceInfoSet> present_class_devices(std::string_view class_guid) override {
        std::vector<wmi::PciFunction> devices;
        // The mass-storage functions are reread from the tree on each call. Any other class gets
        // an empty set, so this method never returns nullptr.
        if (class_guid == kScsiAdapterClass) devices = wmi::read_mass_storage_functions(paths_);
        return std::make_unique<PciDeviceInfoSet>(std::move(devices));
    }

  private:
    SystemPaths paths_;
};

}  // namespace

std::unique_ptr<DeviceSetup> make_system_device_setup(const SystemPaths& paths) {
    return std::make_unique<SysfsDeviceSetup>(paths);
}

}  // namespace telvo::varnook
