/*
 * Checks the Linux backend against the three firmware privileges: lookups succeed for them and
 * fail for any other name, and adjusting succeeds only under effective user id 0. The expected
 * adjust result is worked out from the running user, so the tests hold both as root and as anyone
 * else.
 */
#include <unistd.h>

#include <array>

#include <gtest/gtest.h>

#include "platform/firmware/token_privileges.h"

namespace telvo::firmware {
namespace {

constexpr std::array<std::string_view, 3> kFirmwarePrivileges = {
    kSystemEnvironmentPrivilege, kBackupPrivilege, kRestorePrivilege};

TEST(EuidTokenPrivileges, KnowsTheThreeFirmwarePrivilegesOnly) {
    auto token = make_system_token_privileges();
    EXPECT_EQ(token->open_process_token(), 0u);
    for (auto name : kFirmwarePrivileges) EXPECT_EQ(token->lookup_privilege_value(name), 0u);
    EXPECT_EQ(token->lookup_privilege_value("SeDebugPrivilege"), kErrorNoSuchPrivilege);
}

TEST(EuidTokenPrivileges, GrantsThemToTheSuperuserOnly) {
    auto token = make_system_token_privileges();
    const std::uint32_t expected = ::geteuid() == 0 ? 0 : kErrorNotAllAssigned;
    EXPECT_EQ(token->adjust_token_privileges(kFirmwarePrivileges), expected);
    // An unknown name fails even for root, since every name must be known.
    const std::array<std::string_view, 1> unknown = {"SeDebugPrivilege"};
    EXPECT_EQ(token->adjust_token_privileges(unknown), kErrorNotAllAssigned);
}

}  // namespace
}  // namespace telvo::firmware
