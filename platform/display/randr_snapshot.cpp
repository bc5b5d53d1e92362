/*
 * Implements the plain-data helpers over a RandR snapshot. They find modes, CRTCs and outputs by
 * id, derive exact rational refresh rates from mode-line timings, compare rates by value with
 * every zero fraction treated alike, read the vertical range of an EDID range-limits descriptor,
 * and apply the connector-name rule for built-in panels. randr_mode_rate works in 128 bits, then
 * passes a 64-bit fraction to make_rational. make_rational reduces it and, if it is still too
 * wide, halves both terms until each fits 32 bits.
 */
#include "platform/display/randr_snapshot.h"

#include <cstddef>
#include <limits>
#include <numeric>

namespace telvo::display {

namespace {
// A linear scan that returns the first item with the id, so a duplicate id hides later items;
// returns nullptr when no item has it.
template <typename T>
const T* find_by_id(const std::vector<T>& items, uint32_t id) {
    for (const T& item : items)
        if (item.id == id) return &item;
    return nullptr;
}
}  // namespace

const RandrMode* RandrSnapshot::find_mode(uint32_t id) const { return find_by_id(modes, id); }
const RandrCrtc* RandrSnapshot::find_crtc(uint32_t id) const { return find_by_id(crtcs, id); }
const RandrOutput* RandrSnapshot::find_output(uint32_t id) const { return find_by_id(outputs, id); }

Rational make_rational(uint64_t numerator, uint64_t denominator) {
    // An unknown rate stays {0, 0}, while a zero rate becomes {0, 1}: known, but zero.
    if (denominator == 0) return {};
    if (numerator == 0) return {0, 1};
    uint64_t g = std::gcd(numerator, denominator);
    numerator /= g;
    denominator /= g;
    constexpr uint64_t kMax = std::numeric_limits<uint32_t>::max();
    // Halving keeps the ratio only approximately. In the test, dividing by the gcd of 3 still
    // leaves a numerator of 2^32+1, two over the limit, so one halving brings both terms in.
    while (numerator > kMax || denominator > kMax) {
        numerator >>= 1;
        denominator >>= 1;
    }
    // When the numerator is far larger, shifting can drive a small denominator to 0; 1 keeps the
    // fraction known.
    if (denominator == 0) denominator = 1;
    return {static_cast<uint32_t>(numerator), static_cast<uint32_t>(denominator)};
}

Rational randr_mode_rate(uint64_t dot_clock, uint32_t htotal, uint32_t vtotal, bool doublescan,
                         bool interlace) {
    // Halving vtotal for interlace is exact when the clock is doubled instead.
    unsigned __int128 num = dot_clock;
    // Computed in 128 bits because doubling either term can overflow 64 bits. For example, 1080i
    // gives 74250000·2 over 2200·1125, which is 60.
    unsigned __int128 den = static_cast<unsigned __int128>(htotal) * vtotal;
    if (doublescan) den *= 2;
    if (interlace) num *= 2;
    // Zero totals give an unknown rate rather than a division by zero; doubling a zero product
    // keeps it zero, so the check can come last.
    if (den == 0) return {};
    // dot_clock < 2^64 and htotal * vtotal < 2^64 for every real mode line; keep 64 bits.
    while ((num >> 64) != 0 || (den >> 64) != 0) {
        num >>= 1;
        den >>= 1;
    }
    return make_rational(static_cast<uint64_t>(num), static_cast<uint64_t>(den));
}

bool same_rate(Rational a, Rational b) {
    // A zero numerator or denominator counts as zero either way, so {0, 0} equals {0, 7}. Other
    // fractions are cross-multiplied in 64 bits, which 32-bit terms cannot overflow, so 120/2
    // equals 60/1.
    bool a_zero = a.denominator == 0 || a.numerator == 0;
    bool b_zero = b.denominator == 0 || b.numerator == 0;
    if (a_zero || b_zero) return a_zero == b_zero;
    return uint64_t{a.numerator} * b.denominator == uint64_t{b.numerator} * a.denominator;
}

std::optional<EdidVerticalRange> edid_vertical_range(std::span<const uint8_t> edid) {
    constexpr std::size_t kBaseBlock = 128;
    // All four descriptor slots lie in the base block; the last one ends at byte 126.
    if (edid.size() < kBaseBlock) return std::nullopt;
    // These are the four 18-byte descriptor slots. The first slot that holds a range-limits
    // descriptor decides the result.
    for (std::size_t offset : {54u, 72u, 90u, 108u}) {
        std::span<const uint8_t> d = edid.subspan(offset, 18);
        // Display descriptors start with a zero pixel clock; 0xFD is the range limits one.
        if (d[0] != 0 || d[1] != 0 || d[3] != 0xFD) continue;
        // EDID 1.4 adds 255 to a limit whose offset bit is set.
        uint32_t min_hz = d[5] + ((d[4] & 0x01) ? 255u : 0u);
        uint32_t max_hz = d[6] + ((d[4] & 0x02) ? 255u : 0u);
        // A zero floor or a floor above the ceiling gives no range, and later slots are not tried.
        if (min_hz == 0 || max_hz < min_hz) return std::nullopt;
        return EdidVerticalRange{min_hz, max_hz};
    }
    return std::nullopt;
}

// Only a prefix is matched, so "LVDS1" is internal. substr clamps for names shorter than the
// prefix, so the empty name is wired.
int32_t connection_kind_for_output(std::string_view name) {
    for (std::string_view prefix : {"eDP", "LVDS", "DSI"})
        if (name.substr(0, prefix.size()) == prefix) return kConnectionInternal;
    return kConnectionWired;
}

}  // namespace telvo::display
