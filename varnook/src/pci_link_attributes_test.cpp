/*
 * Table tests for both parsers. They cover every generation in the current and older speed
 * formats, a trailing newline, and texts that must be rejected.
 */
#include "varnook/src/pci_link_attributes.h"

#include <gtest/gtest.h>

namespace telvo::varnook {
namespace {

TEST(ParseLinkSpeed, MapsEachGenerationToItsCode) {
    // Rejected speeds: "Unknown speed" has a space but no "GT/s", "16.0" has no unit, and 128 and
    // 4 are not in the rate table. "MT/s" is the wrong unit, and a leading space leaves the rate
    // empty.
    const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
        {"2.5 GT/s PCIe", 1},
        {"5.0 GT/s PCIe", 2},
        {"8.0 GT/s PCIe", 3},
        {"16.0 GT/s PCIe", 4},
        {"32.0 GT/s PCIe", 5},
        {"64.0 GT/s PCIe", 6},
        {"2.5 GT/s", 1},
        {"5 GT/s", 2},
        {"8 GT/s", 3},
        {"16 GT/s\n", 4},
        {"Unknown", {}},
        {"Unknown speed", {}},
        {"", {}},
        {"16.0", {}},
        {"128.0 GT/s PCIe", {}},
        {"4 GT/s", {}},
        {"16.0 MT/s", {}},
        {" 16.0 GT/s", {}},
    };
    for (const auto& [text, code] : cases) EXPECT_EQ(parse_link_speed(text), code) << text;
}

TEST(ParseLinkWidth, TakesADecimalLaneCount) {
    // "0" is accepted as width 0. "-1", "x4" and "4 " are rejected.
    const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
        {"4", 4}, {"16\n", 16}, {"0", 0}, {"", {}}, {"x4", {}}, {"4 ", {}}, {"-1", {}},
    };
    for (const auto& [text, width] : cases) EXPECT_EQ(parse_link_width(text), width) << text;
}

}  // namespace
}  // namespace telvo::varnook
