// The one question of the command-line mode: does the update server offer a newer firmware
// package (bit 0, value 1) and a newer companion package (bit 1, value 2) than what this
// machine has installed? The answer is 0, 1, 2 or 3.
//
// The check measures everything itself, on state of its own (a private LocalInfo and WMI
// channel; AppState is not touched): firmware identity and firmware version through WMI,
// companion version through PowerShell. It then sends the firmware document request, and the
// companion request only when PowerShell could be run, before applying either update rule.
// Every failure only leaves its target's bit clear; nothing is reported, nothing is cached.
// It blocks the calling thread for the PowerShell run and both requests (at most 10 s each).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/process/processes.h"
#include "platform/wmi/locator.h"
#include "telvo/src/utils/settings.h"

namespace telvo {

// Where the check looks; the defaults are this machine and the compiled-in server.
struct CheckUpdatesSetup {
    std::string server = server_address();
    wmi::LocatorPtr wmi = wmi::system_locator();
    std::shared_ptr<process::Processes> processes = process::system_processes();
};

std::uint8_t check_updates(const CheckUpdatesSetup& setup = {});

}  // namespace telvo
