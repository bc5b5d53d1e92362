// The list of connected displays with the refresh rates each can run at its preferred
// resolution, built once per run. `get` prints it; `set` picks a display and a rate by their
// positions in it.
//
// The enumeration reads the display state into a private copy, disconnects and re-connects each
// target inside that copy to learn its modes, and never applies the copy: it changes nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/result.h"
#include "dusk_warden/src/display_mode_rates.h"
#include "platform/display/display_core.h"

namespace telvo {

struct MonitorInfo {
    std::string name;
    // Ascending by presentation rate, no two neighbours equal; the position is the rate index.
    std::vector<DisplayModeRates> modes;
    // The path that drives the display now.
    DisplayModeRates current;
    display::Luid adapter_id;
    PresentationRate vrr_min;
    PresentationRate vrr_max;
    bool vrr_supported = false;
    int32_t connection_kind = 0;
    uint32_t target_id = 0;
};

struct PcDisplay {
    std::vector<MonitorInfo> monitors;
    // Held for the whole run.
    std::unique_ptr<display::DisplayManager> manager;
    // The state came through the mode-query read: mode records are normalised with a derived
    // dynamic rate, and `set` may toggle the boost flag.
    bool mode_query_aware = false;
};

struct VrrRange {
    PresentationRate min;
    PresentationRate max;
    bool supported = false;
};

// Fails only when the display manager cannot be created; any later failure ends the list
// early with the displays gathered so far.
Result<PcDisplay> enumerate_monitors(display::DisplayManagerFactory& factory);

// The rates of a mode, normalised, with the dynamic rate derived from the mode's lowest
// variable rate. Error when a read fails or a required value is absent.
Result<DisplayModeRates> read_mode_rates(const display::DisplayModeInfo& mode);

// The rates of a mode exactly as read; the dynamic rate is the presentation rate.
Result<DisplayModeRates> read_mode_rates_as_read(const display::DisplayModeInfo& mode);

// The normalised rates of a path; `dynamic` stays zero.
Result<DisplayModeRates> read_path_rates(const display::DisplayPath& path);

// The variable-refresh range of the target's path in a fresh state that is never applied.
Result<VrrRange> read_vrr_range(display::DisplayManager& manager,
                                const display::DisplayTarget& target);

// Drops the modes whose presentation rate is not their physical rate, sorts the rest by
// presentation rate (stable) and keeps the first of each run of equal rates.
std::vector<DisplayModeRates> listed_modes(std::vector<DisplayModeRates> modes);

}  // namespace telvo
