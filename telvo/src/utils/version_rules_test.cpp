/*
 * Table-driven tests of both parsers, the number readers, the packed version number, patch
 * ordering and both update rules, plus a test that calls the rules from several threads. Each
 * table loops under SCOPED_TRACE so a failure names its input, and the companion parse test also
 * checks that the parts point into the parsed text.
 */
#include "telvo/src/utils/version_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace telvo {
namespace {

// Pins the exact lengths of both pattern texts, so any edit to either pattern breaks the build
// until these tests are looked at again.
static_assert(BHU_VERSION_REGEX.size() == 66);
static_assert(BIOS_VERSION_REGEX.size() == 79);

TEST(VersionRulesTest, ParsesBhuVersions) {
    struct Case {
        std::string text;
        BHUVersion parts;
    };
    // Matching is unanchored and takes the first match: "x.1.2.3.4" skips the leading "x." and
    // "1.2.3.4.5" stops after four fields, while three fields or a non-digit fourth field give
    // all-empty parts.
    const Case cases[] = {
        {"1.02.123.4", {"1", "02", "123", "4"}},
        {"version 1.02.123.4 installed", {"1", "02", "123", "4"}},
        {"\r\n  AppVersion REG_SZ 1.02.123.4\r\n\r\n", {"1", "02", "123", "4"}},
        {"1.2.3.4.5", {"1", "2", "3", "4"}},
        {"x.1.2.3.4", {"1", "2", "3", "4"}},
        {"1.2.3", {}},
        {"1.2.3.x", {}},
        {"", {}},
        {"١.٢.٣.٤", {}},  // digits of other scripts are not [0-9]
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const BHUVersion v = parse_bhu_version(c.text);
        EXPECT_EQ(v, c.parts);
        // Only matched cases get the range check, since default-constructed empty parts hold a
        // null pointer rather than a position in the text.
        if (!v.arch.empty()) {
            // The parts are views into the text, not copies.
            EXPECT_GE(v.arch.data(), c.text.data());
            EXPECT_LE(v.minor.data() + v.minor.size(), c.text.data() + c.text.size());
        }
    }
}

TEST(VersionRulesTest, ParsesUefiVersions) {
    struct Case {
        std::string text;
        UefiVersion parts;
    };
    // The firmware pattern needs one of N, B or A, one major digit, two minor digits, uppercase cm
    // letters and two patch digits; "XN.1.07ABC051" still matches from the N and ignores the
    // trailing 1.
    const Case cases[] = {
        {"N.1.07ABC05", {"1", "07", "ABC", "05"}},
        {"XN.1.07ABC051", {"1", "07", "ABC", "05"}},
        {"B.2.10Z99", {"2", "10", "Z", "99"}},
        {"A.0.00AB00 more", {"0", "00", "AB", "00"}},
        {"N.1.07abc05", {}},
        {"N.1.7ABC05", {}},
        {"N.1.07ABC5", {}},
        {"C.1.07ABC05", {}},
        {"n.1.07ABC05", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_uefi_version(c.text), c.parts);
    }
}

TEST(VersionRulesTest, ReadsNumbersByWidth) {
    struct Case {
        const char* text;
        std::uint32_t u32;
        std::uint8_t u8;
    };
    // Each width rejects values above its own maximum, so "256" and "4294967295" are valid u32
    // values but read as 0 for u8; any sign other than a single leading + also gives 0.
    const Case cases[] = {
        {"0", 0, 0},
        {"7", 7, 7},
        {"007", 7, 7},
        {"+7", 7, 7},
        {"+", 0, 0},
        {"", 0, 0},
        {"-1", 0, 0},
        {"++1", 0, 0},
        {"1a", 0, 0},
        {" 1", 0, 0},
        {"255", 255, 255},
        {"256", 256, 0},
        {"4294967295", 4294967295u, 0},
        {"4294967296", 0, 0},
        {"99999999999999999999999", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(read_u32(c.text), c.u32);
        EXPECT_EQ(read_u8(c.text), c.u8);
    }
}

TEST(VersionRulesTest, PacksMajorAndMinorIntoTheVersionNumber) {
    struct Case {
        BHUVersion version;
        std::uint32_t number;
    };
    // Traced: major "65537" reads as 0x10001, the 16-bit shift drops its top bit and leaves
    // 0x00010000; minor "65537" is masked down to 1; "4294967296" overflows u32 and reads as 0.
    const Case cases[] = {
        {{"1", "02", "3", "4"}, 0x00030004u}, {{"1", "02", "65535", "65535"}, 0xFFFFFFFFu},
        {{"1", "02", "65536", "0"}, 0u},      {{"1", "02", "65537", "0"}, 0x00010000u},
        {{"1", "02", "4294967296", "0"}, 0u}, {{"1", "02", "0", "65536"}, 0u},
        {{"1", "02", "0", "65537"}, 1u},      {{}, 0u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.version.major) + "." + std::string(c.version.minor));
        EXPECT_EQ(c.version.version_number(), c.number);
    }
}

TEST(VersionRulesTest, ComparesPatchesAsBytes) {
    struct Case {
        const char* a;
        const char* b;
        std::strong_ordering order;
    };
    // "09" against "10" is less because both sides are read as the numbers 9 and 10, not compared
    // as text.
    const Case cases[] = {
        {"05", "5", std::strong_ordering::equal},   {"", "0", std::strong_ordering::equal},
        {"+7", "6", std::strong_ordering::greater}, {"-1", "0", std::strong_ordering::equal},
        {"256", "0", std::strong_ordering::equal},  {"09", "10", std::strong_ordering::less},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(compare_patch(c.a, c.b), c.order);
    }
}

TEST(VersionRulesTest, DecidesUpdates) {
    struct Case {
        const char* installed;
        const char* offered;
        bool bhu;
        bool uefi;
    };
    const Case cases[] = {
        // Companion.
        {"1.02.3.4", "1.02.3.5", true, false},
        {"1.02.3.65535", "1.02.4.0", true, false},
        {"1.02.3.4", "1.2.3.5", false, false},
        {"1.02.3.4", "2.02.9.9", false, false},
        {"1.02.3.4", "1.02.3.4", false, false},
        {"1.02.3.5", "1.02.3.4", false, false},
        {"1.02.0.1", "1.02.65536.0", false, false},
        {"AppVersion 1.02.3.4", "\"1.02.3.5\"", true, false},
        // Firmware.
        {"N.1.07ABC05", "N.1.07ABC06", false, true},
        {"N.1.07ABC05", "N.1.06ABC06", false, true},
        {"N.1.07ABC05", "N.2.07ABC04", false, false},
        {"N.1.07ABC05", "N.1.07ABD09", false, false},
        {"N.1.07ABC05", "N.1.07ABC05", false, false},
        {"N.1.07ABC05", "N.1.07abc09", false, false},
        {"N.1.07ABC05", "B.1.07ABC06", false, true},
        // Unmatched texts.
        {"", "1.02.3.5", false, false},
        {"", "N.1.07ABC06", false, false},
        {"", "", false, false},
        {"garbage", "other garbage", false, false},
        {"1.02.3.4", "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.installed) + " -> " + c.offered);
        EXPECT_EQ(bhu_update_available(c.installed, c.offered), c.bhu);
        EXPECT_EQ(uefi_update_available(c.installed, c.offered), c.uefi);
    }
}

// Eight threads make their first calls together, so the one-time pattern compilation is raced;
// each jthread joins when the vector is destroyed at the end of the test.
TEST(VersionRulesTest, ParsesFromManyThreadsAtOnce) {
    std::vector<std::jthread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 200; ++i) {
                EXPECT_TRUE(bhu_update_available("1.02.3.4", "1.02.3.5"));
                EXPECT_TRUE(uefi_update_available("N.1.07ABC05", "N.1.07ABC06"));
            }
        });
    }
}

}  // namespace
}  // namespace telvo
