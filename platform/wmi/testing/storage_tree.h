// Builds the parts of a sysfs fixture that describe storage: PCI functions in the device tree
// (with their bus/pci/devices links and link attributes) and block devices below them.
//
//   StorageTree storage(tree);
//   auto nvme = storage.pci("pci0000:00/0000:3d:00.0", {.vendor = "0x144d", .cls = "0x010802"});
//   storage.link(nvme, "16.0 GT/s PCIe", "4", "16.0 GT/s PCIe", "4");
//   storage.disk("nvme0n1", nvme + "/nvme/nvme0", "Samsung SSD 980");
#pragma once

#include <filesystem>
#include <string>

#include "tests/fixtures/fixture_tree.h"

namespace telvo::wmi::testing {

struct PciIds {
    std::string vendor = "0x8086";
    std::string device = "0x0001";
    std::string subsystem_vendor = "0x0000";
    std::string subsystem_device = "0x0000";
    std::string revision = "0x00";
    std::string cls = "0x010802";
};

class StorageTree {
  public:
    explicit StorageTree(const telvo::testing::FixtureTree& tree) : tree_(tree) {}

    // Adds a PCI function at devices/<path> (whose last part is its address) and its
    // bus/pci/devices link. Returns "devices/<path>".
    std::string pci(const std::string& path, const PciIds& ids) const {
        const std::string dir = "devices/" + path;
        tree_.write(dir + "/vendor", ids.vendor + "\n");
        tree_.write(dir + "/device", ids.device + "\n");
        tree_.write(dir + "/subsystem_vendor", ids.subsystem_vendor + "\n");
        tree_.write(dir + "/subsystem_device", ids.subsystem_device + "\n");
        tree_.write(dir + "/revision", ids.revision + "\n");
        tree_.write(dir + "/class", ids.cls + "\n");
        tree_.mkdir("bus/pci/devices");
        const auto address = std::filesystem::path(path).filename();
        std::filesystem::create_symlink("../../../" + dir, tree_.path("bus/pci/devices") / address);
        return dir;
    }

    // Writes the four PCI Express link attributes of a function; an empty text leaves the
    // attribute out.
    void link(const std::string& dir, const std::string& current_speed,
              const std::string& current_width, const std::string& max_speed,
              const std::string& max_width) const {
        const auto put = [&](const char* name, const std::string& text) {
            if (!text.empty()) tree_.write(dir + "/" + name, text + "\n");
        };
        put("current_link_speed", current_speed);
        put("current_link_width", current_width);
        put("max_link_speed", max_speed);
        put("max_link_width", max_width);
    }

    // Adds block device `name` at <parent>/block/<name> with a device/model attribute (when
    // `model` is not empty) and links block/<name> to it.
    void disk(const std::string& name, const std::string& parent, const std::string& model) const {
        const std::string dir = parent + "/block/" + name;
        tree_.mkdir(dir);
        if (!model.empty()) {
            tree_.write(parent + "/model", model + "\n");
            std::filesystem::create_symlink("../..", tree_.path(dir) / "device");
        }
        tree_.mkdir("block");
        std::filesystem::create_symlink("../" + dir, tree_.path("block") / name);
    }

  private:
    const telvo::testing::FixtureTree& tree_;
};

}  // namespace telvo::wmi::testing
