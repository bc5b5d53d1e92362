// The display-core model on X RandR: every output is a target, its monitor is present while
// the output is connected, and a path exists for an output that a CRTC drives. The adapter is
// the X screen. Rates are the exact mode-line rates with one vertical sync per presentation.
//
// The lowest variable rate (kMinVariableRateProperty) of paths and modes is the minimum
// vertical rate of the EDID range limits when the output reports vrr_capable; otherwise it is
// the output's current rate, so that the range reads as unsupported.
#pragma once

#include <memory>

#include "platform/display/display_core.h"
#include "platform/display/randr_snapshot.h"

namespace telvo::display {

std::unique_ptr<DisplayManager> make_randr_display_manager(
    std::shared_ptr<RandrConnection> connection);

}  // namespace telvo::display
