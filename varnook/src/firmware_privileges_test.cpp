/*
 * Tests the privilege step with a fake token that records each lookup and adjustment and can fail
 * at opening, at a named lookup or at adjusting. The success test checks silence, the lookup order
 * and a single adjustment naming all three privileges. Each failure test checks the exact message
 * printed and how many lookups happened before the stop.
 */
#include "varnook/src/firmware_privileges.h"

#include <gtest/gtest.h>

#include "platform/firmware/token_privileges_fake.h"
#include "varnook/tests/captured_output.h"

namespace telvo::varnook {
namespace {

using firmware::FakeTokenPrivileges;

TEST(EnableFirmwarePrivileges, EnablesTheThreePrivilegesTogether) {
    FakeTokenPrivileges token;
    testing::CapturedOutput out;
    EXPECT_EQ(EnableFirmwarePrivileges(token, out.file()), 1);
    EXPECT_EQ(out.text(), "");
    const std::vector<std::string> three = {"SeSystemEnvironmentPrivilege", "SeBackupPrivilege",
                                            "SeRestorePrivilege"};
    EXPECT_EQ(token.lookups, three);
    EXPECT_EQ(token.adjustments, std::vector<std::vector<std::string>>{three});
}

// The expected lookup counts trace where each run stops: a failed open makes none, a failing first
// lookup is recorded as 1, a failing last lookup as 3, and a failed adjustment comes after all 3.
TEST(EnableFirmwarePrivileges, EachFailingStepPrintsItsMessageAndStops) {
    struct Case {
        const char* what;
        void (*arrange)(FakeTokenPrivileges&);
        const char* message;
        std::size_t lookups;
    };
    const Case cases[] = {
        {"token", [](FakeTokenPrivileges& t) { t.open_error = 5; },
         "Open process token failed! error code : 5 \r\n", 0},
        {"first lookup",
         [](FakeTokenPrivileges& t) { t.failing_lookup = "SeSystemEnvironmentPrivilege"; },
         "failed to LookupPrivilegeValue error code : 1313 \r\n", 1},
        {"last lookup", [](FakeTokenPrivileges& t) { t.failing_lookup = "SeRestorePrivilege"; },
         "failed to LookupPrivilegeValue error code : 1313 \r\n", 3},
        {"partial grant", [](FakeTokenPrivileges& t) { t.adjust_error = 1300; },
         "AdjustTokenPrivileges failed! error code : 1300 \r\n", 3},
    };
    // Each case gets a fresh fake and a fresh capture, so no recorded lookups or output carry over
    // between cases.
    for (const Case& c : cases) {
        FakeTokenPrivileges token;
        c.arrange(token);
        testing::CapturedOutput out;
        EXPECT_EQ(EnableFirmwarePrivileges(token, out.file()), 0) << c.what;
        EXPECT_EQ(out.text(), c.message) << c.what;
        EXPECT_EQ(token.lookups.size(), c.lookups) << c.what;
    }
}

}  // namespace
}  // namespace telvo::varnook
