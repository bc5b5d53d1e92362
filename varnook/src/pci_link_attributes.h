// Parsing of the kernel's PCI Express link attributes into the values Windows reports for
// its PCI link properties.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace telvo::varnook {

// "16.0 GT/s PCIe" (or the older "16 GT/s") gives 4: 2.5 GT/s is 1, 5 is 2, 8 is 3, 16 is 4,
// 32 is 5, 64 is 6. "Unknown" and anything else: nullopt.
std::optional<std::uint32_t> parse_link_speed(std::string_view text);

// A lane count in decimal ("4"); nullopt for anything else.
std::optional<std::uint32_t> parse_link_width(std::string_view text);

}  // namespace telvo::varnook
