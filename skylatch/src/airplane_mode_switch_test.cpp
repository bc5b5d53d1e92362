/*
 * Tests switch_airplane_mode against a fake radio manager, against the system radio manager over a
 * fixture directory, and against managers that throw. run captures everything the switch prints
 * through a temporary file and returns it with the result. Each test can then check the printed
 * old state, the return value and the calls recorded by the fake.
 */
#include "skylatch/src/airplane_mode_switch.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "platform/radio/radio_manager_fake.h"
#include "tests/fixtures/fixture_tree.h"

namespace telvo::skylatch {
namespace {

// Runs the switch on `fake` (kept by the test) and returns what it printed.
struct Outcome {
    int result;
    std::string printed;
};

// When creatable is false the factory fails, which is the path on which the switch prints nothing.
Outcome run(radio::FakeRadioManager& fake, bool creatable = true) {
    std::FILE* out = std::tmpfile();
    const int result = switch_airplane_mode(
        [&]() -> Result<std::unique_ptr<radio::RadioManager>> {
            if (!creatable) return Error{"no radio management"};
            // Hand out a forwarding manager so the test keeps the fake's state.
            struct Forward final : radio::RadioManager {
                radio::FakeRadioManager& f;
                explicit Forward(radio::FakeRadioManager& fake) : f(fake) {}
                Result<bool> get_system_radio_state() override {
                    return f.get_system_radio_state();
                }
                Status set_system_radio_state(bool on) override {
                    return f.set_system_radio_state(on);
                }
            };
            return std::unique_ptr<radio::RadioManager>(std::make_unique<Forward>(fake));
        },
        out);
    // The switch writes and flushes to the file, so it must be rewound before reading back from
    // the start.
    std::rewind(out);
    std::string printed;
    for (int c; (c = std::fgetc(out)) != EOF;) printed += static_cast<char>(c);
    std::fclose(out);
    return {result, printed};
}

TEST(SwitchAirplaneMode, RadiosOnPrintsOffTurnsThemOffAndReturnsZero) {
    radio::FakeRadioManager fake;
    fake.radios_on = true;
    const Outcome r = run(fake);
    // Radios on means airplane mode was off, hence "off"; the set turns them off, and the second
    // read returns 0.
    EXPECT_EQ(r.printed, "Old flight-mode state was: off\n");
    EXPECT_EQ(r.result, 0);
    EXPECT_FALSE(fake.radios_on);
}

TEST(SwitchAirplaneMode, RadiosOffPrintsOnTurnsThemOnAndReturnsNonzero) {
    radio::FakeRadioManager fake;
    fake.radios_on = false;
    const Outcome r = run(fake);
    EXPECT_EQ(r.printed, "Old flight-mode state was: on\n");
    EXPECT_NE(r.result, 0);
    EXPECT_TRUE(fake.radios_on);
}

TEST(SwitchAirplaneMode, TwoTogglesRestoreTheState) {
    for (bool start : {true, false}) {
        radio::FakeRadioManager fake;
        fake.radios_on = start;
        run(fake);
        run(fake);
        EXPECT_EQ(fake.radios_on, start);
        // sets records each set call, so two runs on the same fake must leave exactly two.
        EXPECT_EQ(fake.sets.size(), 2u);
    }
}

// On the system's radio layer, radios that were not all alike: Wi-Fi and Bluetooth each come
// back from two switches as they were.
TEST(SwitchAirplaneMode, TwoSwitchesLeaveEveryRadioAsItWas) {
    // Each character is the starting soft-block byte of rfkill0 and rfkill1 in turn, covering both
    // mixed and uniform starts.
    for (const std::string start : {"01", "10", "00", "11"}) {
        const telvo::testing::FixtureTree tree;
        tree.write("class/rfkill/rfkill0/type", "wlan\n");
        tree.write("class/rfkill/rfkill1/type", "bluetooth\n");
        for (std::size_t i = 0; i < start.size(); ++i) {
            tree.write("class/rfkill/rfkill" + std::to_string(i) + "/soft",
                       std::string(1, start[i]) + "\n");
        }
        tree.mkdir("run");
        // The factory runs anew on each switch, so each call builds its own manager over the same
        // fixture tree and state file.
        const RadioManagerFactory system = [&] {
            return radio::create_system_radio_manager(SystemPaths{tree.root(), tree.path("proc")},
                                                      tree.path("run/rfkill-soft-states"));
        };
        for (int i = 0; i < 2; ++i) {
            std::FILE* out = std::tmpfile();
            switch_airplane_mode(system, out);
            std::fclose(out);
        }
        std::string now;
        for (const char* radio : {"rfkill0", "rfkill1"}) {
            std::ifstream in(tree.path("class/rfkill/") / radio / "soft");
            // Reads only the first byte of soft, the 0 or 1 written above.
            now += static_cast<char>(in.get());
        }
        EXPECT_EQ(now, start);
    }
}

TEST(SwitchAirplaneMode, WithoutRadioManagementPrintsNothingAndReturnsZero) {
    radio::FakeRadioManager fake;
    // Without a manager the fake is never reached, so its sets list stays empty.
    const Outcome r = run(fake, false);
    EXPECT_EQ(r.printed, "");
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(fake.sets.empty());
}

TEST(SwitchAirplaneMode, FailedReadsCountAsRadiosOff) {
    radio::FakeRadioManager fake;
    fake.fail_reads = true;
    const Outcome r = run(fake);
    // A failed read counts as radios off, so the message says airplane mode was on and the switch
    // asks for radios on. The second read fails too, which gives 0.
    EXPECT_EQ(r.printed, "Old flight-mode state was: on\n");
    EXPECT_EQ(fake.sets, std::vector<bool>{true});
    EXPECT_EQ(r.result, 0);
}

TEST(SwitchAirplaneMode, AFailedSetReturnsTheStateThatStayed) {
    radio::FakeRadioManager fake;
    fake.fail_sets = true;
    const Outcome r = run(fake);
    EXPECT_EQ(r.printed, "Old flight-mode state was: off\n");
    // The printed "off" shows the radios started on; with the set failing they stay on, and the
    // second read returns 1.
    EXPECT_EQ(r.result, 1);
}

// A radio layer that throws where the system one can: allocating, or walking the rfkill folder.
class ThrowingRadioManager final : public radio::RadioManager {
  public:
    enum class Where { Read, Set };
    explicit ThrowingRadioManager(Where where) : where_(where) {}

