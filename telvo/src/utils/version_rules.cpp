/*
 * Splits version texts into four named parts with two PCRE2 patterns, then applies the update
 * rules to those parts. Each pattern is compiled once, with JIT, into a CompiledPattern held in a
 * function-local cell. search runs a pattern against a text and returns views into that text in
 * record field order, which the parse functions copy positionally. read_unsigned turns parts into
 * numbers, and the update rules combine byte-wise equality of the identifying parts with a numeric
 * comparison.
 */
#include "telvo/src/utils/version_rules.h"

// This must precede the include, because it selects the 8-bit code-unit API that the unsuffixed
// pcre2_* names map to.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <array>
#include <limits>
#include <memory>

#include "common/once_cell.h"

namespace telvo {
namespace {

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

// A compiled pattern with the numbers of its four named groups, in the order of the record.
struct CompiledPattern {
    std::unique_ptr<pcre2_code, CodeDeleter> code;
    std::array<int, 4> groups{};
};

// For each slot of groups, names gives the group whose number goes there, so its order must follow
// the field order of the record that the parser fills.
CompiledPattern compile(std::string_view pattern, const std::array<const char*, 4>& names) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    CompiledPattern compiled;
    compiled.code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                      0, &error, &offset, nullptr));
    // Both patterns are fixed texts that compile; a null code would only mean no memory, and
    // then every text simply does not match.
    if (!compiled.code) return compiled;
    // A JIT failure is ignored; pcre2_match then interprets the pattern instead.
    pcre2_jit_compile(compiled.code.get(), PCRE2_JIT_COMPLETE);
    for (std::size_t i = 0; i < names.size(); ++i) {
        compiled.groups[i] = pcre2_substring_number_from_name(
            compiled.code.get(), reinterpret_cast<PCRE2_SPTR>(names[i]));
    }
    return compiled;
}

const CompiledPattern& bhu_pattern() {
    static OnceCell<CompiledPattern> cell;
    return cell.get_or_init([] {
        return compile(BHU_VERSION_REGEX, {"arch", "cm", "major", "minor"});
    });
}

const CompiledPattern& bios_pattern() {
    static OnceCell<CompiledPattern> cell;
    return cell.get_or_init([] {
        return compile(BIOS_VERSION_REGEX, {"major", "minor", "cm", "patch"});
    });
}

// The four named groups of the first match, in the pattern's record order; empty without one.
std::array<std::string_view, 4> search(const CompiledPattern& pattern, std::string_view text) {
    std::array<std::string_view, 4> parts{};
    if (!pattern.code) return parts;
    const std::unique_ptr<pcre2_match_data, MatchDataDeleter> match(
        pcre2_match_data_create_from_pattern(pattern.code.get(), nullptr));
    if (!match) return parts;
    const int rc = pcre2_match(pattern.code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()),
                               text.size(), 0, 0, match.get(), nullptr);
    // rc is negative for no match or an error; match data sized from the pattern has a pair for
    // every group, so a zero count does not occur.
    if (rc <= 0) return parts;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match.get());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto group = static_cast<std::size_t>(pattern.groups[i]);
        const PCRE2_SIZE start = ovector[2 * group];
        const PCRE2_SIZE end = ovector[2 * group + 1];
        // start and end are byte offsets from the group's ovector pair; a group outside the match
        // stays PCRE2_UNSET and leaves its part empty.
        if (start != PCRE2_UNSET && end >= start) parts[i] = text.substr(start, end - start);
    }
    return parts;
}

template <typename Unsigned>
Unsigned read_unsigned(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return 0;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checking after each digit keeps value at or below the width's maximum before the next
        // multiply, so value * 10 + 9 stays within 64 bits for any length; with uint8_t, "256"
        // trips at its third digit and gives 0.
        if (value > std::numeric_limits<Unsigned>::max()) return 0;
    }
    return static_cast<Unsigned>(value);
}

}  // namespace

std::uint32_t BHUVersion::version_number() const {
    return (read_u32(major) << 16) | (read_u32(minor) & 0xFFFFu);
}

BHUVersion parse_bhu_version(std::string_view text) {
    const auto p = search(bhu_pattern(), text);
    return {p[0], p[1], p[2], p[3]};
}

UefiVersion parse_uefi_version(std::string_view text) {
    const auto p = search(bios_pattern(), text);
    return {p[0], p[1], p[2], p[3]};
}

std::uint32_t read_u32(std::string_view text) { return read_unsigned<std::uint32_t>(text); }

std::uint8_t read_u8(std::string_view text) { return read_unsigned<std::uint8_t>(text); }

std::strong_ordering compare_patch(std::string_view a, std::string_view b) {
    return read_u8(a) <=> read_u8(b);
}

bool bhu_update_available(std::string_view installed, std::string_view offered) {
    const BHUVersion have = parse_bhu_version(installed);
    const BHUVersion offer = parse_bhu_version(offered);
    // Parts are compared as text, so "02" and "2" differ; two unmatched texts have equal empty
    // parts and both version numbers are 0, which gives false.
    if (have.arch != offer.arch || have.cm != offer.cm) return false;
    return offer.version_number() > have.version_number();
}

bool uefi_update_available(std::string_view installed, std::string_view offered) {
    const UefiVersion have = parse_uefi_version(installed);
    const UefiVersion offer = parse_uefi_version(offered);
    if (have.cm != offer.cm) return false;
    return compare_patch(offer.patch, have.patch) == std::strong_ordering::greater;
}

}  // namespace telvo
