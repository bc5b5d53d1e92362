/*
 * Derives package and installer names from server record paths by plain string scanning, without
 * touching the file system. package_file_name splits on either slash, package_path joins its
 * result to the data folder, and the installer name strips up to two extensions.
 */
#include "telvo/src/commands/package_paths.h"

namespace telvo {
namespace {

std::string_view stem_of(std::string_view name) {
    const auto dot = name.rfind('.');
    // A dot at index 0 is part of the name, so ".bin" keeps it; a name with no dot is returned
    // whole.
    if (dot == std::string_view::npos || dot == 0) return name;
    return name.substr(0, dot);
}

}  // namespace

std::optional<std::string> package_file_name(std::string_view record_path) {
    std::string_view last;
    std::size_t start = 0;
    // The <= lets the loop see the final component even when it is empty after a trailing
    // separator; start then passes the size and the loop stops. Example: "/a//b/./" keeps "a",
    // then "b", and skips the empty and "." parts.
    while (start <= record_path.size()) {
        std::size_t end = record_path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = record_path.size();
        const std::string_view component = record_path.substr(start, end - start);
        if (!component.empty() && component != ".") last = component;
        start = end + 1;
    }
    // ".." is refused only as the last kept component; "..." passes as an ordinary name.
    if (last.empty() || last == ".." || last.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(last);
}

std::optional<std::filesystem::path> package_path(const std::filesystem::path& data_folder,
                                                  std::string_view record_path) {
    auto name = package_file_name(record_path);
    if (!name) return std::nullopt;
    return data_folder / *name;
}

std::string firmware_installer_name(std::string_view package_name) {
    // Example: "fw.1.07.bin" loses ".bin" and then ".07"; "a.." loses "." twice and leaves "a";
    // "..b" cuts to ".", which is then its own stem, giving "..exe".
    return std::string(stem_of(stem_of(package_name))) + ".exe";
}

std::filesystem::path firmware_installer_path(const std::filesystem::path& package) {
    // The folder part is kept and only the file name is replaced.
    return package.parent_path() / firmware_installer_name(package.filename().string());
}

}  // namespace telvo
