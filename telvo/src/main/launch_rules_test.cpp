#include "telvo/src/main/launch_rules.h"

#include <gtest/gtest.h>

#include "platform/process/processes_fake.h"

namespace telvo {
namespace {

TEST(LaunchAllowed, ParentAndSingleInstanceRules) {
    using Names = std::vector<std::string>;
    const struct {
        const char* what;
        std::optional<std::string> parent;
        std::optional<std::string> own;
        Names snapshot;
        bool allowed;
        Names short_names = {};  // processes of other users, by the kernel's short name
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
        {"another user's copy", "PVUService.exe", "telvo", {"telvo"}, false, {"telvo"}},
        {"another user's other programs",
         "PVUService.exe",
         "telvo",
         {"telvo"},
         true,
         {"Telvo", "telvo2", "PVUService.exe"}},
        {"long name cut short",
         "PVUService.exe",
         "telvo-updater-x64",
         {"telvo-updater-x64"},
         false,
         {"telvo-updater-x"}},
        {"short name of another long name",
         "PVUService.exe",
         "telvo-updater-x64",
         {"telvo-updater-x64"},
         true,
         {"telvo-updater-x6", "telvo-updater"}},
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
        for (const auto& name : c.snapshot) fake.snapshot.push_back({name, false});
        for (const auto& name : c.short_names) fake.snapshot.push_back({name, true});
        EXPECT_EQ(launch_allowed(fake), c.allowed) << c.what;
    }
}

}  // namespace
}  // namespace telvo
