/*
 * Tests the report formatting piece by piece and then as a whole. It covers rate rounding,
 * including ties and binary representation, whole-hertz ranges, JSON escaping, the exact compact
 * line for a full and a default display, and writing lines to good, empty and failing streams.
 */
#include "dusk_warden/src/monitor_report.h"

#include <gtest/gtest.h>

#include <sstream>

namespace telvo {
namespace {

// Defaults to a whole-hertz rate with one sync.
PresentationRate rate(uint32_t n, uint32_t d = 1, int32_t syncs = 1) { return {{n, d}, syncs}; }

TEST(RateText, TwoDecimalsRoundedOnTheExactValue) {
    struct Case {
        PresentationRate rate;
        const char* text;
    };
    // 143856/1000 rounds up to 143.86 and a zero denominator prints 0.00. Two syncs per
    // presentation leave the text at the vertical sync rate.
    const Case cases[] = {
        {rate(60), "60.00 Hz"},
        {rate(60000, 1001), "59.94 Hz"},
        {rate(60, 0), "0.00 Hz"},
        {rate(143856, 1000), "143.86 Hz"},
        {rate(120, 1, 2), "120.00 Hz"},
        // 0.125 and 0.375 are exact in binary: ties go to the even digit.
        {rate(1, 8), "0.12 Hz"},
        {rate(3, 8), "0.38 Hz"},
        // 1.005 is stored slightly below itself, so it rounds down.
        {rate(1005, 1000), "1.00 Hz"},
        {rate(4294967295u, 1), "4294967295.00 Hz"},
    };
    for (const Case& c : cases) EXPECT_EQ(rate_text(c.rate), c.text);
}

TEST(RangeText, WholeHertzHalfAwayFromZero) {
    struct Case {
        PresentationRate min, max;
        bool supported;
        const char* text;
    };
    // 47.6 and 165.0 round to 48 and 165. 40.5 and 144.5 go away from zero to 41 and 145. When the
    // range is unsupported, the bounds are not printed.
    const Case cases[] = {
        {rate(476, 10), rate(1650, 10), true, "supported (48 Hz - 165 Hz)"},
        {rate(48), rate(120), true, "supported (48 Hz - 120 Hz)"},
        {rate(405, 10), rate(1445, 10), true, "supported (41 Hz - 145 Hz)"},
        {rate(165), rate(165), false, "unsupported"},
    };
    for (const Case& c : cases) {
        MonitorInfo m;
        m.vrr_min = c.min;
        m.vrr_max = c.max;
        m.vrr_supported = c.supported;
        EXPECT_EQ(range_text(m), c.text);
    }
}

TEST(JsonString, EscapesQuotesBackslashesAndControlsOnly) {
    struct Case {
        std::string in;
        const char* out;
    };
    const Case cases[] = {
        {"Panel", R"j("Panel")j"},
        {"", R"j("")j"},
        {"a\"b\\c/d", R"j("a\"b\\c/d")j"},
        {"\b\t\n\f\r", R"j("\b\t\n\f\r")j"},
        {std::string("\0\x01\x1f", 3), R"j("\u0000\u0001\u001f")j"},
        {"\x7f\xC3\xA9", "\"\x7f\xC3\xA9\""},
    };
    for (const Case& c : cases) EXPECT_EQ(json_string(c.in), c.out);
}

// An internal display at 120 Hz with two modes and a 48 to 120 Hz variable range, shared by the
// line and writing tests.
MonitorInfo panel() {
    MonitorInfo m;
    m.name = "Panel";
    m.connection_kind = display::kConnectionInternal;
    m.current.physical = rate(120);
    m.vrr_min = rate(48);
    m.vrr_max = rate(120);
    m.vrr_supported = true;
    // Only presentation rates reach the line; the physical and dynamic rates just fill the
    // records.
    m.modes = {{rate(60), rate(60), rate(60), false},
               {rate(120), rate(120), rate(120, 1, 2), false}};
    return m;
}

TEST(MonitorReportLine, CompactWithTheFiveKeysInOrder) {
    EXPECT_EQ(monitor_report_line(panel()),
              R"j({"monitor":"Panel","is_internal":true,"active signal refresh rate":"120.00 Hz",)j"
              R"j("variable refresh rate":"supported (48 Hz - 120 Hz)",)j"
              R"j("refresh rates":[[0,"60.00 Hz"],[1,"120.00 Hz"]]})j");
    // A default MonitorInfo checks the empty name, the zero current rate, the unsupported range
    // and the empty mode list.
    MonitorInfo bare;
    bare.connection_kind = display::kConnectionWired;
    EXPECT_EQ(monitor_report_line(bare),
              R"j({"monitor":"","is_internal":false,"active signal refresh rate":"0.00 Hz",)j"
              R"j("variable refresh rate":"unsupported","refresh rates":[]})j");
}

TEST(PrintMonitorsJson, OneLinePerDisplayAndNoneForAnEmptyList) {
    PcDisplay pc;
    std::ostringstream empty;
    ASSERT_TRUE(print_monitors_json(pc, empty).ok());
    EXPECT_EQ(empty.str(), "");

    pc.monitors = {panel(), panel()};
    // Renaming the second copy makes the two lines distinct, so their order is checked.
    pc.monitors[1].name = "Second";
    std::ostringstream out;
    ASSERT_TRUE(print_monitors_json(pc, out).ok());
    EXPECT_EQ(out.str(), monitor_report_line(pc.monitors[0]) + "\n" +
                             monitor_report_line(pc.monitors[1]) + "\n");
}

TEST(PrintMonitorsJson, ReportsAStreamThatCannotBeWritten) {
    PcDisplay pc;
    pc.monitors = {panel()};
    std::ostringstream out;
    // With badbit set before the call, the first flushed write leaves the stream failed.
    out.setstate(std::ios::badbit);
    EXPECT_FALSE(print_monitors_json(pc, out).ok());
}

}  // namespace
}  // namespace telvo
