// The privilege step that precedes every firmware-variable call of the library.
#pragma once

#include <cstdio>

#include "platform/firmware/token_privileges.h"

namespace telvo::varnook {

// Enables SeSystemEnvironmentPrivilege, SeBackupPrivilege and SeRestorePrivilege in the
// process token. Returns 1 when all three are enabled; otherwise prints one message naming the
// failing step and its error code to `out` and returns 0.
int EnableFirmwarePrivileges(firmware::TokenPrivileges& token, std::FILE* out);

}  // namespace telvo::varnook
