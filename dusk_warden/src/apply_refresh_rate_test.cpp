/*
 * Checks apply_refresh_rate against a fake configuration that records what gets applied. The tests
 * cover the flag constants and the rate and boost flag chosen for each combination of mode,
 * difference, toggle and awareness. They also check which paths and modes change. Bad indices or
 * failed queries must apply nothing, while a refused set is still attempted. Every path and target
 * mode starts at 60/1, so an entry left untouched is easy to spot.
 */
#include "dusk_warden/src/apply_refresh_rate.h"

#include <gtest/gtest.h>

#include "platform/display/display_config_fake.h"

namespace telvo {
namespace {

using display::FakeDisplayConfig;
using display::kModeInfoTypeTarget;
using display::kPathActive;
using display::kPathBoostRefreshRate;
using display::Luid;
using display::ModeInfo;
using display::PathInfo;
using display::Rational;

// The dynamic rates below use 2 syncs so that folding shows up in the expected fraction.
PresentationRate rate(uint32_t n, uint32_t d = 1, int32_t syncs = 1) { return {{n, d}, syncs}; }

// The adapter and target of the single display. The helpers default to them, so an entry matches
// unless another id is passed.
constexpr Luid kAdapter{0x77, 2};
constexpr uint32_t kTarget = 5;

PathInfo path(uint32_t flags, Luid adapter = kAdapter, uint32_t target = kTarget) {
    PathInfo p;
    p.target_info = {adapter, target, Rational{60, 1}};
    p.flags = flags;
    return p;
}

ModeInfo target_mode(uint32_t type = kModeInfoTypeTarget, Luid adapter = kAdapter,
                     uint32_t id = kTarget) {
    ModeInfo m;
    m.info_type = type;
    m.id = id;
    m.adapter_id = adapter;
    m.target_video_signal_info.v_sync_freq = Rational{60, 1};
    return m;
}

// One display whose listed modes are 60 Hz, 120 Hz and 119.88 Hz, with their dynamic rates.
PcDisplay one_display(bool differs = false, bool mode_query_aware = true) {
    MonitorInfo m;
    m.adapter_id = kAdapter;
    m.target_id = kTarget;
    m.current.differs = differs;
    // Mode 2 is 120000/1001 Hz, about 119.88; with 2 syncs, its folded dynamic rate is
    // 120000/2002.
    m.modes = {
        {rate(60), rate(60), rate(60), false},
        {rate(120), rate(120), rate(120, 1, 2), false},
        {rate(120000, 1001), rate(120000, 1001), rate(120000, 1001, 2), false},
    };
    PcDisplay pc;
    pc.monitors.push_back(m);
    pc.mode_query_aware = mode_query_aware;
    return pc;
}

TEST(ApplyRefreshRate, FlagValues) {
    // The raw values pin down the bit combinations sent to the platform, so changing any flag
    // constant fails here.
    EXPECT_EQ(kRefreshQueryFlags, 0x51u);
    EXPECT_EQ(kRefreshApplyFlags, 0x282A0u);
}

TEST(ApplyRefreshRate, PathRateAndBoostFlagByCase) {
    struct Case {
        const char* what;
        uint32_t rate_index;
        bool differs;
        bool toggle;
        bool mode_query_aware;
        uint32_t flags_before;
        Rational refresh;
        uint32_t flags_after;
    };
    const uint32_t on = kPathActive | kPathBoostRefreshRate;
    // Each row fixes the mode index, D (current differs), the toggle and awareness, with flags
    // before and the expected rate and flags after. For example, row 3 at 120 Hz, toggled with no
    // difference, turns boost on and takes the folded 120/2.
    const Case cases[] = {
        {"60 Hz clears boost even with the toggle", 0, false, true, true, on, {60, 1}, kPathActive},
        {"60 Hz with D takes the physical rate", 0, true, false, true, on, {60, 1}, kPathActive},
        {"120 Hz toggled: folded dynamic rate, boost flipped on",
         1,
         false,
         true,
         true,
         kPathActive,
         {120, 2},
         on},
        {"120 Hz toggled again flips boost back", 1, false, true, true, on, {120, 2}, kPathActive},
        {"120 Hz toggled with D: physical rate", 1, true, true, true, kPathActive, {120, 1}, on},
        {"120 Hz without toggle: presentation rate, flags kept",
         1,
         false,
         false,
         true,
         on,
         {120, 1},
         on},
        {"119.88 Hz with D: folded dynamic rate",
         2,
         true,
         false,
         true,
         kPathActive,
         {120000, 2002},
         kPathActive},
        {"toggle ignored when the state was not mode-query aware",
         1,
         false,
         true,
         false,
         kPathActive,
         {120, 1},
         kPathActive},
    };
    for (const Case& c : cases) {
        FakeDisplayConfig config;
        config.paths = {path(c.flags_before)};
        config.modes = {target_mode()};
        apply_refresh_rate(one_display(c.differs, c.mode_query_aware), config, 0, c.rate_index,
                           c.toggle);
        ASSERT_TRUE(config.applied) << c.what;
        EXPECT_EQ(config.applied->flags, kRefreshApplyFlags) << c.what;
        EXPECT_EQ(config.applied->paths[0].target_info.refresh_rate, c.refresh) << c.what;
        EXPECT_EQ(config.applied->paths[0].flags, c.flags_after) << c.what;
        // Whichever branch set the path, the target mode must always carry the mode's physical
        // rate.
        EXPECT_EQ(config.applied->modes[0].target_video_signal_info.v_sync_freq,
                  one_display().monitors[0].modes[c.rate_index].physical.vertical_sync_rate)
            << c.what;
    }
}

// Paths 0 to 2 are inactive, on another adapter, or on another target, so they keep 60/1; only
// path 3 gets 120/1. Modes 1 to 3 differ in type, adapter or id, while modes 0 and 4 both match
// and both get 120/1.
TEST(ApplyRefreshRate, OnlyActivePathsOfTheDisplayChangeButEveryTargetModeDoes) {
    FakeDisplayConfig config;
    config.paths = {path(0), path(kPathActive, {0x78, 2}), path(kPathActive, kAdapter, 6),
                    path(kPathActive)};
    config.modes = {target_mode(), target_mode(1), target_mode(kModeInfoTypeTarget, {0x77, 3}),
                    target_mode(kModeInfoTypeTarget, kAdapter, 9), target_mode()};
    apply_refresh_rate(one_display(), config, 0, 1, false);
    ASSERT_TRUE(config.applied);
    const auto& paths = config.applied->paths;
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(paths[i].target_info.refresh_rate, (Rational{60, 1})) << "path " << i;
    EXPECT_EQ(paths[3].target_info.refresh_rate, (Rational{120, 1}));
    const auto& modes = config.applied->modes;
    const Rational expected[] = {{120, 1}, {60, 1}, {60, 1}, {60, 1}, {120, 1}};
    for (std::size_t i = 0; i < modes.size(); ++i)
        EXPECT_EQ(modes[i].target_video_signal_info.v_sync_freq, expected[i]) << "mode " << i;
}

TEST(ApplyRefreshRate, NothingIsAppliedOnBadIndicesOrFailedQueries) {
    struct Case {
        const char* what;
        uint32_t monitor;
        uint32_t rate;
        int32_t sizes_result;
        int32_t query_result;
        uint32_t grow;
    };
    // Index 1 is the first out of range for one monitor, and 3 for three modes. In the last row
    // the fake grows the configuration between the size call and the query; even then nothing may
    // be applied.
    const Case cases[] = {
        {"monitor index equal to the count", 1, 0, 0, 0, 0},
        {"rate index equal to the count", 0, 3, 0, 0, 0},
        {"huge indices", 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0},
        {"sizes fail", 0, 0, display::kErrorInvalidParameter, 0, 0},
        {"query fails", 0, 0, 0, display::kErrorGenFailure, 0},
        {"configuration grew in between", 0, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        FakeDisplayConfig config;
        config.paths = {path(kPathActive)};
        config.modes = {target_mode()};
        config.buffer_sizes_result = c.sizes_result;
        config.query_result = c.query_result;
        config.grow_before_query = c.grow;
        apply_refresh_rate(one_display(), config, c.monitor, c.rate, true);
        EXPECT_FALSE(config.applied) << c.what;
    }
}

// Both recorded calls, the size request and the query, carry 0x51. The set fails with an error but
// is still recorded as applied, because its result is ignored.
TEST(ApplyRefreshRate, QueriesWithTheAwareFlagsAndIgnoresARefusal) {
    FakeDisplayConfig config;
    config.paths = {path(kPathActive)};
    config.set_result = display::kErrorInvalidParameter;
    apply_refresh_rate(one_display(), config, 0, 0, false);
    EXPECT_EQ(config.query_flags, (std::vector<uint32_t>{0x51, 0x51}));
    EXPECT_TRUE(config.applied);
}

}  // namespace
}  // namespace telvo
