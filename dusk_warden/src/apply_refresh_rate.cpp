/*
 * Applies one listed mode of one listed display. It reads the whole current configuration and
 * rewrites the refresh rate and boost flag of that display's active paths. It also sets the sync
 * frequency of the display's target modes, then hands everything back with the apply flags. The
 * path rate comes from the mode's physical, presentation or folded dynamic rate. The choice
 * depends on the physical rate, whether the current state differs, the toggle, and mode-query
 * awareness.
 */
#include "dusk_warden/src/apply_refresh_rate.h"

#include <vector>

namespace telvo {

namespace {

// Only the fraction is kept and the sync count is dropped, so {120, 1, 2} gives 120/1.
display::Rational as_rational(const PresentationRate& rate) { return rate.vertical_sync_rate; }

// The dynamic rate with its syncs folded into the fraction: {120, 1, 2} becomes 120/2.
display::Rational folded(const PresentationRate& rate) {
    return normalize_rate(rate).vertical_sync_rate;
}

void change_path(display::PathInfo& path, const DisplayModeRates& mode, bool differs, bool toggle,
                 bool mode_query_aware) {
    const double physical_hz = rate_hz(mode.physical);
    display::Rational& refresh = path.target_info.refresh_rate;
    // At 60 Hz or below, boost is always cleared and the toggle has no effect; "differs" picks
    // physical over presentation.
    if (physical_hz <= 60.0) {
        refresh = as_rational(differs ? mode.physical : mode.presentation);
        path.flags &= ~display::kPathBoostRefreshRate;
    } else if (toggle && mode_query_aware) {
        // XOR flips the flag on every toggled call, so two calls restore it. At 120 Hz with no
        // difference, the path gets the folded 120/2.
        path.flags ^= display::kPathBoostRefreshRate;
        refresh = differs ? as_rational(mode.physical) : folded(mode.dynamic);
    } else {
        // Without a toggle, or without mode-query awareness, the flags are left as they were.
        refresh = differs ? folded(mode.dynamic) : as_rational(mode.presentation);
    }
}

}  // namespace

void apply_refresh_rate(const PcDisplay& pc, display::DisplayConfig& config, uint32_t monitor,
                        uint32_t rate, bool toggle_dynamic_refresh_rate) {
    if (monitor >= pc.monitors.size()) return;
    const MonitorInfo& display = pc.monitors[monitor];
    // An index equal to the mode count is already out of range; both checks return before any
    // platform call.
    if (rate >= display.modes.size()) return;
    const DisplayModeRates& mode = display.modes[rate];

    uint32_t path_count = 0;
    uint32_t mode_count = 0;
    if (config.get_buffer_sizes(kRefreshQueryFlags, path_count, mode_count) !=
        display::kErrorSuccess)
        return;
    std::vector<display::PathInfo> paths(path_count);
    std::vector<display::ModeInfo> modes(mode_count);
    if (config.query(kRefreshQueryFlags, path_count, paths.data(), mode_count, modes.data()) !=
        display::kErrorSuccess)
        return;
    // The query may have filled fewer entries than it first announced.
    paths.resize(std::min<std::size_t>(path_count, paths.size()));
    modes.resize(std::min<std::size_t>(mode_count, modes.size()));

    for (display::PathInfo& path : paths) {
        // Only active paths whose adapter and target both match the display are changed; the
        // others go back unchanged.
        if (path.target_info.adapter_id == display.adapter_id &&
            path.target_info.id == display.target_id && (path.flags & display::kPathActive))
            change_path(path, mode, display.current.differs, toggle_dynamic_refresh_rate,
                        pc.mode_query_aware);
    }
    for (display::ModeInfo& entry : modes) {
        // Target modes match on adapter and target alone, whether or not their path is active, and
        // always receive the physical rate.
        if (entry.info_type == display::kModeInfoTypeTarget && entry.id == display.target_id &&
            entry.adapter_id == display.adapter_id)
            entry.target_video_signal_info.v_sync_freq = as_rational(mode.physical);
    }
    // The outcome is not reported: the caller ends with success either way.
    (void)config.set(paths, modes, kRefreshApplyFlags);
}

}  // namespace telvo
