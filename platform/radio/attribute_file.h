// The kernel's small attribute files (sysfs), read and written through descriptors that are
// closed on exec: the radio layer runs inside a host process that may start programs of its
// own, and none of them is to inherit a radio's attribute.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace telvo::radio {

// The start of `file`, at most `limit` bytes; "" when it cannot be opened or read (a folder at
// its name, say).
std::string read_attribute_file(const std::filesystem::path& file, std::size_t limit);

// Replaces the content of `file`, which must exist, with `text`. Error with the path and the
// system's reason (a folder at its name cannot be opened for writing).
Status write_attribute_file(const std::filesystem::path& file, std::string_view text);

}  // namespace telvo::radio
