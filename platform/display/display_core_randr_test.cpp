/*
 * Tests the RandR display-core model by building a manager over a MemoryRandr snapshot and
 * checking the targets, monitors, paths and modes it reports. Model hands the snapshot to
 * make_randr_display_manager, drains the target cursor once at construction and reads a new state
 * on each state() call, so targets follow the snapshot's output order. Paths are disconnected and
 * re-connected on a private state to reach the mode enumeration. mode_rates walks that enumeration
 * and checks that each mode's presentation rate equals its physical one. A failing snapshot read
 * must come back as an error from the manager's queries.
 */
#include "platform/display/display_core_randr.h"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/display/randr_test_connection.h"

namespace telvo::display {
namespace {

struct Model {
    // Shared with the manager, so a test can set fail_snapshot or read set_calls after the manager
    // exists.
    std::shared_ptr<MemoryRandr> x = std::make_shared<MemoryRandr>();
    std::unique_ptr<DisplayManager> manager;
    std::vector<std::shared_ptr<DisplayTarget>> targets;

    explicit Model(RandrSnapshot snap) {
        x->snap = std::move(snap);
        manager = make_randr_display_manager(x);
        // Each step yields a result holding an optional target; a failed step or an empty optional
        // ends the walk.
        auto cursor = manager->get_current_targets();
        EXPECT_TRUE(cursor.ok());
        for (;;) {
            auto next = (*cursor)->next();
            if (!next.ok() || !*next) break;
            targets.push_back(**next);
        }
    }
    // Every call reads a new state, so disconnects made on an earlier state are not seen in the
    // next one.
    std::unique_ptr<DisplayState> state() {
        auto result = manager->try_read_current_state_for_mode_query();
        EXPECT_TRUE(result.ok() && *result && (*result)->state);
        return std::move((*result)->state);
    }
};

// Collects the vertical sync rates, in hertz, of the modes offered at the path's preferred
// resolution, in enumeration order.
std::vector<double> mode_rates(const DisplayPath& path) {
    std::vector<double> out;
    auto cursor = path.find_modes(kModeQueryOnlyPreferredResolution);
    EXPECT_TRUE(cursor.ok());
    for (;;) {
        auto next = (*cursor)->next();
        if (!next.ok() || !*next) break;
        PresentationRate r = *(**next)->presentation_rate();
        // The model presents one vertical sync per frame, so the logical and physical rates must
        // match.
        EXPECT_EQ(r, *(**next)->physical_presentation_rate());
        out.push_back(double(r.vertical_sync_rate.numerator) / r.vertical_sync_rate.denominator);
    }
    return out;
}

TEST(RandrDisplayCore, OutputsAreTargetsWithMonitorsWhileConnected) {
    Model m(laptop_snapshot());
    // Three outputs give three targets: eDP-1, HDMI-1 and DP-1. DP-1 is disconnected, so it has no
    // monitor.
    ASSERT_EQ(m.targets.size(), 3u);
    EXPECT_TRUE(*m.targets[0]->is_connected());
    EXPECT_FALSE(*m.targets[2]->is_connected());
    EXPECT_EQ(*m.targets[2]->try_get_monitor(), nullptr);

    auto monitor = m.targets[0]->try_get_monitor().value();
    ASSERT_NE(monitor, nullptr);
    // eDP-1 counts as internal because of its connector prefix. Its target id is the output id
    // 0x60, and the adapter id is {0, 0} for X screen 0.
    EXPECT_EQ(*monitor->connection_kind(), kConnectionInternal);
    EXPECT_EQ(monitor->edid()->size(), 128u);
    EXPECT_EQ(*monitor->display_adapter_target_id(), 0x60u);
    EXPECT_EQ(*monitor->display_adapter_id(), (Luid{0, 0}));
}

TEST(RandrDisplayCore, PathsExistForDrivenOutputsAndCarryTheRunningRate) {
    Model m(laptop_snapshot());
    auto state = m.state();
    // eDP-1 is driven by CRTC 0x50 at mode 0x43, so its path runs 2560x1600 at 144 Hz.
    auto path = state->get_path_for_target(*m.targets[0]).value();
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(**path->presentation_rate(), (PresentationRate{{144, 1}, 1}));
    EXPECT_EQ(**path->source_resolution(), (SizeInt32{2560, 1600}));
    EXPECT_EQ(**path->is_interlaced(), false);
    // VRR capable with a 48 Hz floor in its range limits.
    EXPECT_EQ(**path->rate_property(kMinVariableRateProperty), (PresentationRate{{48, 1}, 1}));
    // HDMI-1 is connected but no CRTC drives it, so it has no path, just as disconnected DP-1 has
    // none.
    EXPECT_EQ(*state->get_path_for_target(*m.targets[1]), nullptr) << "dark output";
    EXPECT_EQ(*state->get_path_for_target(*m.targets[2]), nullptr) << "disconnected output";
}

TEST(RandrDisplayCore, WithoutVrrTheFloorIsTheRunningRate) {
    RandrSnapshot snap = laptop_snapshot();
    // Clearing vrr_capable makes the model ignore the EDID floor of 48 Hz, so the floor equals the
    // running 144 Hz and the range is empty.
    snap.outputs[0].vrr_capable = false;
    Model m(snap);
    auto path = m.state()->get_path_for_target(*m.targets[0]).value();
    EXPECT_EQ(**path->rate_property(kMinVariableRateProperty), (PresentationRate{{144, 1}, 1}));
}

TEST(RandrDisplayCore, ReconnectedPathOffersTheModesOfThePreferredResolution) {
    Model m(laptop_snapshot());
    auto state = m.state();
    ASSERT_TRUE(state->disconnect_target(*m.targets[0]).ok());
    EXPECT_EQ(*state->get_path_for_target(*m.targets[0]), nullptr);
    auto path = state->connect_target(*m.targets[0]).value();
    ASSERT_NE(path, nullptr);
    // Only the preferred 2560x1600 modes 0x43, 0x42 and 0x41 are offered, giving 144, 120 and 60;
    // mode 0x44 at 1920x1200 is left out.
    EXPECT_EQ(mode_rates(*path), (std::vector<double>{144, 120, 60}));
    // The private state changes nothing on the server, and a fresh state still has the path.
    EXPECT_TRUE(m.x->set_calls.empty());
    EXPECT_NE(*m.state()->get_path_for_target(*m.targets[0]), nullptr);
}

// A TV at 1920x1080 offering 60 and 24 Hz progressive and 50 Hz interlaced (two fields of a
// 25 Hz frame). The enumeration gives the re-connected path the interlacing of the running mode
// before it asks for modes; a mode of the other interlacing is one the path cannot switch to.
TEST(RandrDisplayCore, AReconnectedPathOffersTheModesOfTheInterlacingItRuns) {
    // The id of the mode the CRTC runs, and the rates the re-connected path should offer.
    struct Case {
        uint32_t running;
        std::vector<double> rates;
    };
    const Case cases[] = {
        {0x71, {60, 24}},  // 1080p60
        {0x72, {50}},      // 1080i50
    };
    for (const Case& c : cases) {
        RandrSnapshot snap;
        snap.modes = {{0x71, 1920, 1080, {60, 1}, {67500, 1}, false},
                      {0x72, 1920, 1080, {50, 1}, {28125, 1}, true},
                      {0x73, 1920, 1080, {24, 1}, {27000, 1}, false}};
        // HDMI-1 lists one preferred mode, 0x71, which fixes the preferred resolution at
        // 1920x1080, and it is driven by CRTC 0x90.
        snap.outputs = {{0x80, "HDMI-1", true, {}, false, 0x90, {0x71, 0x72, 0x73}, 1}};
        snap.crtcs = {{0x90, 0, 0, c.running, 1, {0x80}}};
        Model m(snap);
        auto state = m.state();
        auto old_path = state->get_path_for_target(*m.targets[0]).value();
        ASSERT_NE(old_path, nullptr);
        // Read before the disconnect, because only the old path carries the interlacing of the
        // running mode.
        const std::optional<bool> interlaced = *old_path->is_interlaced();
        ASSERT_TRUE(state->disconnect_target(*m.targets[0]).ok());
        auto path = state->connect_target(*m.targets[0]).value();
        // Running 0x71 leaves the progressive 60 and 24 Hz modes; running 0x72 leaves only the
        // interlaced 50 Hz mode.
        ASSERT_TRUE(path->set_is_interlaced(interlaced).ok());
        EXPECT_EQ(mode_rates(*path), c.rates) << "running mode " << c.running;
    }
}

TEST(RandrDisplayCore, WithoutPreferredModesTheRunningResolutionCounts) {
    // Xvfb: one output "screen", no preferred mode, zero timings.
    RandrSnapshot snap;
    snap.modes = {{0x3a, 1280, 1024, {}, {}, false}, {0x3b, 800, 600, {}, {}, false}};
    // No mode is preferred, and the list starts with 800x600. The running 1280x1024 mode, not the
    // first mode listed, sets the resolution.
    snap.outputs = {{0x3c, "screen", true, {}, false, 0x3f, {0x3b, 0x3a}, 0}};
    snap.crtcs = {{0x3f, 0, 0, 0x3a, 1, {0x3c}}};
    Model m(snap);
    auto state = m.state();
    auto old_path = state->get_path_for_target(*m.targets[0]).value();
    ASSERT_NE(old_path, nullptr);
    EXPECT_EQ(**old_path->source_resolution(), (SizeInt32{1280, 1024}));
    ASSERT_TRUE(state->disconnect_target(*m.targets[0]).ok());
    auto path = state->connect_target(*m.targets[0]).value();
    auto cursor = path->find_modes(kModeQueryOnlyPreferredResolution).value();
    auto first = cursor->next().value();
    ASSERT_TRUE(first);
    // Zero timings give an unknown {0, 0} rate, which is still reported with one sync per
    // presentation.
    EXPECT_EQ(*(*first)->presentation_rate(), (PresentationRate{{0, 0}, 1}));
    // Only 0x3a matches 1280x1024, so the cursor ends after one mode.
    EXPECT_FALSE(*cursor->next());
}

TEST(RandrDisplayCore, AFailedServerReadIsAnError) {
    Model m(laptop_snapshot());
    // Set after construction, so the failure hits only the later queries. Each of them must read
    // the server again.
    m.x->fail_snapshot = true;
    EXPECT_FALSE(m.manager->get_current_targets().ok());
    EXPECT_FALSE(m.manager->try_read_current_state_for_all_targets().ok());
}

}  // namespace
}  // namespace telvo::display
