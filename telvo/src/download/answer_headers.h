// Reading the size headers of a package answer: Content-Length and Content-Range.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace telvo {

// Header values are used only when they are visible ASCII or tabs (bytes 32 to 126, and 9).
bool visible_ascii(std::string_view value);

// An unsigned 64-bit decimal number: an optional "+", then digits only.
std::optional<std::uint64_t> parse_u64(std::string_view text);

struct ContentRange {
    // The package's size: what follows the last "/", or the whole value when it has none.
    std::uint64_t size = 0;
    // The first byte of the range the answer carries ("bytes 40-99/100": 40); nullopt when the
    // value names no range ("bytes */100", "1234").
    std::optional<std::uint64_t> first;
};

// A Content-Range value: "bytes <first>-<last>/<size>", "bytes */<size>" (the unit in any letter
// case, spaces or tabs after it), or a bare size. nullopt when it does not read: not visible
// ASCII, a size that is no number, another unit or none, a range that is neither "*" nor two
// numbers ("bytes 40-/100"), one whose first byte lies past its last, or one that ends at or past
// the size (such bytes the package cannot have).
std::optional<ContentRange> parse_content_range(std::string_view value);

}  // namespace telvo
