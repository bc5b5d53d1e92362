/*
 * Runs the whole command line against fake platform objects. It checks exit codes, the text on out
 * and err, and whether any platform call was made. The fixture scripts two displays at 120 and 144
 * Hz, with targets 1 and 2. It builds argv with the program name first and keeps the fake
 * factory's call log after each run. A call to read_state_for_mode_query counts as enumeration.
 */
#include "dusk_warden/src/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "platform/display/display_config_fake.h"
#include "platform/display/display_core_fake.h"

namespace telvo {
namespace {

using display::FakeCall;
using display::FakeDisplayConfig;
using display::FakeDisplayManagerFactory;
using display::FakeDisplayScript;
using display::FakeTargetScript;

struct Outcome {
    int code;
    std::string out;
    std::string err;
};

// Each display lists exactly two modes, 60 Hz and its own rate, so "--refresh-rate 1" picks the
// display's own rate.
FakeTargetScript display_at(uint32_t hz, uint32_t target_id) {
    FakeTargetScript t;
    t.target_id = target_id;
    display::FakePathScript path;
    path.presentation = path.physical = path.min_rate = {{hz, 1}, 1};
    t.path = path;
    t.modes = {{{{60, 1}, 1}, {{60, 1}, 1}, false, {{{48, 1}, 1}}, {}},
               {{{hz, 1}, 1}, {{hz, 1}, 1}, false, {{{48, 1}, 1}}, {}}};
    return t;
}

class CommandLine : public testing::Test {
  protected:
    FakeDisplayScript script{{display_at(120, 1), display_at(144, 2)}, {}, true, true, {}};
    FakeDisplayConfig config;
    std::vector<std::string> platform_calls;

    bool enumerated() const {
        return std::find(platform_calls.begin(), platform_calls.end(),
                         "read_state_for_mode_query") != platform_calls.end();
    }

    // The strings in `args` outlive the call, so the argv pointers stay valid. The factory is
    // built on each run from the current `script`, so a test can change the script first.
    Outcome run(std::vector<std::string> args) {
        args.insert(args.begin(), "dusk_warden");
        std::vector<const char*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        FakeDisplayManagerFactory factory(script);
        std::ostringstream out, err;
        int code = run_dusk_warden(static_cast<int>(argv.size()), argv.data(), {factory, config},
                                   out, err);
        platform_calls = factory.log().calls;
        return {code, out.str(), err.str()};
    }
};

TEST_F(CommandLine, GetJsonPrintsOneLinePerDisplay) {
    Outcome r = run({"get", "--json"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    // One JSON line per display in script order, with modes indexed from 0.
    EXPECT_EQ(
        r.out,
        R"j({"monitor":"","is_internal":false,"active signal refresh rate":"120.00 Hz",)j"
        R"j("variable refresh rate":"unsupported","refresh rates":[[0,"60.00 Hz"],[1,"120.00 Hz"]]})j"
        "\n"
        R"j({"monitor":"","is_internal":false,"active signal refresh rate":"144.00 Hz",)j"
        R"j("variable refresh rate":"unsupported","refresh rates":[[0,"60.00 Hz"],[1,"144.00 Hz"]]})j"
        "\n");
}

TEST_F(CommandLine, GetAndSetPrintNothing) {
    // The third command line names monitor 7, which is out of range, yet still exits 0 with no
    // output.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"get"},
             {"set", "--monitor", "1", "--refresh-rate", "1"},
             {"set", "--monitor=7", "--refresh-rate=0", "--toggle-dynamic-refresh-rate"}}) {
        Outcome r = run(args);
        EXPECT_EQ(r.code, 0) << args[0];
        EXPECT_EQ(r.out, "") << args[0];
        EXPECT_EQ(r.err, "") << args[0];
        EXPECT_TRUE(enumerated()) << "displays are listed for every accepted command line";
    }
}

TEST_F(CommandLine, SetAppliesTheChosenRateToTheChosenDisplay) {
    // The path's target 2, with the default adapter, matches the second display, so monitor 1 with
    // rate 1 sets 144/1.
    display::PathInfo p;
    p.target_info = {{}, 2, {60, 1}};
    p.flags = display::kPathActive;
    config.paths = {p};
    Outcome r = run({"set", "--monitor", "1", "--refresh-rate", "1"});
    EXPECT_EQ(r.code, 0);
    ASSERT_TRUE(config.applied);
    EXPECT_EQ(config.applied->paths[0].target_info.refresh_rate, (display::Rational{144, 1}));
}

TEST_F(CommandLine, HelpAndVersionGoToStandardOutput) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"-h"}, {"--help"}, {"help"}, {"get", "-h"}, {"set", "--help"}, {"help", "set"}}) {
        Outcome r = run(args);
        EXPECT_EQ(r.code, 0) << args[0];
        EXPECT_NE(r.out.find("Usage"), std::string::npos) << args[0];
        EXPECT_EQ(r.err, "") << args[0];
        // Help and version return before run_args, so the call log must stay empty.
        EXPECT_TRUE(platform_calls.empty()) << args[0];
    }
    EXPECT_NE(run({"help", "set"}).out.find("Target refresh rate"), std::string::npos);
    Outcome v = run({"--version"});
    EXPECT_EQ(v.code, 0);
    EXPECT_EQ(v.out, "dusk_warden 1.0.6\n");
    EXPECT_EQ(run({"-V"}).out, "dusk_warden 1.0.6\n");
}

