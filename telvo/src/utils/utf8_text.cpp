#include "telvo/src/utils/utf8_text.h"

#include <cstddef>
#include <cstdint>

namespace telvo {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct LeadByte {
    std::size_t width;                // 0: not a lead byte
    std::uint8_t second_low = 0x80;   // the second byte's range narrows for some leads, which
    std::uint8_t second_high = 0xBF;  // excludes overlong forms, surrogates and > U+10FFFF
};

LeadByte classify(std::uint8_t b) {
    if (b >= 0xC2 && b <= 0xDF) return {2};
    if (b == 0xE0) return {3, 0xA0, 0xBF};
    if (b == 0xED) return {3, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF) return {3};
    if (b == 0xF0) return {4, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3) return {4};
    if (b == 0xF4) return {4, 0x80, 0x8F};
    return {0};
}

// Length of the well-formed sequence at the start of `rest`, or 0 with `consumed` set to the
// length of the maximal ill-formed subpart to replace.
std::size_t sequence_at(std::string_view rest, std::size_t& consumed) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(rest[i]); };
    const LeadByte lead = classify(byte(0));
    consumed = 1;
    if (lead.width == 0) return 0;
    for (std::size_t i = 1; i < lead.width; ++i) {
        if (i >= rest.size()) return 0;
        const std::uint8_t low = i == 1 ? lead.second_low : 0x80;
        const std::uint8_t high = i == 1 ? lead.second_high : 0xBF;
        if (byte(i) < low || byte(i) > high) return 0;
        consumed = i + 1;
    }
    return lead.width;
}

}  // namespace

std::string text_from_utf8_lossy(std::string_view bytes) {
    if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        if (static_cast<std::uint8_t>(bytes[0]) < 0x80) {
            text += bytes[0];
            bytes.remove_prefix(1);
            continue;
        }
        std::size_t consumed = 0;
        if (const std::size_t width = sequence_at(bytes, consumed)) {
            text += bytes.substr(0, width);
            bytes.remove_prefix(width);
        } else {
            text += kReplacement;
            bytes.remove_prefix(consumed);
        }
    }
    return text;
}

}  // namespace telvo
