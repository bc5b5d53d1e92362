// The JSON-lines report of `get --json`: one compact object per display with the keys
// "monitor", "is_internal", "active signal refresh rate", "variable refresh rate" and
// "refresh rates", in that order.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "common/result.h"
#include "dusk_warden/src/pc_display.h"

namespace telvo {

// "59.94 Hz": two decimals, rounded to nearest on the exact value, ties to even.
std::string rate_text(const PresentationRate& rate);

// "supported (48 Hz - 165 Hz)" with whole hertz rounded half away from zero, or "unsupported".
std::string range_text(const MonitorInfo& monitor);

// A JSON string literal, quotes included. Control characters are escaped; everything else,
// non-ASCII and "/" included, stays as it is.
std::string json_string(std::string_view text);

// The report line of one display, without the line break.
std::string monitor_report_line(const MonitorInfo& monitor);

// Writes one line per display, in list order, flushing each. Error when a line cannot be
// written; the lines before it stay written.
Status print_monitors_json(const PcDisplay& pc, std::ostream& out);

}  // namespace telvo
