/*
 * Table-driven tests of the rate arithmetic. rate_hz is checked on plain, fractional and
 * zero-denominator rates. normalize_rate is checked on multiplied, untouched, out-of-range and
 * overflow-guarded syncs. dynamic_presentation_rate is checked on exact multiples, near multiples,
 * rates with no near multiple, interlacing and floors.
 */
#include "dusk_warden/src/display_mode_rates.h"

#include <gtest/gtest.h>

namespace telvo {
namespace {

// Builds a rate from numerator, denominator and syncs per presentation, with one sync unless
// given.
PresentationRate rate(uint32_t n, uint32_t d, int32_t syncs = 1) { return {{n, d}, syncs}; }

TEST(RateHz, DividesAndTreatsZeroDenominatorAsZero) {
    EXPECT_EQ(rate_hz(rate(60, 1)), 60.0);
    EXPECT_EQ(rate_hz(rate(60000, 1001)), 60000.0 / 1001.0);
    EXPECT_EQ(rate_hz(rate(60, 0)), 0.0);
    EXPECT_EQ(rate_hz(rate(120, 1, 2)), 120.0) << "syncs per presentation do not count";
}

TEST(NormalizeRate, FoldsSyncsIntoTheFraction) {
    struct Case {
        PresentationRate in;
        PresentationRate out;
    };
    // Syncs of zero or below are reset to 1 with the fraction left alone. The last two cases sit
    // on either side of 1431655765, the overflow bound for three syncs.
    const Case cases[] = {
        {rate(120, 1, 2), rate(120, 2, 1)},
        {rate(120000, 1001, 2), rate(120000, 2002, 1)},
        {rate(60, 1, 1), rate(60, 1, 1)},
        {rate(60, 1, 0), rate(60, 1, 1)},
        {rate(60, 1, -3), rate(60, 1, 1)},
        // 0xFFFFFFFF / 3 is 1431655765; the denominator is not below it, so the numerator is
        // divided instead.
        {rate(4000000000u, 2147483648u, 3), rate(1333333333u, 2147483648u, 1)},
        {rate(100, 1431655765u, 3), rate(33, 1431655765u, 1)},
        {rate(100, 1431655764u, 3), rate(100, 4294967292u, 1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalize_rate(c.in), c.out)
            << c.in.vertical_sync_rate.numerator << "/" << c.in.vertical_sync_rate.denominator
            << " x" << c.in.vertical_syncs_per_presentation;
}

TEST(DynamicPresentationRate, WorkedResults) {
    struct Case {
        PresentationRate in;
        bool interlaced;
        double floor;
        PresentationRate out;
    };
    // 144 and 165 Hz reach 60 neither with one more sync nor with n syncs, so they fall back to
    // the 120 Hz class. 119 Hz halves to 59.5, which rounds to 60. A floor of 59.95 rules out
    // 59.94 Hz for 120000/1001, so the rate comes back unchanged.
    const Case cases[] = {
        {rate(120, 1), false, 48, rate(120, 1, 2)},
        {rate(180, 1), false, 48, rate(180, 1, 3)},
        {rate(144, 1), false, 48, rate(120, 1, 2)},
        {rate(165, 1), false, 48, rate(120, 1, 2)},
        {rate(120000, 1001), false, 48, rate(120000, 1001, 2)},
        {rate(119, 1), false, 48, rate(119, 1, 2)},
        {rate(100, 1), false, 48, rate(100, 1)},
        {rate(60, 1), false, 48, rate(60, 1)},
        {rate(120000, 1001), false, 59.95, rate(120000, 1001)},
        {rate(120, 1), true, 48, rate(120, 1)},
        // A floor above 60 Hz rules out the exact multiple; the next candidates do not reach
        // 60 either, so the 60 Hz class of the multiple is the answer.
        {rate(120, 1), false, 61, rate(120, 1, 2)},
        {rate(240, 1), false, 48, rate(240, 1, 4)},
        {rate(0, 0), false, 0, rate(0, 0)},
    };
    // Each failure message prints the input fraction, the interlacing and the floor, so a failing
    // case can be told apart in the table.
    for (const Case& c : cases)
        EXPECT_EQ(dynamic_presentation_rate(c.in, c.interlaced, c.floor), c.out)
            << c.in.vertical_sync_rate.numerator << "/" << c.in.vertical_sync_rate.denominator
            << " interlaced " << c.interlaced << " floor " << c.floor;
}

}  // namespace
}  // namespace telvo
