/*
 * Renders the display list as JSON lines. rate_text and range_text format rates with snprintf, and
 * json_string quotes and escapes text. monitor_report_line joins the five keys in fixed order, and
 * print_monitors_json writes one line per display, stopping at the first failed write.
 */
#include "dusk_warden/src/monitor_report.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace telvo {

std::string rate_text(const PresentationRate& rate) {
    // printf rounds the exact binary value to nearest, ties to even.
    std::array<char, 64> buffer{};
    // The largest possible value, 4294967295/1, prints in 16 characters, well inside the buffer.
    std::snprintf(buffer.data(), buffer.size(), "%.2f Hz", rate_hz(rate));
    return buffer.data();
}

std::string range_text(const MonitorInfo& monitor) {
    if (!monitor.vrr_supported) return "unsupported";
    std::array<char, 96> buffer{};
    // The bounds are rounded with std::round first, half away from zero, so 40.5 shows as 41
    // rather than the 40 that %.0f alone would give.
    std::snprintf(buffer.data(), buffer.size(), "supported (%.0f Hz - %.0f Hz)",
                  std::round(rate_hz(monitor.vrr_min)), std::round(rate_hz(monitor.vrr_max)));
    return buffer.data();
}

std::string json_string(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) {
        // The unsigned copy keeps bytes from 0x80 up, which are negative as char where char is
        // signed, out of the control range, so they are copied through.
        auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (byte < 0x20) {
                    std::array<char, 8> escaped{};
                    std::snprintf(escaped.data(), escaped.size(), "\\u%04x", byte);
                    out += escaped.data();
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

std::string monitor_report_line(const MonitorInfo& monitor) {
    std::string line = "{\"monitor\":" + json_string(monitor.name);
    line += ",\"is_internal\":";
    // Only kConnectionInternal counts as internal; every other kind prints false.
    line += monitor.connection_kind == display::kConnectionInternal ? "true" : "false";
    // The active rate shown is the physical rate of the current path, not its presentation rate.
    line += ",\"active signal refresh rate\":" + json_string(rate_text(monitor.current.physical));
    line += ",\"variable refresh rate\":" + json_string(range_text(monitor));
    line += ",\"refresh rates\":[";
    for (std::size_t i = 0; i < monitor.modes.size(); ++i) {
        if (i != 0) line += ',';
        // Each entry pairs the mode's index in the listed order with its presentation rate.
        line += '[' + std::to_string(i) + ',' +
                json_string(rate_text(monitor.modes[i].presentation)) + ']';
    }
    line += "]}";
    return line;
}

Status print_monitors_json(const PcDisplay& pc, std::ostream& out) {
    for (const MonitorInfo& monitor : pc.monitors) {
        out << monitor_report_line(monitor) << '\n';
        // Flushing each line makes a failed write show on the stream state before the next display
        // is rendered.
        out.flush();
        if (!out) return Error{"cannot write to standard output"};
    }
    return {};
}

}  // namespace telvo
