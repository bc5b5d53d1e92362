/*
 * Parses the size headers of a package answer by hand. A visibility check runs on the raw value,
 * and a strict decimal reader refuses overflow. The Content-Range reader takes the size after the
 * last slash; when text precedes the slash, it checks the unit, the blanks and the range before
 * keeping the first byte.
 */
#include "telvo/src/download/answer_headers.h"

#include "telvo/src/download/sha256_hex.h"

namespace telvo {
namespace {

constexpr std::string_view kBlanks = " \t";

}  // namespace

bool visible_ascii(std::string_view value) {
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        // Tab (9) is the only control byte let through; DEL (127) and every byte above 127 are
        // refused.
        if (byte != 9 && (byte < 32 || byte > 126)) return false;
    }
    return true;
}

std::optional<std::uint64_t> parse_u64(std::string_view text) {
    // Only one leading plus is skipped: "++5" reaches the digit loop with a '+' and fails.
    if (text.starts_with('+')) text.remove_prefix(1);
    // Checked after the plus is removed, so "+" alone is refused as well as "".
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Refuses before multiplying. With value 1844674407370955161 and digit 6, (UINT64_MAX - 6)
        // / 10 is 1844674407370955160, below value, so the result would wrap. With digit 5 the
        // bound equals value, and the result is exactly UINT64_MAX.
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<ContentRange> parse_content_range(std::string_view value) {
    if (!visible_ascii(value)) return std::nullopt;
    const std::size_t slash = value.rfind('/');
    // Without a slash the whole value is read as a bare size: "1234" gives size 1234 and no first
    // byte.
    const auto size = parse_u64(slash == std::string_view::npos ? value : value.substr(slash + 1));
    if (!size) return std::nullopt;
    ContentRange result{*size, std::nullopt};
    if (slash == std::string_view::npos) return result;

    // "<unit> <first>-<last>" or "<unit> *" before the slash, the unit "bytes", and nothing but
    // blanks between the two.
    const std::string_view before = value.substr(0, slash);
    const std::size_t unit_end = before.find_first_of(kBlanks);
    // Range units compare without regard to letter case.
    if (unit_end == std::string_view::npos ||
        !equal_ignoring_case(before.substr(0, unit_end), "bytes")) {
        return std::nullopt;
    }
    // unit_end found a blank, so find_last_of cannot return npos and the +1 cannot wrap; the range
    // is everything after the last blank.
    const std::string_view range = before.substr(before.find_last_of(kBlanks) + 1);
    // The first non-blank after the unit must be where the range starts. In "bytes x 40-99" it
    // lands on x, not on 4, and the value is refused. A blank just before the slash leaves an
    // empty range and fails the same way.
    if (before.find_first_not_of(kBlanks, unit_end) != before.size() - range.size()) {
        return std::nullopt;
    }
    if (range == "*") return result;
    const std::size_t dash = range.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const auto first = parse_u64(range.substr(0, dash));
    const auto last = parse_u64(range.substr(dash + 1));
    // For "bytes 40-99/100", first is 40 and last 99 lies below the size 100, so 40 is kept;
    // "bytes 40-100/100" is refused.
    if (!first || !last || *first > *last || *last >= *size) return std::nullopt;
    result.first = first;
    return result;
}

}  // namespace telvo
