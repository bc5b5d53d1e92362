// The system radio state (airplane mode off = radios on).
//
// Abstract so that the airplane-mode switch can be tested without radios: the system backend
// works on rfkill, the fake keeps one flag. The shape follows the Windows radio-management
// object: creating it can fail (no radio management on this machine), then the state is read
// and set as one system-wide flag.
#pragma once

#include <memory>

#include "common/result.h"
#include "platform/system_paths.h"

namespace telvo::radio {

class RadioManager {
  public:
    virtual ~RadioManager() = default;

    // True when the radios are on. Error when the state cannot be read.
    virtual Result<bool> get_system_radio_state() = 0;
    // Turns every radio on or off. On error some radios may have switched already.
    virtual Status set_system_radio_state(bool radios_on) = 0;
};

// The machine's radios, through `paths.sys`/class/rfkill. Error when the machine has no
// rfkill class (no radio management).
Result<std::unique_ptr<RadioManager>> create_system_radio_manager(const SystemPaths& paths = {});

}  // namespace telvo::radio
