/*
 * Tests the two update checks with table cases. Each case builds a fresh application state,
 * optionally records an installed version and a cached record, and checks one target's answer. The
 * other target, left empty, must answer false.
 */
#include "telvo/src/commands/version_checks.h"

#include <gtest/gtest.h>

#include "telvo/src/commands/app_state.h"
#include "telvo/src/commands/srv_info_cache.h"

namespace telvo {
namespace {

// One table row: a label for failure messages, the installed and offered versions (nullopt leaves
// that side unset), and the expected answer.
struct Case {
    const char* what;
    std::optional<std::string> installed;
    std::optional<std::string> offered;
    bool update;
};

TEST(VersionChecks, CompanionNeedsARecordAndAnInstalledVersion) {
    const Case cases[] = {
        {"nothing known", std::nullopt, std::nullopt, false},
        {"no record", "1.02.3.4", std::nullopt, false},
        {"installed unknown", std::nullopt, "1.02.3.5", false},
        {"newer offered", "1.02.3.4", "1.02.3.5", true},
        {"same version", "1.02.3.4", "1.02.3.4", false},
        {"other cm", "1.02.3.4", "1.2.3.5", false},
        {"offered unmatched", "1.02.3.4", "latest", false},
    };
    for (const auto& c : cases) {
        auto state = make_app_state();
        if (c.installed) {
            ASSERT_TRUE(state->local.installed_bhu.set(*c.installed));
        }
        // Only the version field is compared by the check; the path and the third field do not
        // enter it.
        if (c.offered) state->srv_info->value.bhu_info = BHUSrvInfo{*c.offered, "/p.zip", "0"};
        EXPECT_EQ(bhu_version_a_jour(*state), c.update) << c.what;
        // Asking a second time must give the same answer, so a check leaves nothing behind that
        // changes the next one.
        EXPECT_EQ(bhu_version_a_jour(*state), c.update) << c.what << " (asked again)";
        // The firmware side is never set in this test, so its check must stay false in every row.
        EXPECT_FALSE(uefi_version_a_jour(*state)) << c.what;
    }
}

TEST(VersionChecks, FirmwareNeedsARecordAndAnInstalledVersion) {
    // The row "lower minor, newer patch" expects true although one offered part is lower, so the
    // firmware rules do not need every part to grow. The empty installed string shows that a
    // recorded but unmatched version also gives false.
    const Case cases[] = {
        {"no record", "N.1.07ABC05", std::nullopt, false},
        {"installed unknown", std::nullopt, "N.1.07ABC06", false},
        {"newer patch", "N.1.07ABC05", "N.1.07ABC06", true},
        {"lower minor, newer patch", "N.1.07ABC05", "N.1.06ABC06", true},
        {"record unmatched", "N.1.07ABC05", "garbage", false},
        {"installed empty", "", "N.1.07ABC06", false},
    };
    for (const auto& c : cases) {
        auto state = make_app_state();
        if (c.installed) {
            ASSERT_TRUE(state->local.installed_bios.set(*c.installed));
        }
        if (c.offered) state->srv_info->value.uefi_info = UefiSrvInfo{*c.offered, "/f.bin", "0"};
        EXPECT_EQ(uefi_version_a_jour(*state), c.update) << c.what;
        EXPECT_FALSE(bhu_version_a_jour(*state)) << c.what;
    }
}

}  // namespace
}  // namespace telvo
