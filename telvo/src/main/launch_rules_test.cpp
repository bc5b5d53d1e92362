/*
 * A table-driven test of launch_allowed against a fake process source: each case sets the parent
 * image, the own image name and the process snapshot, then compares the verdict with the expected
 * one.
 */
#include "telvo/src/main/launch_rules.h"

#include <gtest/gtest.h>

#include <utility>

#include "platform/process/processes_fake.h"

namespace telvo {
namespace {

// The cases fix how matching must behave. A visible process matches only on the exact own name, so
// "Telvo" and "telvo2" do not count. Another user's process counts only when its short name equals
// the own name cut to 15 bytes and its first argument's file name equals the full own name, e.g.
// short "telvo-updater-x" with argument "telvo-updater-x64".
TEST(LaunchAllowed, ParentAndSingleInstanceRules) {
    using Names = std::vector<std::string>;
    // Processes of other users, as the kernel shows them: the short name (15 bytes at most) and
    // the file name of the first argument of the command line.
    using Hidden = std::vector<std::pair<std::string, std::string>>;
    const struct {
        const char* what;
        // std::nullopt here and in own stands for a name that cannot be read, and either one must
        // fail the check.
        std::optional<std::string> parent;
        std::optional<std::string> own;
        Names snapshot;
        bool allowed;
        // Defaults to empty so that most cases list only the visible snapshot.
        Hidden hidden = {};
    } cases[] = {
        {"service parent, only copy", "PVUService.exe", "telvo", {"bash", "telvo"}, true},
        {"empty snapshot", "PVUService.exe", "telvo", {}, true},
        {"parent in other case", "pvuservice.exe", "telvo", {"telvo"}, false},
        {"parent with a further extension", "PVUService.exe.bak", "telvo", {"telvo"}, false},
        {"other parent", "bash", "telvo", {"telvo"}, false},
        {"parent gone", std::nullopt, "telvo", {"telvo"}, false},
        {"empty parent name", "", "telvo", {"telvo"}, false},
        {"second copy running", "PVUService.exe", "telvo", {"telvo", "telvo"}, false},
        {"copy under another name", "PVUService.exe", "telvo", {"telvo", "telvo2", "Telvo"}, true},
        {"own name unknown", "PVUService.exe", std::nullopt, {"telvo"}, false},
        {"another user's copy", "PVUService.exe", "telvo", {"telvo"}, false, {{"telvo", "telvo"}}},
        {"another user's other programs",
         "PVUService.exe",
         "telvo",
         {"telvo"},
         true,
         {{"Telvo", "Telvo"}, {"telvo2", "telvo2"}, {"PVUService.exe", "PVUService.exe"}}},
        {"another user's script named telvo, run by the shell",
         "PVUService.exe",
         "telvo",
         {"telvo"},
         true,
         {{"telvo", "sh"}}},
        {"another user's program that renamed itself",
         "PVUService.exe",
         "telvo",
         {"telvo"},
         true,
         {{"telvo", "python3"}}},
        {"another user's program started with the name as its first argument",
         "PVUService.exe",
         "telvo",
         {"telvo"},
         true,
         {{"sleep", "telvo"}}},
        {"another user's process without a command line",
         "PVUService.exe",
         "telvo",
         {"telvo"},
         true,
         {{"telvo", ""}}},
        {"long name cut short",
         "PVUService.exe",
         "telvo-updater-x64",
         {"telvo-updater-x64"},
         false,
         {{"telvo-updater-x", "telvo-updater-x64"}}},
        {"another long name cut to the same short name",
         "PVUService.exe",
         "telvo-updater-x64",
         {"telvo-updater-x64"},
         true,
         {{"telvo-updater-x", "telvo-updater-x86"}, {"telvo-updater", "telvo-updater"}}},
        {"full name equal to the cut name",
         "PVUService.exe",
         "telvo-updater-x64",
         {"telvo-updater-x64", "telvo-updater-x"},
         true},
    };
    for (const auto& c : cases) {
        process::FakeProcesses fake;
        fake.parent = c.parent;
        fake.own = c.own;
        // Visible processes carry the flag false; this program's own copy is among them in most
        // cases, which is why a single match still passes.
        for (const auto& name : c.snapshot) fake.snapshot.push_back({name, false});
        for (const auto& [name, argument] : c.hidden)
            fake.snapshot.push_back({name, true, argument});
        // The description is streamed into the failure message so that a failing case names
        // itself.
        EXPECT_EQ(launch_allowed(fake), c.allowed) << c.what;
    }
}

}  // namespace
}  // namespace telvo
