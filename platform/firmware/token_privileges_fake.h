// Token privileges for unit tests: each step answers a chosen error code and the calls are
// recorded.
#pragma once

#include <string>
#include <vector>

#include "platform/firmware/token_privileges.h"

namespace telvo::firmware {

class FakeTokenPrivileges final : public TokenPrivileges {
  public:
    std::uint32_t open_error = 0;
    // Name whose lookup fails with lookup_error; empty: every lookup succeeds.
    std::string failing_lookup;
    std::uint32_t lookup_error = kErrorNoSuchPrivilege;
    std::uint32_t adjust_error = 0;

    std::vector<std::string> lookups;
    std::vector<std::vector<std::string>> adjustments;

    std::uint32_t open_process_token() override { return open_error; }
    std::uint32_t lookup_privilege_value(std::string_view name) override {
        lookups.emplace_back(name);
        return name == failing_lookup ? lookup_error : 0;
    }
    std::uint32_t adjust_token_privileges(std::span<const std::string_view> names) override {
        adjustments.emplace_back(names.begin(), names.end());
        return adjust_error;
    }
};

}  // namespace telvo::firmware
