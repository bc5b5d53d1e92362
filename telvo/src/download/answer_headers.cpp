#include "telvo/src/download/answer_headers.h"

namespace telvo {

bool visible_ascii(std::string_view value) {
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte != 9 && (byte < 32 || byte > 126)) return false;
    }
    return true;
}

std::optional<std::uint64_t> parse_u64(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<ContentRange> parse_content_range(std::string_view value) {
    if (!visible_ascii(value)) return std::nullopt;
    const std::size_t slash = value.rfind('/');
    const auto size = parse_u64(slash == std::string_view::npos ? value : value.substr(slash + 1));
    if (!size) return std::nullopt;
    ContentRange result{*size, std::nullopt};
    if (slash == std::string_view::npos) return result;

    // "<unit> <first>-<last>" before the slash; without a "-" there is no range ("bytes *").
    const std::string_view range = value.substr(0, slash);
    const std::size_t dash = range.rfind('-');
    if (dash == std::string_view::npos) return result;
    const std::string_view before = range.substr(0, dash);
    const std::size_t unit_end = before.find_last_of(" \t");
    const auto first =
        parse_u64(unit_end == std::string_view::npos ? before : before.substr(unit_end + 1));
    const auto last = parse_u64(range.substr(dash + 1));
    if (!first || !last || *last >= *size) return std::nullopt;
    result.first = first;
    return result;
}

}  // namespace telvo
