/*
 * Tests enumerate_monitors and listed_modes against a scripted fake display manager. Each test
 * builds FakeTargetScript entries with the helpers below, wraps them in a FakeDisplayScript and
 * runs the enumeration through a FakeDisplayManagerFactory. It then checks the resulting list, its
 * order, or the factory's call log. The cases separate three kinds of failure: those that only
 * skip a target, those that end the list with the displays gathered so far, and manager creation,
 * which alone turns into an error.
 */
#include "dusk_warden/src/pc_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/display/display_core_fake.h"

namespace telvo {
namespace {

using display::FakeCall;
using display::FakeDisplayManagerFactory;
using display::FakeDisplayScript;
using display::FakeModeScript;
using display::FakePathScript;
using display::FakeTargetScript;

// A presentation rate of n/d with the given sync count. The first test shows the path reads
// folding a sync count of 2 into the ratio, so 120 at 2 syncs is recorded as 120/2 at 1.
PresentationRate rate(uint32_t n, uint32_t d = 1, int32_t syncs = 1) { return {{n, d}, syncs}; }

// A mode script with the given presented and physical rates, the flag false, a 48 Hz lowest
// variable rate and no failing calls.
FakeModeScript mode(PresentationRate presentation, PresentationRate physical) {
    return FakeModeScript{presentation, physical, false, rate(48), {}};
}
// Both rates are n/d, so the mode survives the filter; mode(60000, 1001) gives about 59.94 Hz.
FakeModeScript mode(uint32_t n, uint32_t d = 1) { return mode(rate(n, d), rate(n, d)); }

// A zeroed 128-byte block with only a tag byte and the newline-ended name set, which is enough for
// enumeration to report `name` as the display's name.
std::vector<uint8_t> edid_named(const std::string& name) {
    std::vector<uint8_t> edid(128, 0);
    edid[54 + 3] = 0xFC;
    std::string text = name + "\n";
    std::copy(text.begin(), text.end(), edid.begin() + 54 + 5);
    return edid;
}

// A connected display named `name`, running at 60 Hz, with a 48 to 60 Hz variable range.
FakeTargetScript target(const std::string& name, uint32_t target_id = 1) {
    FakeTargetScript t;
    t.edid = edid_named(name);
    t.target_id = target_id;
    t.adapter_id = {0x1234, 1};
    FakePathScript path;
    path.presentation = rate(60);
    path.physical = rate(60);
    // The floor of the 48 to 60 Hz range; the ceiling follows the path's 60 Hz rate.
    path.min_rate = rate(48);
    t.path = path;
    t.modes = {mode(60)};
    return t;
}

std::vector<std::string> names(const PcDisplay& pc) {
    std::vector<std::string> out;
    for (const MonitorInfo& m : pc.monitors) out.push_back(m.name);
    return out;
}

// The Hz of each listed mode in list order, which is the rate-index order.
std::vector<double> rates(const MonitorInfo& m) {
    std::vector<double> out;
    for (const DisplayModeRates& r : m.modes) out.push_back(rate_hz(r.presentation));
    return out;
}

// A failed enumeration is reported without stopping the test and gives an empty PcDisplay, so the
// checks that follow see an empty list.
PcDisplay enumerate(FakeDisplayScript script) {
    FakeDisplayManagerFactory factory(std::move(script));
    Result<PcDisplay> pc = enumerate_monitors(factory);
    EXPECT_TRUE(pc.ok());
    return pc.ok() ? std::move(*pc) : PcDisplay{};
}

// The script fields in order are: the targets, the position where fetching targets fails (none
// here), whether the manager gives the object for the mode-query read, whether a state can be
// read, and the calls that fail. The path is presented at 120 with 2 syncs but driven at 120, so
// `differs` is set. The modes come back sorted 60 then 120, and the range runs from the path's 48
// Hz floor to its 120 Hz physical rate.
TEST(EnumerateMonitors, RecordsEveryFieldOfAConnectedDisplay) {
    FakeTargetScript t = target("Panel", 7);
    t.connection_kind = display::kConnectionInternal;
    t.path->physical = rate(120);
    t.path->presentation = rate(120, 1, 2);
    t.modes = {mode(120), mode(60)};
    FakeDisplayManagerFactory factory(FakeDisplayScript{{t}, {}, true, true, {}});
    Result<PcDisplay> pc = enumerate_monitors(factory);
    ASSERT_TRUE(pc.ok());
    ASSERT_EQ(pc->monitors.size(), 1u);
    const MonitorInfo& m = pc->monitors[0];
    EXPECT_EQ(m.name, "Panel");
    EXPECT_EQ(m.connection_kind, display::kConnectionInternal);
    EXPECT_EQ(m.target_id, 7u);
    EXPECT_EQ(m.adapter_id, (display::Luid{0x1234, 1}));
    EXPECT_EQ(m.current.presentation, rate(120, 2));
    EXPECT_EQ(m.current.physical, rate(120));
    EXPECT_TRUE(m.current.differs);
    EXPECT_EQ(m.current.dynamic, PresentationRate{});
    EXPECT_EQ(rates(m), (std::vector<double>{60, 120}));
    EXPECT_EQ(m.modes[1].dynamic, rate(120, 1, 2));
    EXPECT_EQ(m.vrr_min, rate(48));
    EXPECT_EQ(m.vrr_max, rate(120));
    EXPECT_TRUE(m.vrr_supported);
    EXPECT_TRUE(pc->mode_query_aware);
    EXPECT_NE(pc->manager, nullptr);
}

// The path's source settings are copied onto the re-connected target before its modes are found.
// The log ends with a second, plain state read and holds no apply call.
TEST(EnumerateMonitors, ReconnectsTheTargetWithTheOldSourceSettingsAndNeverApplies) {
    FakeTargetScript t = target("A");
    t.path->pixel_format = 42;
    t.path->interlaced = true;
    t.path->stereo = true;
    FakeDisplayManagerFactory factory(FakeDisplayScript{{t}, {}, true, true, {}});
    ASSERT_TRUE(enumerate_monitors(factory).ok());
    const std::vector<std::string> expected = {
        "create 2",
        "read_state_for_mode_query",
        "disconnect_target (target 0)",
        "connect_target (target 0)",
        "set_source_pixel_format 42 (target 0)",
        "set_is_interlaced true (target 0)",
        "set_is_stereo true (target 0)",
        "find_modes 1 (target 0)",
        "read_state_for_all_targets",
    };
    EXPECT_EQ(factory.log().calls, expected);
}

// Each of these four targets is skipped rather than ending the list: not connected, the connection
// check failing, no path, or the path read failing. B lands at position 1, right after A.
TEST(EnumerateMonitors, SkippedTargetsCloseUpThePositions) {
    FakeTargetScript off = target("Off");
    off.connected = false;
    FakeTargetScript unreadable = target("Unreadable");
    unreadable.failing = {{FakeCall::IsConnected, 0}};
    FakeTargetScript no_path = target("NoPath");
    no_path.path.reset();
    FakeTargetScript path_fails = target("PathFails");
    path_fails.failing = {{FakeCall::GetPathForTarget, 0}};
    PcDisplay pc = enumerate(
        {{target("A"), off, unreadable, no_path, path_fails, target("B")}, {}, true, true, {}});
    EXPECT_EQ(names(pc), (std::vector<std::string>{"A", "B"}));
}

// Unlike the skips above, any of these calls failing on the middle target stops enumeration there.
// A is kept, B is never reached, and the result is still a success.
TEST(EnumerateMonitors, FailuresInsideTheTargetLoopEndTheList) {
    const FakeCall ending[] = {
        FakeCall::TryGetMonitor,
        FakeCall::ConnectionKind,
        FakeCall::Edid,
        FakeCall::AdapterTargetId,
        FakeCall::AdapterId,
        FakeCall::DisconnectTarget,
        FakeCall::SourcePixelFormat,
        FakeCall::PathIsInterlaced,
        FakeCall::IsStereo,
        FakeCall::SourceResolution,
        FakeCall::PathPresentationRate,
        FakeCall::PathPhysicalRate,
        FakeCall::ConnectTarget,
        FakeCall::SetSourcePixelFormat,
        FakeCall::SetIsInterlaced,
        FakeCall::SetIsStereo,
        FakeCall::FindModes,
        FakeCall::PathRateProperty,
    };
    for (FakeCall call : ending) {
        FakeTargetScript broken = target("Broken");
        broken.failing = {{call, 0}};
        PcDisplay pc = enumerate({{target("A"), broken, target("B")}, {}, true, true, {}});
        EXPECT_EQ(names(pc), (std::vector<std::string>{"A"})) << static_cast<int>(call);
    }
}

TEST(EnumerateMonitors, AbsentRequiredValuesEndTheList) {
    // Seven copies of the 60 Hz display, each stripped of one value that a read needs.
    std::vector<FakeTargetScript> broken(7, target("Broken"));
    broken[0].has_monitor = false;
    broken[1].path->interlaced.reset();
    broken[2].path->source_resolution.reset();
    broken[3].path->presentation.reset();
    broken[4].path->physical.reset();
    broken[5].path->min_rate.reset();  // the variable range lacks its floor
    broken[6].modes[0].min_rate.reset();
    for (std::size_t i = 0; i < broken.size(); ++i) {
        PcDisplay pc = enumerate({{target("A"), broken[i], target("B")}, {}, true, true, {}});
        EXPECT_EQ(names(pc), (std::vector<std::string>{"A"})) << "case " << i;
    }
}

TEST(EnumerateMonitors, FailuresOfTheModeReadsEndTheList) {
    for (FakeCall call : {FakeCall::ModeIsInterlaced, FakeCall::ModePresentationRate,
                          FakeCall::ModePhysicalRate, FakeCall::ModeRateProperty}) {
        FakeTargetScript broken = target("Broken");
        broken.modes[0].failing = {{call, 0}};
        PcDisplay pc = enumerate({{target("A"), broken, target("B")}, {}, true, true, {}});
        EXPECT_EQ(names(pc), (std::vector<std::string>{"A"})) << static_cast<int>(call);
    }
}

// The path missing from the fresh state counts as an ending failure, not a skip.
TEST(EnumerateMonitors, AFreshStateWithoutThePathEndsTheList) {
    FakeTargetScript gone = target("Gone");
    gone.has_path_in_fresh_state = false;
    PcDisplay pc = enumerate({{target("A"), gone, target("B")}, {}, true, true, {}});
    EXPECT_EQ(names(pc), (std::vector<std::string>{"A"}));
}

// Fetching targets failing at position 1 ends the loop after A. Fetching modes failing at position
// 2 keeps the first two modes (60 and 75 Hz) and still moves on to B.
TEST(EnumerateMonitors, FetchFailuresEndTheLoopsNormally) {
    PcDisplay pc = enumerate({{target("A"), target("B")}, 1, true, true, {}});
    EXPECT_EQ(names(pc), (std::vector<std::string>{"A"}));

    FakeTargetScript t = target("A");
    t.modes = {mode(60), mode(75), mode(90)};
    t.mode_fetch_fails_at = 2;
    pc = enumerate({{t, target("B")}, {}, true, true, {}});
    ASSERT_EQ(names(pc), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(rates(pc.monitors[0]), (std::vector<double>{60, 75}));
}

// All four leave the result a success with no displays, which enumerate checks.
TEST(EnumerateMonitors, FailuresBeforeTheLoopGiveAnEmptyList) {
    struct Case {
        const char* what;
        FakeDisplayScript script;
    };
    std::vector<Case> cases = {
        {"targets", {{target("A")}, {}, true, true, {{FakeCall::GetCurrentTargets, 0}}}},
        {"no state", {{target("A")}, {}, true, false, {}}},
        {"both reads fail",
         {{target("A")},
          {},
          true,
          true,
          {{FakeCall::ModeQueryStateRead, 0}, {FakeCall::AllTargetsStateRead, 0}}}},
        {"no object, plain read fails",
         {{target("A")}, {}, false, true, {{FakeCall::AllTargetsStateRead, 0}}}},
    };
    for (Case& c : cases) EXPECT_TRUE(enumerate(std::move(c.script)).monitors.empty()) << c.what;
}

// A failing Create is the one case where the Result holds an error, and that error carries a
// message.
TEST(EnumerateMonitors, ManagerCreationFailureIsTheOnlyError) {
    FakeDisplayManagerFactory factory({{target("A")}, {}, true, true, {{FakeCall::Create, 0}}});
    Result<PcDisplay> pc = enumerate_monitors(factory);
    ASSERT_FALSE(pc.ok());
    EXPECT_FALSE(pc.error().message.empty());
}

// There are two ways of losing the mode-query read: the manager gives no object, or its read
// fails. Both clear mode_query_aware, and the 120 Hz mode at 2 syncs then stays as read, with its
// dynamic rate equal to its presentation rate.
TEST(EnumerateMonitors, WithoutTheModeQueryReadModesAreTakenAsRead) {
    FakeTargetScript t = target("A");
    t.modes = {mode(rate(120, 1, 2), rate(120, 1, 2))};
    for (bool gives_object : {true, false}) {
        FakeDisplayScript script{{t}, {}, gives_object, true, {}};
        if (gives_object) script.failing = {{FakeCall::ModeQueryStateRead, 0}};
        PcDisplay pc = enumerate(script);
        EXPECT_FALSE(pc.mode_query_aware);
        ASSERT_EQ(pc.monitors.size(), 1u);
        ASSERT_EQ(pc.monitors[0].modes.size(), 1u);
        const DisplayModeRates& m = pc.monitors[0].modes[0];
        EXPECT_EQ(m.presentation, rate(120, 1, 2));
        EXPECT_EQ(rate_hz(m.presentation), 120.0);
        EXPECT_EQ(m.dynamic, m.presentation);
    }
}

// 60000/1001 (about 59.94 Hz) sorts before 60, and the two 120 Hz modes collapse into one. The
// mode presented at 60 but driven at 120 is dropped, leaving three.
TEST(EnumerateMonitors, ModesAreFilteredSortedAndDeduplicated) {
    FakeTargetScript t = target("A");
    t.modes = {mode(60), mode(60000, 1001), mode(120), mode(120),
               mode(rate(60), rate(120))};  // presented at 60, driven at 120: dropped
    PcDisplay pc = enumerate({{t}, {}, true, true, {}});
    ASSERT_EQ(pc.monitors.size(), 1u);
    EXPECT_EQ(rates(pc.monitors[0]), (std::vector<double>{60000.0 / 1001, 60, 120}));
}

// b's 240/2 is also 120 Hz. After the stable sort, a stays ahead of b and b is dropped, while c at
// 60 Hz comes first. An empty input gives an empty list.
TEST(ListedModes, KeepsTheFirstOfEqualRatesInStableOrder) {
    DisplayModeRates a{rate(120), rate(120), rate(120, 1, 2), false};
    DisplayModeRates b{rate(240, 2), rate(240, 2), rate(120, 1, 1), false};  // also 120 Hz
    DisplayModeRates c{rate(60), rate(60), rate(60), false};
    std::vector<DisplayModeRates> out = listed_modes({a, b, c});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], c);
    EXPECT_EQ(out[1], a);
    EXPECT_TRUE(listed_modes({}).empty());
}

// Support needs the minimum strictly below the maximum: 165 and 165 fail, 200 over 165 fails, and
// 47.6 under 165 passes. The bounds are reported even when unsupported.
TEST(ReadVrrRange, SupportedOnlyWhenTheMinimumIsBelowTheMaximum) {
    struct Case {
        PresentationRate min, max;
        bool supported;
    };
    const Case cases[] = {
        {rate(48), rate(165), true},
        {rate(165), rate(165), false},
        {rate(476, 10), rate(1650, 10), true},
        {rate(200), rate(165), false},
    };
    for (const Case& c : cases) {
        FakeTargetScript t = target("A");
        t.path->min_rate = c.min;
        t.path->physical = c.max;
        t.path->presentation = c.max;
        PcDisplay pc = enumerate({{t}, {}, true, true, {}});
        ASSERT_EQ(pc.monitors.size(), 1u);
        EXPECT_EQ(pc.monitors[0].vrr_supported, c.supported);
        EXPECT_EQ(pc.monitors[0].vrr_min, c.min);
        EXPECT_EQ(pc.monitors[0].vrr_max, c.max);
    }
}

}  // namespace
}  // namespace telvo
