/*
 * Enables the three privileges the firmware-variable calls need, in three steps: open the process
 * token, look up each privilege by name, then adjust the token with all three at once. The first
 * step that fails prints its message with its error code to `out` and ends the call with 0; later
 * steps are not attempted.
 */
#include "varnook/src/firmware_privileges.h"

#include <array>
#include <string_view>

namespace telvo::varnook {

namespace {

// The code is printed as an int to match %d. Flushing makes the message appear at once even when
// `out` is buffered.
void report(std::FILE* out, const char* format, std::uint32_t code) {
    std::fprintf(out, format, static_cast<int>(code));
    std::fflush(out);
}

}  // namespace

int EnableFirmwarePrivileges(firmware::TokenPrivileges& token, std::FILE* out) {
    // Each token step returns 0 on success and its nonzero error code on failure.
    if (const auto err = token.open_process_token(); err != 0) {
        report(out, "Open process token failed! error code : %d \r\n", err);
        return 0;
    }
    constexpr std::array<std::string_view, 3> kPrivileges = {firmware::kSystemEnvironmentPrivilege,
                                                             firmware::kBackupPrivilege,
                                                             firmware::kRestorePrivilege};
    // The lookups go in the array's order, so a failing lookup stops before the names after it are
    // looked up.
    for (const auto name : kPrivileges) {
        if (const auto err = token.lookup_privilege_value(name); err != 0) {
            report(out, "failed to LookupPrivilegeValue error code : %d \r\n", err);
            return 0;
        }
    }
    // A partial grant counts as failure: every firmware call needs all three.
    if (const auto err = token.adjust_token_privileges(kPrivileges); err != 0) {
        report(out, "AdjustTokenPrivileges failed! error code : %d \r\n", err);
        return 0;
    }
    return 1;
}

}  // namespace telvo::varnook
