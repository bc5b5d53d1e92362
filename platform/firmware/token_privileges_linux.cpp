// The firmware privileges belong to the superuser: the effective user id 0 holds all three.
#include <unistd.h>

#include <algorithm>
#include <array>

#include "platform/firmware/token_privileges.h"

namespace telvo::firmware {

namespace {

// The only names lookup_privilege_value and adjust_token_privileges accept; any other name,
// matched exactly and with letter case, fails both.
constexpr std::array<std::string_view, 3> kKnownPrivileges = {kSystemEnvironmentPrivilege,
                                                              kBackupPrivilege, kRestorePrivilege};

bool is_known(std::string_view name) {
    return std::find(kKnownPrivileges.begin(), kKnownPrivileges.end(), name) !=
           kKnownPrivileges.end();
}

class EuidTokenPrivileges final : public TokenPrivileges {
  public:
    // There is no token to open: the effective user id is read afresh on each adjust call instead.
    std::uint32_t open_process_token() override { return 0; }

    std::uint32_t lookup_privilege_value(std::string_view name) override {
        return is_known(name) ? 0 : kErrorNoSuchPrivilege;
    }

    std::uint32_t adjust_token_privileges(std::span<const std::string_view> names) override {
        const bool all_known = std::all_of(names.begin(), names.end(), is_known);
        // Succeeds only when every name is known and the effective user id is 0. An empty span
        // counts as all known, so it then depends on the user alone.
        return all_known && ::geteuid() == 0 ? 0 : kErrorNotAllAssigned;
    }
};

}  // namespace

std::unique_ptr<TokenPrivileges> make_system_token_privileges() {
    return std::make_unique<EuidTokenPrivileges>();
}

}  // namespace telvo::firmware
