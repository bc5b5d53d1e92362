// The airplane-mode toggle behind SwitchAirplaneMode, on any RadioManager.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>

#include "common/result.h"
#include "platform/radio/radio_manager.h"

namespace telvo::skylatch {

using RadioManagerFactory = std::function<Result<std::unique_ptr<radio::RadioManager>>()>;

// Creates the radio manager, prints the old state to `out`, sets the opposite state and
// returns the state read afterwards (1 radios on, 0 off). When the manager cannot be created
// nothing is printed and 0 is returned. A failed read counts as radios off; a failed set is
// not reported (the second read tells what happened). Never throws: an exception of the radio
// layer ends the call with 0, after whatever was printed or set before it.
int switch_airplane_mode(const RadioManagerFactory& create, std::FILE* out);

}  // namespace telvo::skylatch
