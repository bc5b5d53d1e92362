/*
 * Extracts a display name from the four 18-byte descriptors of an EDID base block. descriptor_text
 * finds the first descriptor with a given tag and takes its text up to a line feed, dropping it if
 * it is not valid UTF-8. monitor_name_from_edid then picks the longer of the monitor-name and
 * alphanumeric texts. is_valid_utf8 decodes each sequence and checks its range.
 */
#include "dusk_warden/src/edid_name.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace telvo {

namespace {

constexpr std::size_t kBaseBlockSize = 128;
constexpr std::array<std::size_t, 4> kDescriptorOffsets = {54, 72, 90, 108};
constexpr std::size_t kTagOffset = 3;
constexpr std::size_t kTextOffset = 5;
constexpr std::size_t kTextSize = 13;
constexpr uint8_t kMonitorNameTag = 0xFC;
constexpr uint8_t kAlphanumericTag = 0xFE;

std::string descriptor_text(std::span<const uint8_t> edid, uint8_t tag) {
    // The last descriptor's text ends at byte 125, which the 128-byte check in
    // monitor_name_from_edid keeps in range.
    for (std::size_t offset : kDescriptorOffsets) {
        // Only the first descriptor with the tag counts, even when its text turns out empty or
        // invalid.
        if (edid[offset + kTagOffset] != tag) continue;
        std::span<const uint8_t> text = edid.subspan(offset + kTextOffset, kTextSize);
        auto end = std::find(text.begin(), text.end(), uint8_t{0x0A});
        std::span<const uint8_t> kept(text.begin(), end);
        if (!is_valid_utf8(kept)) return {};
        return std::string(kept.begin(), kept.end());
    }
    return {};
}

}  // namespace

bool is_valid_utf8(std::span<const uint8_t> bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        uint8_t b = bytes[i];
        std::size_t extra;
        uint32_t cp;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            cp = b & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i + extra, so that index must be below the size. A
        // sequence cut short by the end fails here.
        if (i + extra >= bytes.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            uint8_t c = bytes[i + k];
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // The table is indexed by extra and holds the smallest value each length may encode. Index
        // 0 is never used, because single bytes continue before this point.
        static constexpr std::array<uint32_t, 4> kMinimum = {0, 0x80, 0x800, 0x10000};
        if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

std::string monitor_name_from_edid(std::span<const uint8_t> edid) {
    if (edid.size() < kBaseBlockSize) return {};
    std::string name = descriptor_text(edid, kMonitorNameTag);
    std::string data = descriptor_text(edid, kAlphanumericTag);
    // Equal lengths keep the monitor-name text. An invalid text counts as empty, so a valid one of
    // any length wins over it.
    return data.size() > name.size() ? data : name;
}

}  // namespace telvo
