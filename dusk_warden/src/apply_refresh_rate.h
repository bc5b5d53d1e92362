// Sets one listed display to one of its listed rates through the display configuration, and on
// request flips its boost-refresh flag (the switch for dynamic refresh).
#pragma once

#include <cstdint>

#include "dusk_warden/src/pc_display.h"
#include "platform/display/display_config.h"

namespace telvo {

// Every path, also inactive ones, with their virtual modes and virtual refresh rates.
inline constexpr uint32_t kRefreshQueryFlags = display::kQueryAllPaths |
                                               display::kQueryVirtualModeAware |
                                               display::kQueryVirtualRefreshRateAware;
// Apply the supplied configuration and keep it for the next sessions.
inline constexpr uint32_t kRefreshApplyFlags =
    display::kApplyUseSuppliedDisplayConfig | display::kApplyApply | display::kApplySaveToDatabase |
    display::kApplyVirtualModeAware | display::kApplyVirtualRefreshRateAware;

// `monitor` and `rate` are positions in `pc.monitors` and in that monitor's `modes`. Indices out
// of range, a failed query and a refused configuration all leave the display as it was; nothing
// is reported.
void apply_refresh_rate(const PcDisplay& pc, display::DisplayConfig& config, uint32_t monitor,
                        uint32_t rate, bool toggle_dynamic_refresh_rate);

}  // namespace telvo
