// Parsing of rfkill's `soft` attribute, kept apart from the file access.
#pragma once

#include <optional>
#include <string_view>

namespace telvo::radio {

// "1" (soft-blocked) gives true, "0" false; a trailing newline is allowed. Anything else:
// nullopt.
std::optional<bool> parse_soft_blocked(std::string_view text);

}  // namespace telvo::radio
