// The efivarfs file name of a firmware variable: "<Name>-<guid without braces>".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace telvo::firmware {

// Returns nullopt when `name` could leave the efivars folder or names nothing (empty, '/',
// "." or "..") or when `guid` is not a registry-form GUID with braces.
std::optional<std::string> efivarfs_file_name(std::string_view name, std::string_view guid);

}  // namespace telvo::firmware
