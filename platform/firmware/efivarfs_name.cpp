/*
 * Builds the efivarfs file name of a variable. It first refuses names that are empty, that are "."
 * or "..", or that contain '/' or NUL, and it refuses GUIDs that are not in braced registry form.
 * Otherwise it joins the name, a dash and the GUID without its braces.
 */
#include "platform/firmware/efivarfs_name.h"

#include <cctype>
#include <cstddef>

namespace telvo::firmware {

namespace {

bool is_registry_guid(std::string_view guid) {
    // {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}
    if (guid.size() != 38 || guid.front() != '{' || guid.back() != '}') return false;
    for (std::size_t i = 1; i + 1 < guid.size(); ++i) {
        // Index 0 is the opening brace, so 9, 14, 19 and 24 are the dashes between the 8-4-4-4-12
        // groups; every other inner character must be a hex digit of either case.
        const bool dash_position = i == 9 || i == 14 || i == 19 || i == 24;
        const char c = guid[i];
        if (dash_position ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<std::string> efivarfs_file_name(std::string_view name, std::string_view guid) {
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
        return std::nullopt;
    }
    if (!is_registry_guid(guid)) return std::nullopt;
    std::string file(name);
    file += '-';
    // Drops the first and last characters, so the 38-character braced GUID gives 36 characters.
    file += guid.substr(1, guid.size() - 2);
    return file;
}

}  // namespace telvo::firmware
