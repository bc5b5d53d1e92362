/*
 * Finds the machine's physical drives under <sys>/block and numbers them as Windows drive indices.
 * physical_disk_order filters the names with is_drive_name and sorts them. read_physical_disks
 * then resolves each name to its device path and drops those below devices/virtual. For the rest
 * it fills the model and the controller, which comes from nearest_pci_ancestor and
 * read_pci_function.
 */
#include "platform/wmi/physical_disk.h"

#include <algorithm>
#include <system_error>

#include "platform/wmi/sysfs_reader.h"

namespace telvo::wmi {

namespace fs = std::filesystem;

std::string physical_drive_id(std::uint32_t index) {
    // Index 3 gives \\.\PHYSICALDRIVE3; the C++ literal doubles each backslash.
    return "\\\\.\\PHYSICALDRIVE" + std::to_string(index);
}

std::string disk_instance_id(const PhysicalDisk& disk) { return "SCSI\\DISK\\" + disk.name; }

namespace {

// Drops leading decimal digits from `text`; false when there are none.
bool take_digits(std::string_view& text) {
    std::size_t n = 0;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
    text.remove_prefix(n);
    return n > 0;
}

// fd<N>
bool is_floppy(std::string_view name) {
    if (!name.starts_with("fd")) return false;
    name.remove_prefix(2);
    // Digits must follow "fd" and end the name, so "fd" and "fd0x" are not floppies.
    return take_digits(name) && name.empty();
}

// mmcblk<N>boot<M> and mmcblk<N>rpmb: areas of an eMMC device beside its user area, mmcblk<N>.
bool is_emmc_special_area(std::string_view name) {
    if (!name.starts_with("mmcblk")) return false;
    name.remove_prefix(6);
    if (!take_digits(name)) return false;
    // "rpmb" must follow the digits directly and end the name: mmcblk0rpmb matches, mmcblk0 does
    // not.
    if (name == "rpmb") return true;
    if (!name.starts_with("boot")) return false;
    name.remove_prefix(4);
    // mmcblk0boot1 matches; mmcblk0boot and mmcblk0boot1p do not.
    return take_digits(name) && name.empty();
}

}  // namespace

bool is_drive_name(std::string_view name) {
    // These are prefix tests, so any name that starts with one of them, such as "ramdisk", is
    // refused as well.
    for (std::string_view prefix : {"loop", "ram", "zram", "dm-"}) {
        if (name.starts_with(prefix)) return false;
    }
    return !is_floppy(name) && !is_emmc_special_area(name);
}

std::vector<std::string> physical_disk_order(std::vector<std::string> names) {
    std::erase_if(names, [](const std::string& name) { return !is_drive_name(name); });
    // Plain string order puts "sdb" before "sdc" but also "nvme10n1" before "nvme2n1", and the
    // drive indices follow this order.
    std::sort(names.begin(), names.end());
    return names;
}

bool is_virtual_device(const fs::path& device, const fs::path& root) {
    const fs::path virtual_devices = root / "devices" / "virtual";
    // Compares paths component by component. The device lies below devices/virtual when every
    // component of virtual_devices matches and the device has at least one more. Both paths are
    // canonical when called from read_physical_disks.
    const auto [at_device, at_virtual] =
        std::mismatch(device.begin(), device.end(), virtual_devices.begin(), virtual_devices.end());
    return at_virtual == virtual_devices.end() && at_device != device.end();
}

std::optional<fs::path> nearest_pci_ancestor(const fs::path& device, const fs::path& root) {
    // Walks upward from the device itself, stopping at root or once no relative part is left.
    // Nothing above <sys>, and never the filesystem root, is examined.
    for (fs::path p = device; p.has_relative_path() && p != root; p = p.parent_path()) {
        if (is_pci_address(p.filename().string())) return p;
    }
    return std::nullopt;
}

std::vector<PhysicalDisk> read_physical_disks(const SystemPaths& paths) {
    const fs::path block = paths.sys / "block";
    std::error_code ec;
    // Canonicalized so that it compares with the canonical device paths. On failure ec is set and
    // root is an empty path.
    const fs::path root = fs::canonical(paths.sys, ec);
    std::vector<PhysicalDisk> disks;
    std::uint32_t index = 0;
    for (const std::string& name : physical_disk_order(list_entries(block))) {
        // Entries in block are resolved through their links into the device tree. ec is reassigned
        // on each pass, so resolved_ok reflects this name only.
        const fs::path resolved = fs::canonical(block / name, ec);
        const bool resolved_ok = !ec;
        // Software devices (nbd, md, ...) live under devices/virtual whatever their name.
        if (resolved_ok && is_virtual_device(resolved, root)) continue;
        PhysicalDisk disk;
        // The index counts kept disks only, so skipped names leave no gap: sorted nbd0 (virtual),
        // sda, sdb give sda 0 and sdb 1.
        disk.index = index++;
        disk.name = name;
        if (auto model = read_attribute(block / name / "device" / "model")) {
            // "ST1000   " becomes "ST1000". For an all-blank model, npos + 1 wraps to 0 and the
            // model becomes empty.
            model->erase(model->find_last_not_of(' ') + 1);
            disk.model = std::move(*model);
        }
        if (resolved_ok) {
            if (auto dir = nearest_pci_ancestor(resolved, root)) {
                disk.controller = read_pci_function(*dir);
            }
        }
        disks.push_back(std::move(disk));
    }
    return disks;
}

}  // namespace telvo::wmi
