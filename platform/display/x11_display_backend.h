// The Linux backend: RandR on the X display that the session names (DISPLAY), or on the
// display given. The factory fails when that display cannot be opened or lacks RandR 1.2.
#pragma once

#include <memory>
#include <string>

#include "common/result.h"
#include "platform/display/display_config.h"
#include "platform/display/display_core.h"
#include "platform/display/randr_snapshot.h"

namespace telvo::display {

Result<std::shared_ptr<RandrConnection>> open_x11_randr(const std::string& display_name = "");

std::unique_ptr<DisplayManagerFactory> make_x11_display_manager_factory(
    std::string display_name = "");

// Opens its display on first use; every call fails with kErrorGenFailure while it cannot.
std::unique_ptr<DisplayConfig> make_x11_display_config(std::string display_name = "");

}  // namespace telvo::display
