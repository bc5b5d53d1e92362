/*
 * Tests the drive probe with a fake WMI locator that answers canned queries and a fake device
 * setup. Machine links each drive to one entity, one controller and one set of link properties.
 * The tests cover which links count as high, that only the first three drives count, that all
 * three are always queried in order, that a controller outside the storage class is ignored, and
 * that the last of several controller rows wins.
 */
#include "varnook/src/high_speed_ssd.h"

#include <gtest/gtest.h>

#include "varnook/tests/captured_output.h"
#include "varnook/tests/device_setup_fake.h"
#include "varnook/tests/wmi_fake.h"

namespace telvo::varnook {
namespace {

// The fake's answers are keyed by this exact text, so it must match what the probe sends for drive
// n.
std::string drive_query(int n) {
    return R"(ASSOCIATORS OF {Win32_DiskDrive.DeviceID='\\.\PhysicalDrive)" + std::to_string(n) +
           "'} WHERE ResultClass=Win32_PnPEntity";
}
std::string controller_query(int n) {
    return "ASSOCIATORS OF {Win32_PnPEntity.DeviceID='DISK" + std::to_string(n) +
           "'} WHERE AssocClass=Win32_SCSIControllerDevice";
}

// Drives 0.. with the given links, each behind its own controller "CTRL<n>".
struct Machine {
    testing::FakeLocator locator;
    testing::FakeDeviceSetup setup;

    // Drive n maps to entity DISK<n>, DISK<n> maps to controller CTRL<n>, and CTRL<n> is a storage
    // adapter with links[n].
    explicit Machine(const std::vector<std::map<std::uint32_t, std::uint32_t>>& links) {
        for (std::size_t n = 0; n < links.size(); ++n) {
            const std::string index = std::to_string(n);
            locator.services->answers[drive_query(static_cast<int>(n))] = {
                wmi::Row{{"DeviceID", "DISK" + index}}};
            locator.services->answers[controller_query(static_cast<int>(n))] = {
                wmi::Row{{"DeviceID", "CTRL" + index}}};
            setup.devices.push_back({"CTRL" + index, links[n]});
        }
    }
    int probe() {
        testing::CapturedOutput out;
        const int result = IsHighSpeedSSD(locator, setup, out.file());
        // Every probe must print nothing.
        EXPECT_EQ(out.text(), "");
        return result;
    }
};

using Link = std::map<std::uint32_t, std::uint32_t>;
// kTrainedDown is high through its max side (speed 4, width 4) even though its current speed is 3.
// kNoWidth has speed 4 but width 0 on both sides, so it is not high.
const Link kGen4x4 = {
    {kMaxLinkWidth, 4}, {kMaxLinkSpeed, 4}, {kCurrentLinkWidth, 4}, {kCurrentLinkSpeed, 4}};
const Link kTrainedDown = {
    {kMaxLinkWidth, 4}, {kMaxLinkSpeed, 4}, {kCurrentLinkWidth, 4}, {kCurrentLinkSpeed, 3}};
const Link kNoWidth = {
    {kMaxLinkWidth, 0}, {kMaxLinkSpeed, 4}, {kCurrentLinkWidth, 0}, {kCurrentLinkSpeed, 4}};
const Link kGen3 = {
    {kMaxLinkWidth, 4}, {kMaxLinkSpeed, 3}, {kCurrentLinkWidth, 4}, {kCurrentLinkSpeed, 3}};

// With {kGen3, kGen3, kGen3, kGen4x4} the answer is 0, because the loop only reaches drive 2.
TEST(IsHighSpeedSSD, AnswersFromTheFirstThreeDrives) {
    struct Case {
        const char* what;
        std::vector<Link> drives;
        int expected;
    };
    const Case cases[] = {
        {"one gen4 x4 drive", {kGen4x4}, 1},
        {"trained down to gen3, gen4 at most", {kTrainedDown}, 1},
        {"speed 4, width 0", {kNoWidth}, 0},
        {"single gen3 drive", {kGen3}, 0},
        {"fast third drive", {kGen3, kNoWidth, kGen4x4}, 1},
        {"fast fourth drive is not looked at", {kGen3, kGen3, kGen3, kGen4x4}, 0},
        {"no drives", {}, 0},
    };
    for (const Case& c : cases) {
        Machine machine(c.drives);
        EXPECT_EQ(machine.probe(), c.expected) << c.what;
    }
}

// Drive 0 is already high, yet the drive and controller queries still go out for all three drives,
// in order.
TEST(IsHighSpeedSSD, AlwaysLooksAtAllThreeDrives) {
    Machine machine({kGen4x4, kGen3, kGen3});
    EXPECT_EQ(machine.probe(), 1);
    std::vector<std::string> expected;
    for (int n = 0; n < 3; ++n) {
        expected.push_back(drive_query(n));
        expected.push_back(controller_query(n));
    }
    EXPECT_EQ(machine.locator.services->queries, expected);
}

TEST(IsHighSpeedSSD, AControllerOutsideTheStorageClassIsNotHigh) {
    Machine machine({kGen4x4});
    // Moving CTRL0 into another setup class hides it from the storage adapter search, so its gen4
    // link never counts.
    machine.setup.devices[0].class_guid = "{36fc9e60-c465-11cf-8056-444553540000}";
    EXPECT_EQ(machine.probe(), 0);
}

// With two controller rows the identifier comes from the last one: FAST then CTRL0 reads CTRL0's
// gen3 link and gives 0, while CTRL0 then FAST reads FAST's gen4 link and gives 1.
TEST(IsHighSpeedSSD, TheLastControllerOfSeveralCounts) {
    Machine machine({kGen3});
    machine.locator.services->answers[controller_query(0)] = {wmi::Row{{"DeviceID", "FAST"}},
                                                              wmi::Row{{"DeviceID", "CTRL0"}}};
    machine.setup.devices.push_back({"FAST", kGen4x4});
    EXPECT_EQ(machine.probe(), 0);
    machine.locator.services->answers[controller_query(0)] = {wmi::Row{{"DeviceID", "CTRL0"}},
                                                              wmi::Row{{"DeviceID", "FAST"}}};
    EXPECT_EQ(machine.probe(), 1);
}

}  // namespace
}  // namespace telvo::varnook
