/*
 * Reads PCI functions from the kernel's PCI device folders and names them. read_pci_function
 * gathers a folder's attribute texts into PciAttributes. parse_pci_function checks the folder name
 * as an address and turns the hex texts into a PciFunction, and pci_instance_id formats its Plug
 * and Play identifier. read_mass_storage_functions reads the class attribute first and reads the
 * other attributes only for base class 0x01.
 */
#include "platform/wmi/pci_function.h"

#include <cctype>
#include <charconv>
#include <cstdio>

#include "platform/wmi/sysfs_reader.h"

namespace telvo::wmi {

namespace {

// Turns hex text into a value no greater than max, or nullopt for missing, empty, malformed or
// out-of-range text. For example, "0x144d" with max 0xFFFF gives 0x144d, while "0x10000" fails the
// range check.
std::optional<std::uint32_t> parse_hex(const std::optional<std::string>& text, std::uint32_t max) {
    if (!text) return std::nullopt;
    std::string_view t = *text;
    if (t.starts_with("0x") || t.starts_with("0X")) t.remove_prefix(2);
    if (t.empty()) return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, err] = std::from_chars(t.data(), t.data() + t.size(), value, 16);
    if (err != std::errc() || end != t.data() + t.size() || value > max) return std::nullopt;
    return value;
}

}  // namespace

bool is_pci_address(std::string_view name) {
    // domain:bb:dd.f, the domain written with at least four digits: the kernel widens it for
    // domains above 0xffff, such as those that Intel VMD adds (10000:e1:00.0).
    const auto hex = [](char c) {
        // Only lower-case letters count as hex digits, so "0000:3D:00.0" is refused.
        return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f');
    };
    const std::size_t domain = name.find(':');
    // The index of the first colon is the domain's length, which must be 4 to 8 digits.
    if (domain == std::string_view::npos || domain < 4 || domain > 8) return false;
    const std::string_view rest = name.substr(domain);
    // rest keeps that first colon, so it must be exactly ":bb:dd.f", eight characters. For
    // "0000:3d:00.0", domain is 4 and rest is ":3d:00.0".
    if (rest.size() != 8 || rest[0] != ':' || rest[3] != ':' || rest[6] != '.') return false;
    for (std::size_t i = 0; i < domain; ++i) {
        if (!hex(name[i])) return false;
    }
    // These are the digit positions in rest: 1 and 2 for the bus, 4 and 5 for the device, 7 for
    // the function.
    for (std::size_t i : {1, 2, 4, 5, 7}) {
        if (!hex(rest[i])) return false;
    }
    return true;
}

std::optional<PciFunction> parse_pci_function(std::string_view address, const PciAttributes& a) {
    if (!is_pci_address(address)) return std::nullopt;
    const auto vendor = parse_hex(a.vendor, 0xFFFF);
    const auto device = parse_hex(a.device, 0xFFFF);
    const auto class_code = parse_hex(a.class_code, 0xFFFFFF);
    if (!vendor || !device || !class_code) return std::nullopt;
    PciFunction f;
    f.address = std::string(address);
    f.vendor = static_cast<std::uint16_t>(*vendor);
    f.device = static_cast<std::uint16_t>(*device);
    // The subsystem ids and the revision fall back to 0 when missing or malformed, so such a
    // function still gets an identifier, with REV_00.
    f.subsystem_vendor =
        static_cast<std::uint16_t>(parse_hex(a.subsystem_vendor, 0xFFFF).value_or(0));
    f.subsystem_device =
        static_cast<std::uint16_t>(parse_hex(a.subsystem_device, 0xFFFF).value_or(0));
    f.revision = static_cast<std::uint8_t>(parse_hex(a.revision, 0xFF).value_or(0));
    f.class_code = *class_code;
    return f;
}

std::string pci_instance_id(const PciFunction& f) {
    // The formatted prefix is 45 characters (every value is at most 16 bits, so the widths are
    // exact), which fits with its terminator.
    char text[64];
    // SUBSYS puts subsystem_device before subsystem_vendor: device 0xa801 and vendor 0x144d give
    // SUBSYS_A801144D. %X writes the ids in upper case, while the appended address keeps its lower
    // case.
    std::snprintf(text, sizeof text, "PCI\\VEN_%04X&DEV_%04X&SUBSYS_%04X%04X&REV_%02X\\",
                  static_cast<unsigned>(f.vendor), static_cast<unsigned>(f.device),
                  static_cast<unsigned>(f.subsystem_device),
                  static_cast<unsigned>(f.subsystem_vendor), static_cast<unsigned>(f.revision));
    // The address is appended as the instance part, after the trailing backslash.
    return text + f.address;
}

// Takes the top byte of the 24-bit class: 0x010802 >> 16 is 0x01.
bool is_mass_storage(const PciFunction& f) { return (f.class_code >> 16) == 0x01; }

std::optional<PciFunction> read_pci_function(const std::filesystem::path& dir) {
    const PciAttributes attributes{
        read_attribute(dir / "vendor"),           read_attribute(dir / "device"),
        read_attribute(dir / "subsystem_vendor"), read_attribute(dir / "subsystem_device"),
        read_attribute(dir / "revision"),         read_attribute(dir / "class")};
    // The folder name is the address. A folder whose name is no address, or whose required
    // attributes do not parse, gives nullopt.
    auto function = parse_pci_function(dir.filename().string(), attributes);
    // dir is filled in only after parsing, because parse_pci_function works on texts alone.
    if (function) function->dir = dir;
    return function;
}

std::vector<PciFunction> read_pci_functions(const SystemPaths& paths) {
    const auto devices = paths.sys / "bus" / "pci" / "devices";
    std::vector<PciFunction> functions;
    for (const std::string& name : list_entries(devices)) {
        // Entries that are not functions are skipped without an error.
        if (auto f = read_pci_function(devices / name)) functions.push_back(std::move(*f));
    }
    return functions;
}

std::vector<PciFunction> read_mass_storage_functions(const SystemPaths& paths) {
    const auto devices = paths.sys / "bus" / "pci" / "devices";
    std::vector<PciFunction> functions;
    for (const std::string& name : list_entries(devices)) {
        // Reading class alone first keeps the other attributes of non-storage functions unread.
        // The function is kept only when both this read and the full read give base class 0x01.
        const auto class_code = parse_hex(read_attribute(devices / name / "class"), 0xFFFFFF);
        if (!class_code || (*class_code >> 16) != 0x01) continue;
        auto f = read_pci_function(devices / name);
        if (f && is_mass_storage(*f)) functions.push_back(std::move(*f));
    }
    return functions;
}

}  // namespace telvo::wmi
