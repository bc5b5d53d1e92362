// The process-token privileges that firmware-variable access needs.
//
// Abstract so that the privilege step of the firmware libraries can be tested as an unprivileged
// caller would see it. The three calls mirror OpenProcessToken, LookupPrivilegeValueW and
// AdjustTokenPrivileges, with the same failure points: each returns 0 on success, or the
// Windows error code that the call would leave as the thread's last error.
//
// On Linux the privileges are those of the effective user id 0: the token always opens, the
// three firmware privileges are known, and the adjustment goes through but reports
// kErrorNotAllAssigned unless the caller runs as root.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace telvo::firmware {

inline constexpr std::uint32_t kErrorNotAllAssigned = 1300;
inline constexpr std::uint32_t kErrorNoSuchPrivilege = 1313;

inline constexpr std::string_view kSystemEnvironmentPrivilege = "SeSystemEnvironmentPrivilege";
inline constexpr std::string_view kBackupPrivilege = "SeBackupPrivilege";
inline constexpr std::string_view kRestorePrivilege = "SeRestorePrivilege";

class TokenPrivileges {
  public:
    virtual ~TokenPrivileges() = default;

    // Opens the calling process's token for adjusting privileges.
    virtual std::uint32_t open_process_token() = 0;
    // Looks a privilege up by name on the local system; kErrorNoSuchPrivilege when unknown.
    virtual std::uint32_t lookup_privilege_value(std::string_view name) = 0;
    // Enables every named privilege in the token (others are left alone). 0 only when all of
    // them are enabled; kErrorNotAllAssigned when the call went through with a partial grant.
    virtual std::uint32_t adjust_token_privileges(std::span<const std::string_view> names) = 0;
};

std::unique_ptr<TokenPrivileges> make_system_token_privileges();

}  // namespace telvo::firmware
