/*
 * Tests the RandR display configuration against an in-memory server loaded with laptop_snapshot.
 * Queries must list both outputs as paths, with a target mode only for the driven one, and
 * undersized buffers are refused. set switches a mode line only when the target sync changes and
 * the flags ask to apply. A refused rate or activation leaves the server untouched, and server
 * failures come back as general failures.
 */
#include "platform/display/display_config_randr.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/display/randr_test_connection.h"

namespace telvo::display {
namespace {

constexpr uint32_t kAllPaths = kQueryAllPaths | kQueryVirtualModeAware;
constexpr uint32_t kApply = kApplyUseSuppliedDisplayConfig | kApplyApply;

// Each test builds its own fixture, so no server state or recorded calls carry over between tests.
struct Config {
    std::shared_ptr<MemoryRandr> x = std::make_shared<MemoryRandr>();
    std::unique_ptr<DisplayConfig> config;
    std::vector<PathInfo> paths;
    std::vector<ModeInfo> modes;

    Config() {
        x->snap = laptop_snapshot();
        config = make_randr_display_config(x);
    }
    // Sizes the buffers with get_buffer_sizes, then queries, then shrinks the vectors to the
    // counts query wrote back. An error from the sizing step is returned before query runs.
    int32_t query(uint32_t flags = kAllPaths) {
        uint32_t np = 0, nm = 0;
        if (int32_t rc = config->get_buffer_sizes(flags, np, nm); rc != kErrorSuccess) return rc;
        paths.assign(np, {});
        modes.assign(nm, {});
        int32_t rc = config->query(flags, np, paths.data(), nm, modes.data());
        paths.resize(np);
        modes.resize(nm);
        return rc;
    }
};

TEST(RandrDisplayConfig, ConnectedOutputsArePathsAndDrivenOnesHaveTargetModes) {
    Config c;
    ASSERT_EQ(c.query(), kErrorSuccess);
    ASSERT_EQ(c.paths.size(), 2u);
    EXPECT_EQ(c.paths[0].target_info.id, 0x60u);
    EXPECT_EQ(c.paths[0].flags, kPathActive);
    EXPECT_EQ(c.paths[0].target_info.refresh_rate, (Rational{144, 1}));
    EXPECT_EQ(c.paths[1].flags, 0u);
    ASSERT_EQ(c.modes.size(), 1u);
    EXPECT_EQ(c.modes[0].info_type, kModeInfoTypeTarget);
    EXPECT_EQ(c.modes[0].id, 0x60u);
    EXPECT_EQ(c.modes[0].target_video_signal_info.v_sync_freq, (Rational{144, 1}));

    ASSERT_EQ(c.query(kQueryOnlyActivePaths), kErrorSuccess);
    EXPECT_EQ(c.paths.size(), 1u);
    // Query flags are required; a value of 0 is refused rather than treated as a default.
    EXPECT_EQ(c.query(0), kErrorInvalidParameter);
}

TEST(RandrDisplayConfig, SmallBuffersAreRefused) {
    Config c;
    // The laptop snapshot yields two paths, so a one-entry path buffer is too small even though
    // one mode would fit.
    uint32_t np = 1, nm = 1;
    std::vector<PathInfo> paths(1);
    std::vector<ModeInfo> modes(1);
    EXPECT_EQ(c.config->query(kAllPaths, np, paths.data(), nm, modes.data()),
              kErrorInsufficientBuffer);
}

TEST(RandrDisplayConfig, ApplyingSwitchesTheCrtcToTheModeOfTheTargetSync) {
    Config c;
    ASSERT_EQ(c.query(), kErrorSuccess);
    c.modes[0].target_video_signal_info.v_sync_freq = {120, 1};
    // Only the target mode's 120 Hz sync picks the mode line. This 60 Hz path rate and the boost
    // flag are ignored, so exactly one set call is recorded.
    c.paths[0].target_info.refresh_rate = {120, 2};  // a dynamic rate X cannot express
    c.paths[0].flags |= kPathBoostRefreshRate;
    ASSERT_EQ(c.config->set(c.paths, c.modes, kApply), kErrorSuccess);
    EXPECT_EQ(c.x->set_calls, (std::vector<std::pair<uint32_t, uint32_t>>{{0x50, 0x42}}));
}

TEST(RandrDisplayConfig, UnchangedRatesAndValidationOnlyTouchNothing) {
    Config c;
    ASSERT_EQ(c.query(), kErrorSuccess);
    EXPECT_EQ(c.config->set(c.paths, c.modes, kApply), kErrorSuccess);
    c.modes[0].target_video_signal_info.v_sync_freq = {60, 1};
    // Without kApplyApply the changed 60 Hz sync is only validated, so no set call reaches the
    // server.
    EXPECT_EQ(c.config->set(c.paths, c.modes, kApplyUseSuppliedDisplayConfig), kErrorSuccess);
    EXPECT_TRUE(c.x->set_calls.empty());
}

TEST(RandrDisplayConfig, ARateTheOutputCannotRunRefusesTheWholeConfiguration) {
    Config c;
    ASSERT_EQ(c.query(), kErrorSuccess);
    c.modes[0].target_video_signal_info.v_sync_freq = {75, 1};
    // 75 Hz matches no mode line of the target's size, so the whole set fails before any output
    // changes.
    EXPECT_EQ(c.config->set(c.paths, c.modes, kApply), kErrorInvalidParameter);
    c.modes[0].target_video_signal_info.v_sync_freq = {120, 1};
    // The sync is valid again, so this second refusal comes only from marking the undriven output
    // active.
    c.paths[1].flags = kPathActive;  // lighting up the dark output
    EXPECT_EQ(c.config->set(c.paths, c.modes, kApply), kErrorInvalidParameter);
    EXPECT_TRUE(c.x->set_calls.empty());
}

TEST(RandrDisplayConfig, ServerFailuresAreGeneralFailures) {
    Config c;
    ASSERT_EQ(c.query(), kErrorSuccess);
    c.modes[0].target_video_signal_info.v_sync_freq = {60, 1};
    // A failed server call maps to kErrorGenFailure both when applying and when querying.
    c.x->fail_set = true;
    EXPECT_EQ(c.config->set(c.paths, c.modes, kApply), kErrorGenFailure);
    c.x->fail_snapshot = true;
    EXPECT_EQ(c.query(), kErrorGenFailure);
}

}  // namespace
}  // namespace telvo::display
