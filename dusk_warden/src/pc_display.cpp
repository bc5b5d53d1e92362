/*
 * Builds the list of connected displays through the platform display manager. enumerate_monitors
 * creates a manager, and gather walks its targets against one private copy of the state. For each
 * connected target, read_target reads the monitor, takes the current path's settings and rates,
 * then disconnects and reconnects the target to get a new path carrying the same pixel format,
 * interlacing and stereo. It lists that path's modes and reads the variable refresh range from a
 * separate state read. listed_modes keeps one mode per presentation rate in ascending order.
 */
#include "dusk_warden/src/pc_display.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "dusk_warden/src/edid_name.h"

namespace telvo {

namespace {

using display::DisplayManager;
using display::DisplayPath;
using display::DisplayState;
using display::DisplayTarget;

Error missing(const char* what) { return Error{std::string(what) + " is absent"}; }

// The private copy of the display state. The mode-query read is preferred; when the platform
// lacks it or it gives no object, the plain read stands in and `mode_query_aware` stays false.
std::unique_ptr<DisplayState> read_private_state(DisplayManager& manager, bool& mode_query_aware) {
    // Cleared first, so every return without the mode-query read leaves the flag false in the
    // PcDisplay that gather passes.
    mode_query_aware = false;
    std::unique_ptr<display::DisplayManagerResultWithState> result;
    // A failed read and a read giving no object both fall through to the plain read.
    if (auto aware = manager.try_read_current_state_for_mode_query(); aware && *aware) {
        result = std::move(*aware);
        mode_query_aware = true;
    } else if (auto plain = manager.try_read_current_state_for_all_targets(); plain && *plain) {
        result = std::move(*plain);
    } else {
        return nullptr;
    }
    // Only the state is kept; the result object that held it is destroyed on return.
    return std::move(result->state);
}

Result<std::vector<DisplayModeRates>> read_modes(const DisplayPath& path, bool mode_query_aware) {
    auto cursor = path.find_modes(display::kModeQueryOnlyPreferredResolution);
    if (!cursor) return cursor.error();
    if (!*cursor) return missing("FindModes result");
    std::vector<DisplayModeRates> records;
    for (;;) {
        // A mode that cannot be fetched ends the list like its end does.
        auto next = (*cursor)->next();
        if (!next || !*next) break;
        const display::DisplayModeInfo& mode = ***next;
        // In a mode-query aware state the rates are normalized and given a 60 Hz class. Otherwise
        // they are kept as read, with the presentation rate copied into dynamic.
        auto record = mode_query_aware ? read_mode_rates(mode) : read_mode_rates_as_read(mode);
        // A mode whose rates fail to read ends the whole target with an error, unlike a mode that
        // cannot be fetched.
        if (!record) return record.error();
        records.push_back(*record);
    }
    return records;
}

// One connected target: its MonitorInfo, nothing when the state holds no path for it, or an
// error that ends the enumeration.
Result<std::optional<MonitorInfo>> read_target(DisplayManager& manager, DisplayState& state,
                                               const DisplayTarget& target, bool mode_query_aware) {
    auto monitor = target.try_get_monitor();
    if (!monitor) return monitor.error();
    if (!*monitor) return missing("monitor");
    // Every monitor read must succeed before any field is set; any failure ends the enumeration.
    MonitorInfo info;
    auto kind = (*monitor)->connection_kind();
    if (!kind) return kind.error();
    auto edid = (*monitor)->edid();
    if (!edid) return edid.error();
    auto target_id = (*monitor)->display_adapter_target_id();
    if (!target_id) return target_id.error();
    auto adapter_id = (*monitor)->display_adapter_id();
    if (!adapter_id) return adapter_id.error();
    info.connection_kind = *kind;
    info.target_id = *target_id;
    info.adapter_id = *adapter_id;
    info.name = monitor_name_from_edid(*edid);

    // The old path handle is fetched before disconnect_target, and its settings are read through
    // that same handle afterwards.
    auto old_path = state.get_path_for_target(target);
    // A target without a path is still disconnected in the private state and then skipped, not
    // reported as an error.
    if (!old_path || !*old_path) {
        if (Status s = state.disconnect_target(target); !s) return s.error();
        return std::optional<MonitorInfo>{};
    }
    if (Status s = state.disconnect_target(target); !s) return s.error();

    auto pixel_format = (*old_path)->source_pixel_format();
    if (!pixel_format) return pixel_format.error();
    auto interlaced = (*old_path)->is_interlaced();
    if (!interlaced) return interlaced.error();
    if (!*interlaced) return missing("IsInterlaced");
    auto stereo = (*old_path)->is_stereo();
    if (!stereo) return stereo.error();
    auto resolution = (*old_path)->source_resolution();
    if (!resolution) return resolution.error();
    if (!*resolution) return missing("SourceResolution");
    // info.current holds the old path's normalized rates, with differs set when presentation and
    // physical hertz differ.
    auto current = read_path_rates(**old_path);
    if (!current) return current.error();
    info.current = *current;

    // Reconnecting yields a new path, on which the old pixel format, interlacing and stereo are
    // set before its modes are queried.
    auto new_path = state.connect_target(target);
    if (!new_path) return new_path.error();
    if (!*new_path) return missing("connected path");
    if (Status s = (*new_path)->set_source_pixel_format(*pixel_format); !s) return s.error();
    if (Status s = (*new_path)->set_is_interlaced(*interlaced); !s) return s.error();
    if (Status s = (*new_path)->set_is_stereo(*stereo); !s) return s.error();

    auto modes = read_modes(**new_path, mode_query_aware);
    if (!modes) return modes.error();
    // The report's mode indices refer to the order listed_modes leaves.
    info.modes = listed_modes(std::move(*modes));

    // The range comes from a fresh state read by the manager, not from the private copy that was
    // just changed for this target.
    auto vrr = read_vrr_range(manager, target);
    if (!vrr) return vrr.error();
    info.vrr_min = vrr->min;
    info.vrr_max = vrr->max;
    info.vrr_supported = vrr->supported;
    return std::optional<MonitorInfo>{std::move(info)};
}

// Fills the list until the targets run out or a failure ends it early.
void gather(PcDisplay& pc) {
    DisplayManager& manager = *pc.manager;
    auto targets = manager.get_current_targets();
    // Without targets or a private state, the list stays empty and no error is returned.
    if (!targets || !*targets) return;
    std::unique_ptr<DisplayState> state = read_private_state(manager, pc.mode_query_aware);
    if (!state) return;
    for (;;) {
        auto next = (*targets)->next();
        // A failed fetch, an absent entry or a null target all end the walk.
        if (!next || !*next || !**next) break;
        const DisplayTarget& target = ***next;
        auto connected = target.is_connected();
        // Disconnected targets, and targets whose connection cannot be read, are skipped silently.
        if (!connected || !*connected) continue;
        auto monitor = read_target(manager, *state, target, pc.mode_query_aware);
        // An error from one target stops the walk, and the displays gathered so far are kept.
        if (!monitor) return;
        if (*monitor) pc.monitors.push_back(std::move(**monitor));
    }
}

}  // namespace

Result<DisplayModeRates> read_mode_rates(const display::DisplayModeInfo& mode) {
    auto interlaced = mode.is_interlaced();
    if (!interlaced) return interlaced.error();
    auto presentation = mode.presentation_rate();
    if (!presentation) return presentation.error();
    auto physical = mode.physical_presentation_rate();
    if (!physical) return physical.error();
    DisplayModeRates rates;
    rates.presentation = normalize_rate(*presentation);
    rates.physical = normalize_rate(*physical);
    // dynamic keeps the presentation rate unless the two normalized vertical sync rates are equal.
    // Only then is the mode's floor read and a 60 Hz class computed, for example 120/1 with floor
    // 48 gives 120/1 at two syncs.
    rates.dynamic = rates.presentation;
    if (rates.physical.vertical_sync_rate == rates.presentation.vertical_sync_rate) {
        auto floor = mode.rate_property(display::kMinVariableRateProperty);
        if (!floor) return floor.error();
        if (!*floor) return missing("lowest variable rate of the mode");
        rates.dynamic =
            dynamic_presentation_rate(rates.presentation, *interlaced, rate_hz(**floor));
    }
    return rates;
}

Result<DisplayModeRates> read_mode_rates_as_read(const display::DisplayModeInfo& mode) {
    auto interlaced = mode.is_interlaced();
    if (!interlaced) return interlaced.error();
    auto presentation = mode.presentation_rate();
    if (!presentation) return presentation.error();
    auto physical = mode.physical_presentation_rate();
    if (!physical) return physical.error();
    // Rates are kept as read, syncs per presentation included, so rate_hz on them ignores those
    // syncs.
    return DisplayModeRates{*presentation, *physical, *presentation, false};
}

Result<DisplayModeRates> read_path_rates(const DisplayPath& path) {
    auto presentation = path.presentation_rate();
    if (!presentation) return presentation.error();
    if (!*presentation) return missing("PresentationRate of the path");
    auto physical = path.physical_presentation_rate();
    if (!physical) return physical.error();
    if (!*physical) return missing("PhysicalPresentationRate of the path");
    DisplayModeRates rates;
    rates.presentation = normalize_rate(**presentation);
    rates.physical = normalize_rate(**physical);
    // differs compares hertz, so fractions of equal value such as 120/2 and 60/1 do not count as
    // differing.
    rates.differs = rate_hz(rates.presentation) != rate_hz(rates.physical);
    return rates;
}

Result<VrrRange> read_vrr_range(DisplayManager& manager, const DisplayTarget& target) {
    auto result = manager.try_read_current_state_for_all_targets();
    if (!result) return result.error();
    if (!*result || !(*result)->state) return missing("state");
    auto path = (*result)->state->get_path_for_target(target);
    if (!path) return path.error();
    if (!*path) return missing("path of the target");
    auto max = (*path)->physical_presentation_rate();
    if (!max) return max.error();
    if (!*max) return missing("PhysicalPresentationRate of the path");
    auto min = (*path)->rate_property(display::kMinVariableRateProperty);
    if (!min) return min.error();
    if (!*min) return missing("lowest variable rate of the path");
    // supported needs the floor strictly below the physical rate, so a 165 to 165 Hz range reports
    // unsupported.
    return VrrRange{**min, **max, rate_hz(**min) < rate_hz(**max)};
}

std::vector<DisplayModeRates> listed_modes(std::vector<DisplayModeRates> modes) {
    // Modes whose presentation and physical hertz differ never reach the list.
    std::erase_if(modes, [](const DisplayModeRates& m) {
        return rate_hz(m.presentation) != rate_hz(m.physical);
    });
    // stable_sort keeps modes of equal rate in reading order, so unique below keeps the first one
    // read.
    std::stable_sort(modes.begin(), modes.end(),
                     [](const DisplayModeRates& a, const DisplayModeRates& b) {
                         return rate_hz(a.presentation) < rate_hz(b.presentation);
                     });
    // Equal hertz counts as a duplicate, so 120/1 and 240/2 collapse into one entry.
    auto last = std::unique(modes.begin(), modes.end(),
                            [](const DisplayModeRates& kept, const DisplayModeRates& next) {
                                return rate_hz(kept.presentation) == rate_hz(next.presentation);
                            });
    modes.erase(last, modes.end());
    return modes;
}

Result<PcDisplay> enumerate_monitors(display::DisplayManagerFactory& factory) {
    auto manager = factory.create(display::kManagerOptionsVirtualRefreshRateAware);
    if (!manager) return manager.error();
    if (!*manager) return missing("display manager");
    PcDisplay pc;
    pc.manager = std::move(*manager);
    // gather reports no errors, so once a manager exists the result is success, possibly with an
    // empty list.
    gather(pc);
    return Result<PcDisplay>(std::move(pc));
}

}  // namespace telvo
