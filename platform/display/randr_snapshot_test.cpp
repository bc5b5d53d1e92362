/*
 * Checks the snapshot helpers against worked values. These cover mode-line rates as exact
 * fractions, including interlaced, doublescan and zero-timing lines, and rational reduction and
 * scaling into 32 bits. They also cover rate comparison by value, parsing of a range-limits
 * descriptor from a hand-built 128-byte EDID, and the connector-name rule for built-in panels.
 */
#include "platform/display/randr_snapshot.h"

#include <gtest/gtest.h>

#include <vector>

namespace telvo::display {
namespace {

TEST(RandrModeRate, ExactFractionAsXrandrComputesIt) {
    struct Case {
        const char* what;
        uint64_t clock;
        uint32_t htotal, vtotal;
        bool doublescan, interlace;
        Rational rate;
    };
    // 148500000 over 2200·1125 is 60. The interlaced line doubles 74250000 and also gives 60, and
    // doublescan turns 800·525 into 840000. Expected fractions are compared by value, so they need
    // not be reduced.
    const Case cases[] = {
        {"1080p60 CEA", 148500000, 2200, 1125, false, false, {60, 1}},
        {"1080p59.94", 148351648, 2200, 1125, false, false, {148351648, 2475000}},
        {"1080i: vtotal halved", 74250000, 2200, 1125, false, true, {60, 1}},
        {"doublescan: vtotal doubled", 25175000, 800, 525, true, false, {25175000, 840000}},
        {"zero totals (virtual screen)", 0, 0, 0, false, false, {0, 0}},
        {"zero clock", 0, 2200, 1125, false, false, {0, 1}},
    };
    for (const Case& c : cases) {
        Rational r = randr_mode_rate(c.clock, c.htotal, c.vtotal, c.doublescan, c.interlace);
        EXPECT_TRUE(same_rate(r, c.rate)) << c.what << ": " << r.numerator << "/" << r.denominator;
        // Unknown rates have no numeric value, so only known rates are compared as doubles.
        if (c.rate.denominator != 0) {
            EXPECT_DOUBLE_EQ(double(r.numerator) / r.denominator,
                             double(c.rate.numerator) / c.rate.denominator)
                << c.what;
        }
    }
}

TEST(MakeRational, ReducesAndScalesIntoThirtyTwoBits) {
    EXPECT_EQ(make_rational(120, 2), (Rational{60, 1}));
    EXPECT_EQ(make_rational(5, 0), (Rational{0, 0}));
    // Dividing by the gcd of 3 leaves a numerator of 2^32+1, so one halving is needed. The ratio
    // must stay within 1e-6 of 1.5.
    Rational big = make_rational(0x1'0000'0001ull * 3, 0x1'0000'0001ull * 2 + 2);
    EXPECT_NEAR(double(big.numerator) / big.denominator, 1.5, 1e-6);
}

TEST(SameRate, ComparesValuesNotSpellings) {
    EXPECT_TRUE(same_rate({120, 2}, {60, 1}));
    // 60000/1001 is about 59.94 Hz, so it must differ from 60.
    EXPECT_FALSE(same_rate({60000, 1001}, {60, 1}));
    // Every zero fraction is equal, known or not, but none equals a nonzero rate.
    EXPECT_TRUE(same_rate({0, 0}, {0, 7}));
    EXPECT_FALSE(same_rate({0, 0}, {60, 1}));
}

// The slot at 54 carries the 0xFD tag but has a nonzero first byte, so the parser must skip it and
// find the real descriptor at the given slot.
std::vector<uint8_t> edid_with_range(uint8_t flags, uint8_t min_hz, uint8_t max_hz,
                                     std::size_t offset = 90) {
    std::vector<uint8_t> edid(128, 0);
    edid[54] = 0x01;  // a detailed timing: not a display descriptor
    edid[54 + 3] = 0xFD;
    edid[offset + 3] = 0xFD;
    edid[offset + 4] = flags;
    edid[offset + 5] = min_hz;
    edid[offset + 6] = max_hz;
    return edid;
}

TEST(EdidVerticalRange, ReadsTheRangeLimitsDescriptor) {
    auto range = edid_vertical_range(edid_with_range(0, 48, 165));
    ASSERT_TRUE(range);
    EXPECT_EQ(range->min_hz, 48u);
    EXPECT_EQ(range->max_hz, 165u);

    range = edid_vertical_range(edid_with_range(0x02, 48, 5));  // max 5 + 255
    ASSERT_TRUE(range);
    EXPECT_EQ(range->max_hz, 260u);

    // A zero floor and an inverted range are rejected. 127 bytes is too short, and 128 zero bytes
    // hold no 0xFD tag.
    EXPECT_FALSE(edid_vertical_range(edid_with_range(0, 0, 60)));
    EXPECT_FALSE(edid_vertical_range(edid_with_range(0, 90, 60)));
    EXPECT_FALSE(edid_vertical_range(std::vector<uint8_t>(127, 0)));
    EXPECT_FALSE(edid_vertical_range(std::vector<uint8_t>(128, 0)));
}

TEST(ConnectionKindForOutput, BuiltInConnectorsAreInternal) {
    // Built-in connectors are matched by prefix. Any other name, including "screen" and the empty
    // name, is wired.
    EXPECT_EQ(connection_kind_for_output("eDP-1"), kConnectionInternal);
    EXPECT_EQ(connection_kind_for_output("LVDS1"), kConnectionInternal);
    EXPECT_EQ(connection_kind_for_output("DSI-1"), kConnectionInternal);
    EXPECT_EQ(connection_kind_for_output("HDMI-A-1"), kConnectionWired);
    EXPECT_EQ(connection_kind_for_output("screen"), kConnectionWired);
    EXPECT_EQ(connection_kind_for_output(""), kConnectionWired);
}

}  // namespace
}  // namespace telvo::display