TEST_F(CommandLine, NoArgumentsPrintsHelpToStandardErrorWithCodeTwo) {
    Outcome r = run({});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Usage"), std::string::npos);
}

TEST_F(CommandLine, UsageErrorsExitWithTwoAndTouchNoDisplay) {
    // The cases cover unknown subcommands, options outside a subcommand, values on switches,
    // repeated switches, extra positionals, missing required options, and signed, hex, empty or
    // overflowing indices. With Create failing, any enumeration would exit 1, so code 2 and an
    // empty log show that parsing stopped first.
    script.failing = {{FakeCall::Create, 0}};  // the enumeration must not even start
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"frobnicate"},
             {"--json"},
             {"get", "--jsn"},
             {"get", "--json=false"},
             {"get", "--json=true"},
             {"get", "--json", "--json"},
             {"set", "--monitor", "0", "--refresh-rate", "0",
              "--toggle-dynamic-refresh-rate=false"},
             {"set", "--monitor", "0", "--refresh-rate", "0", "--toggle-dynamic-refresh-rate",
              "--toggle-dynamic-refresh-rate"},
             {"get", "extra"},
             {"get", "set"},
             {"set", "--monitor", "0"},
             {"set", "--refresh-rate", "0"},
             {"set", "--monitor", "-1", "--refresh-rate", "0"},
             {"set", "--monitor=-1", "--refresh-rate", "0"},
             {"set", "--monitor", "4294967296", "--refresh-rate", "0"},
             {"set", "--monitor", "0x10", "--refresh-rate", "0"},
             {"set", "--monitor", "+1", "--refresh-rate", "0"},
             {"set", "--monitor", "", "--refresh-rate", "0"},
             {"set", "--monitor", "1", "--refresh-rate", "1", "2"},
             {"get", "--version"},
             {"help", "nothing"},
             {"help", "get", "more"},
         }) {
        Outcome r = run(args);
        std::string shown = testing::PrintToString(args);
        EXPECT_EQ(r.code, 2) << shown;
        EXPECT_EQ(r.out, "") << shown;
        EXPECT_NE(r.err.find("Usage: dusk_warden"), std::string::npos) << shown << r.err;
        EXPECT_TRUE(platform_calls.empty()) << shown;
    }
}

TEST_F(CommandLine, LargestIndicesParse) {
    // 4294967295 parses as the largest u32 but indexes nothing, so nothing is applied and the exit
    // code is still 0.
    Outcome r = run({"set", "--monitor", "4294967295", "--refresh-rate", "4294967295"});
    EXPECT_EQ(r.code, 0);
    EXPECT_FALSE(config.applied);
}

TEST_F(CommandLine, ManagerFailureIsAOneLineErrorAndNonZero) {
    script.failing = {{FakeCall::Create, 0}};
    Outcome r = run({"get", "--json"});
    EXPECT_NE(r.code, 0);
    EXPECT_EQ(r.out, "");
    ASSERT_FALSE(r.err.empty());
    // The only newline is the last character, so the failure is exactly one line.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1);
}

}  // namespace
}  // namespace telvo
