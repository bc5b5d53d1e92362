#include "platform/wmi/physical_disk.h"

#include <algorithm>
#include <system_error>

#include "platform/wmi/sysfs_reader.h"

namespace telvo::wmi {

namespace fs = std::filesystem;

std::string physical_drive_id(std::uint32_t index) {
    return "\\\\.\\PHYSICALDRIVE" + std::to_string(index);
}

std::string disk_instance_id(const PhysicalDisk& disk) { return "SCSI\\DISK\\" + disk.name; }

std::vector<std::string> physical_disk_order(std::vector<std::string> names) {
    const auto not_a_drive = [](const std::string& name) {
        for (std::string_view prefix : {"loop", "ram", "zram", "dm-"}) {
            if (name.starts_with(prefix)) return true;
        }
        return false;
    };
    std::erase_if(names, not_a_drive);
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<fs::path> nearest_pci_ancestor(const fs::path& device, const fs::path& root) {
    for (fs::path p = device; p.has_relative_path() && p != root; p = p.parent_path()) {
        if (is_pci_address(p.filename().string())) return p;
    }
    return std::nullopt;
}

std::vector<PhysicalDisk> read_physical_disks(const SystemPaths& paths) {
    const fs::path block = paths.sys / "block";
    std::error_code ec;
    const fs::path root = fs::canonical(paths.sys, ec);
    std::vector<PhysicalDisk> disks;
    std::uint32_t index = 0;
    for (const std::string& name : physical_disk_order(list_entries(block))) {
        PhysicalDisk disk;
        disk.index = index++;
        disk.name = name;
        if (auto model = read_attribute(block / name / "device" / "model")) {
            model->erase(model->find_last_not_of(' ') + 1);
            disk.model = std::move(*model);
        }
        const fs::path resolved = fs::canonical(block / name, ec);
        if (!ec) {
            if (auto dir = nearest_pci_ancestor(resolved, root)) {
                disk.controller = read_pci_function(*dir);
            }
        }
        disks.push_back(std::move(disk));
    }
    return disks;
}

}  // namespace telvo::wmi
