/*
 * Tests name extraction on EDIDs built byte by byte. edid_with zero-fills a block and writes each
 * descriptor's tag and 13-byte space-padded text, so each case states which descriptors exist and
 * which name must come out. A separate table checks is_valid_utf8 on well-formed, overlong,
 * surrogate, out-of-range, stray and cut-short sequences.
 */
#include "dusk_warden/src/edid_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace telvo {
namespace {

struct Descriptor {
    std::size_t offset;  // 54, 72, 90 or 108
    uint8_t tag;
    std::vector<uint8_t> text;  // up to 13 bytes, padded with spaces
};

std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// size lets a case append zeroed bytes past the base block, which the name reader must ignore.
std::vector<uint8_t> edid_with(const std::vector<Descriptor>& descriptors, std::size_t size = 128) {
    std::vector<uint8_t> edid(size, 0);
    for (const Descriptor& d : descriptors) {
        // Offsets 3 and 5 within a descriptor match the tag and text positions the reader uses.
        edid[d.offset + 3] = d.tag;
        for (std::size_t i = 0; i < 13; ++i)
            edid[d.offset + 5 + i] = i < d.text.size() ? d.text[i] : 0x20;
    }
    return edid;
}

TEST(MonitorNameFromEdid, Cases) {
    struct Case {
        const char* what;
        std::vector<uint8_t> edid;
        std::string name;
    };
    // 0xFF can start no UTF-8 sequence, so the whole text is rejected rather than cut at the bad
    // byte.
    std::vector<uint8_t> invalid_name = bytes("Lo\xFFng name\n");
    // Slots not written keep tag 0, which matches neither tag. A line feed as the first byte
    // yields an empty text, and the space padding after a line feed never shows.
    const std::vector<Case> cases = {
        {"too short", std::vector<uint8_t>(127, 0), ""},
        {"no descriptor", edid_with({}), ""},
        {"monitor name", edid_with({{72, 0xFC, bytes("Panel\n")}}), "Panel"},
        {"longer alphanumeric text wins",
         edid_with({{54, 0xFC, bytes("Panel\n")}, {90, 0xFE, bytes("Side Display\n")}}),
         "Side Display"},
        {"equal length keeps the monitor name",
         edid_with({{54, 0xFE, bytes("Other\n")}, {72, 0xFC, bytes("Panel\n")}}), "Panel"},
        {"thirteen bytes without line feed", edid_with({{108, 0xFC, bytes("ABCDEFGHIJKLM")}}),
         "ABCDEFGHIJKLM"},
        {"first byte a line feed", edid_with({{54, 0xFC, bytes("\nPanel")}}), ""},
        {"spaces before the line feed stay", edid_with({{54, 0xFC, bytes("Pa  \n")}}), "Pa  "},
        {"first descriptor with the tag counts",
         edid_with({{54, 0xFC, bytes("First\n")}, {72, 0xFC, bytes("Second one\n")}}), "First"},
        {"invalid UTF-8 loses to a shorter valid text",
         edid_with({{54, 0xFC, invalid_name}, {72, 0xFE, bytes("Abc\n")}}), "Abc"},
        {"valid UTF-8 kept as is",
         edid_with({{54, 0xFC,
                     bytes("\xC3\xA9"
                           "cran\n")}}),
         "\xC3\xA9"
         "cran"},
        {"truncated UTF-8 sequence", edid_with({{54, 0xFC, bytes("Ab\xC3\n")}}), ""},
        {"extension blocks are ignored", edid_with({{54, 0xFC, bytes("Panel\n")}}, 256), "Panel"},
    };
    for (const Case& c : cases) EXPECT_EQ(monitor_name_from_edid(c.edid), c.name) << c.what;
}

TEST(IsValidUtf8, RejectsMalformedSequences) {
    struct Case {
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"\xE2\x82\xAC", true},       // euro sign
        {"\xF0\x9F\x98\x80", true},   // four bytes
        {"\xC0\xAF", false},          // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // past U+10FFFF
        {"\x80", false},              // lone continuation
        {"\xE2\x82", false},          // cut short
        {"\xFF", false},
    };
    // The string is copied into unsigned bytes because is_valid_utf8 takes a span of uint8_t.
    for (const Case& c : cases) {
        std::vector<uint8_t> b = bytes(c.text);
        EXPECT_EQ(is_valid_utf8(b), c.valid) << testing::PrintToString(c.text);
    }
}

}  // namespace
}  // namespace telvo
