// Who may start telvo: only the companion application's service, and only one copy at a time.
#pragma once

#include "platform/process/processes.h"

namespace telvo {

// The parent's executable file name must be exactly this (letter case matters).
inline constexpr const char* kServiceImageName = "PVUService.exe";

// True when the parent process's image is "PVUService.exe" and no other process of the machine
// runs under this program's own executable file name. A parent that cannot be inspected or an
// own name that cannot be had fails the check; an unreadable process table counts as empty.
bool launch_allowed(process::Processes& processes);

}  // namespace telvo
