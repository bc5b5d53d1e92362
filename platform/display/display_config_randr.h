// The display configuration on X RandR. One path per output (active when a CRTC drives it)
// and one target mode per active output, whose vertical sync is the rate of the mode line the
// CRTC runs. Applying switches each active path's CRTC to the mode of the same size whose rate
// equals the vertical sync of the path's target mode (or, lacking one, the path's refresh rate).
//
// X has no per-path presentation rate apart from the mode line and no boost-refresh switch: a
// path's refresh rate that differs from its target mode's sync, and the boost flag, are not
// applied; queries report the boost flag cleared. Source modes are not reported.
#pragma once

#include <memory>

#include "platform/display/display_config.h"
#include "platform/display/randr_snapshot.h"

namespace telvo::display {

std::unique_ptr<DisplayConfig> make_randr_display_config(
    std::shared_ptr<RandrConnection> connection);

}  // namespace telvo::display
