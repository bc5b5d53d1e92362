// Costs of one dusk_warden run apart from the platform: the enumeration over a scripted
// platform, the mode filter, and the report lines.
#include <benchmark/benchmark.h>

#include <sstream>

#include "dusk_warden/src/monitor_report.h"
#include "dusk_warden/src/pc_display.h"
#include "platform/display/display_core_fake.h"

namespace telvo {
namespace {

using display::FakeDisplayScript;
using display::FakeModeScript;
using display::FakeTargetScript;

// A rate of n/d Hz with a sync count of 1, the plain fixed-rate shape.
PresentationRate rate(uint32_t n, uint32_t d = 1) { return {{n, d}, 1}; }

// A scripted platform with `count` targets. Each has a zeroed 128-byte EDID, a 144 Hz path with a
// 48 Hz minimum, and `modes_each` modes.
FakeDisplayScript displays(int count, int modes_each) {
    FakeDisplayScript script;
    for (int i = 0; i < count; ++i) {
        FakeTargetScript t;
        t.edid.assign(128, 0);
        t.target_id = static_cast<uint32_t>(i);
        display::FakePathScript path;
        path.presentation = path.physical = rate(144);
        path.min_rate = rate(48);
        t.path = path;
        for (int m = 0; m < modes_each; ++m) {
            // Rates step by 997/1000 Hz from 24 Hz and repeat every 137 modes, so all 64 are
            // distinct; m = 1 gives 24997/1000, about 25.0 Hz.
            PresentationRate r = rate(static_cast<uint32_t>(24000 + 997 * (m % 137)), 1000);
            t.modes.push_back(FakeModeScript{r, r, false, rate(48), {}});
        }
        script.targets.push_back(std::move(t));
    }
    return script;
}

void BM_EnumerateMonitors(benchmark::State& state) {
    // The argument sets the display count, each with 64 modes. A new factory is built inside the
    // loop so each iteration enumerates through a freshly made factory.
    FakeDisplayScript script = displays(static_cast<int>(state.range(0)), 64);
    for (auto _ : state) {
        display::FakeDisplayManagerFactory factory(script);
        Result<PcDisplay> pc = enumerate_monitors(factory);
        benchmark::DoNotOptimize(pc);
    }
}
BENCHMARK(BM_EnumerateMonitors)->Arg(1)->Arg(4)->Arg(16);

void BM_ListedModes(benchmark::State& state) {
    std::vector<DisplayModeRates> modes;
    // Beyond 137 entries the rates repeat, so the 256 and 4096 inputs hold duplicate modes for the
    // filter.
    for (int m = 0; m < state.range(0); ++m) {
        PresentationRate r = rate(static_cast<uint32_t>(24000 + 997 * (m % 137)), 1000);
        modes.push_back({r, r, r, false});
    }
    for (auto _ : state) benchmark::DoNotOptimize(listed_modes(modes));
}
BENCHMARK(BM_ListedModes)->Arg(16)->Arg(256)->Arg(4096);

void BM_PrintMonitorsJson(benchmark::State& state) {
    // Enumeration happens once, outside the timed loop; only printing the JSON for four displays
    // with 64 modes each is measured.
    display::FakeDisplayManagerFactory factory(displays(4, 64));
    Result<PcDisplay> pc = enumerate_monitors(factory);
    for (auto _ : state) {
        std::ostringstream out;
        benchmark::DoNotOptimize(print_monitors_json(*pc, out));
    }
}
BENCHMARK(BM_PrintMonitorsJson);

}  // namespace
}  // namespace telvo

BENCHMARK_MAIN();
