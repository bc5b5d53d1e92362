// The monitor name that an EDID base block carries in its display descriptors.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace telvo {

// The text of the monitor-name descriptor (0xFC), or of the alphanumeric-data descriptor
// (0xFE) when that one is longer. Each text is at most 13 bytes, ends before the first line
// feed, is kept untrimmed, and counts as empty when it is not valid UTF-8. An EDID shorter than
// 128 bytes gives an empty name. Pure; never fails.
std::string monitor_name_from_edid(std::span<const uint8_t> edid);

// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::span<const uint8_t> bytes);

}  // namespace telvo
