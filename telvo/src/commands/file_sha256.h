// The SHA-256 digest of a whole file, read in pieces, as 64 upper-case hexadecimal digits.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace telvo {

// nullopt when the file cannot be opened or read to its end.
std::optional<std::string> file_sha256_hex(const std::filesystem::path& path);

}  // namespace telvo
