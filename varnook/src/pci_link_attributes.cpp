/*
 * Turns the kernel's link attribute text into speed codes and lane counts. One trailing newline is
 * dropped; beyond that, the text must match the expected form exactly or the result is nullopt.
 */
#include "varnook/src/pci_link_attributes.h"

#include <array>
#include <charconv>
#include <utility>

namespace telvo::varnook {

std::optional<std::uint32_t> parse_link_speed(std::string_view text) {
    // Only one trailing newline is removed; any other whitespace makes the text fail.
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    const auto space = text.find(' ');
    // The rate must be followed by a space and then "GT/s". Anything after "GT/s", such as "
    // PCIe", is ignored. "Unknown" has no space, so it gives nullopt.
    if (space == std::string_view::npos || !text.substr(space + 1).starts_with("GT/s")) {
        return std::nullopt;
    }
    const std::string_view rate = text.substr(0, space);
    // Each rate is accepted in plain and decimal form, and its code is its position plus one: "8"
    // or "8.0" gives 3.
    constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kRates = {{
        {"2.5", "2.5"},
        {"5", "5.0"},
        {"8", "8.0"},
        {"16", "16.0"},
        {"32", "32.0"},
        {"64", "64.0"},
    }};
    for (std::uint32_t code = 1; code <= kRates.size(); ++code) {
        const auto& [plain, decimal] = kRates[code - 1];
        if (rate == plain || rate == decimal) return code;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> parse_link_width(std::string_view text) {
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    std::uint32_t width = 0;
    const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), width);
    // Parsing into an unsigned type rejects "-1" and "x4". The end check rejects trailing
    // characters such as "4 ".
    if (text.empty() || err != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return width;
}

}  // namespace telvo::varnook