    Result<bool> get_system_radio_state() override {
        // Mimics an rfkill directory walk that fails with a filesystem_error.
        if (where_ == Where::Read) throw_walk_error();
        return true;
    }
    Status set_system_radio_state(bool) override {
        if (where_ == Where::Set) throw std::bad_alloc();
        return Status::success();
    }

  private:
    [[noreturn]] static void throw_walk_error() {
        throw std::filesystem::filesystem_error("directory iterator cannot advance",
                                                "/sys/class/rfkill",
                                                std::make_error_code(std::errc::io_error));
    }
    Where where_;
};

TEST(SwitchAirplaneMode, NoExceptionOfTheRadioLayerLeavesTheSwitch) {
    const std::vector<RadioManagerFactory> layers{
        []() -> Result<std::unique_ptr<radio::RadioManager>> { throw std::bad_alloc(); },
        [] {
            return Result<std::unique_ptr<radio::RadioManager>>(
                std::make_unique<ThrowingRadioManager>(ThrowingRadioManager::Where::Read));
        },
        [] {
            return Result<std::unique_ptr<radio::RadioManager>>(
                std::make_unique<ThrowingRadioManager>(ThrowingRadioManager::Where::Set));
        },
    };
    for (std::size_t i = 0; i < layers.size(); ++i) {
        std::FILE* out = std::tmpfile();
        // Starting at -1 means a call that never assigned result shows up as a mismatch against 0.
        int result = -1;
        EXPECT_NO_THROW(result = switch_airplane_mode(layers[i], out)) << "layer " << i;
        EXPECT_EQ(result, 0) << "layer " << i;
        std::fclose(out);
    }
}

}  // namespace
}  // namespace telvo::skylatch
