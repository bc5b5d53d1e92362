// What the X RandR backend reads from the X server, as plain data, and the one call it makes
// to change it. The display-core model and the display configuration of the Linux backend are
// built on RandrConnection only, so that tests can run them on hand-written snapshots.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "platform/display/display_types.h"

namespace telvo::display {

struct RandrMode {
    uint32_t id = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    Rational rate;       // vertical refresh (see randr_mode_rate)
    Rational line_rate;  // horizontal refresh: dot clock / htotal
    bool interlaced = false;
};

struct RandrCrtc {
    uint32_t id = 0;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t mode = 0;  // 0 when the CRTC is off
    uint16_t rotation = 1;
    std::vector<uint32_t> outputs;
};

struct RandrOutput {
    uint32_t id = 0;
    std::string name;
    bool connected = false;
    std::vector<uint8_t> edid;
    bool vrr_capable = false;
    uint32_t crtc = 0;            // 0 when the output drives nothing
    std::vector<uint32_t> modes;  // the first `preferred` of them are preferred
    int32_t preferred = 0;
};

struct RandrSnapshot {
    int32_t screen = 0;
    std::vector<RandrOutput> outputs;
    std::vector<RandrCrtc> crtcs;
    std::vector<RandrMode> modes;

    const RandrMode* find_mode(uint32_t id) const;
    const RandrCrtc* find_crtc(uint32_t id) const;
    const RandrOutput* find_output(uint32_t id) const;
};

class RandrConnection {
  public:
    virtual ~RandrConnection() = default;
    virtual Result<RandrSnapshot> snapshot() = 0;
    // Drives the CRTC with another mode, keeping its position, rotation and outputs.
    virtual Status set_crtc_mode(const RandrCrtc& crtc, uint32_t mode) = 0;
};

// The refresh rate of a mode line as an exact fraction, as xrandr computes it: dot clock over
// htotal x vtotal, vtotal doubled for doublescan and halved for interlace. Zero totals give
// {0, 0}. Fractions that do not fit 32 bits are reduced, then scaled down.
Rational randr_mode_rate(uint64_t dot_clock, uint32_t htotal, uint32_t vtotal, bool doublescan,
                         bool interlace);

// Exact fraction a/b, reduced and scaled to fit 32 bits; b == 0 gives {0, 0}.
Rational make_rational(uint64_t numerator, uint64_t denominator);

// True when both fractions stand for the same frequency; every zero-denominator fraction is 0.
bool same_rate(Rational a, Rational b);

// The vertical rate range of the EDID display range limits descriptor (tag 0xFD), in hertz.
struct EdidVerticalRange {
    uint32_t min_hz = 0;
    uint32_t max_hz = 0;
};
std::optional<EdidVerticalRange> edid_vertical_range(std::span<const uint8_t> edid);

// Built-in panels are attached through eDP, LVDS or DSI connectors.
int32_t connection_kind_for_output(std::string_view output_name);

}  // namespace telvo::display
