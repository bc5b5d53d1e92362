// Thin readers of kernel attribute files. Parsing lives with each provider; these only touch
// the file system.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace telvo::wmi {

// The text of an attribute file, less one trailing line feed; nullopt when it cannot be read.
std::optional<std::string> read_attribute(const std::filesystem::path& file);

// Names of the entries of `dir` (directories and links to them), sorted; empty when `dir` is
// missing or cannot be listed.
std::vector<std::string> list_entries(const std::filesystem::path& dir);

}  // namespace telvo::wmi
