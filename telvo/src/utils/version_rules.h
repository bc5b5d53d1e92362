// Version texts of the companion application and of the firmware, taken apart by one fixed
// pattern each, and the rules that decide whether the server's offer is an update.
//
// The parts are views into the parsed text: keep the text alive as long as the parts. A text
// that does not match its pattern gives four empty parts. Nothing here fails, and everything
// may run on any thread at once; the two patterns are compiled once per process on first use.
#pragma once

#include <compare>
#include <cstdint>
#include <string_view>

namespace telvo {

// Companion version, e.g. "1.02.123.4": arch 1, cm 02, major 123, minor 4.
inline constexpr std::string_view BHU_VERSION_REGEX =
    R"((?<arch>[0-9]+)\.(?<cm>[0-9]+)\.(?<major>[0-9]+)\.(?<minor>[0-9]+))";
// Firmware version, e.g. "N.1.07ABC05": major 1, minor 07, cm ABC, patch 05.
inline constexpr std::string_view BIOS_VERSION_REGEX =
    R"([NBA]{1}\.(?<major>[0-9]{1})\.(?<minor>[0-9]{2})(?<cm>[A-Z]+)(?<patch>[0-9]{2}))";

struct BHUVersion {
    std::string_view arch;
    std::string_view cm;
    std::string_view major;
    std::string_view minor;

    // major << 16 | (minor & 0xFFFF) in unsigned 32-bit arithmetic; parts that are not
    // numbers of 32 bits read as 0, and major bits above bit 15 fall out of the shift.
    std::uint32_t version_number() const;

    friend bool operator==(const BHUVersion&, const BHUVersion&) = default;
};

struct UefiVersion {
    std::string_view major;
    std::string_view minor;
    std::string_view cm;
    std::string_view patch;

    friend bool operator==(const UefiVersion&, const UefiVersion&) = default;
};

// First match anywhere in `text` (not anchored); all parts empty without a match.
BHUVersion parse_bhu_version(std::string_view text);
UefiVersion parse_uefi_version(std::string_view text);

// Reads an unsigned decimal of the given width: an optional leading "+", then digits only.
// Anything else (empty, "-1", "+", a value above the width's maximum) reads as 0.
std::uint32_t read_u32(std::string_view text);
std::uint8_t read_u8(std::string_view text);

// Orders the two texts as unsigned 8-bit numbers ("05" equals "5", "256" reads as 0).
std::strong_ordering compare_patch(std::string_view a, std::string_view b);

// True when `offered` has the same arch and cm (byte for byte) as `installed` and a greater
// version number.
bool bhu_update_available(std::string_view installed, std::string_view offered);
// True when `offered` has the same cm as `installed` and a greater patch; major and minor
// play no part.
bool uefi_update_available(std::string_view installed, std::string_view offered);

}  // namespace telvo
