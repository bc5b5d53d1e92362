/*
 * Tests the link read and the high-link rule with a fake device setup that records each property
 * read. The cases cover read order, the repeated byte after a failed read, exact identifier
 * matching, the storage class filter, a set that cannot be built, the 260-character identifier
 * limit, and that speed and width must come from the same side.
 */
#include "varnook/src/pci_link_info.h"

#include <gtest/gtest.h>

#include "varnook/tests/device_setup_fake.h"

namespace telvo::varnook {
namespace {

using testing::FakeDeviceSetup;

constexpr const char* kId = "PCI\\VEN_144D&DEV_A808&SUBSYS_A801144D&REV_00\\0000:3d:00.0";

TEST(ReadPciLinkInfo, ReadsTheFourPropertiesInOrder) {
    FakeDeviceSetup setup;
    setup.devices = {
        {"PCI\\OTHER", {}},
        {kId,
         {{kMaxLinkWidth, 4}, {kMaxLinkSpeed, 4}, {kCurrentLinkWidth, 2}, {kCurrentLinkSpeed, 3}}}};
    // The fields are maxSpeed, maxWidth, currentSpeed, currentWidth in that order, so this expects
    // max speed 4, max width 4, current speed 3 and current width 2. Only kId's properties are
    // read, never PCI\OTHER's.
    EXPECT_EQ(ReadPciLinkInfo(setup, kId), (PciLinkInfo{4, 4, 3, 2}));
    const std::vector<std::pair<std::string, std::uint32_t>> order = {{kId, kMaxLinkWidth},
                                                                      {kId, kMaxLinkSpeed},
                                                                      {kId, kCurrentLinkWidth},
                                                                      {kId, kCurrentLinkSpeed}};
    EXPECT_EQ(setup.property_reads, order);
}

TEST(ReadPciLinkInfo, AFailedReadRepeatsThePreviousByte) {
    struct Case {
        const char* what;
        std::map<std::uint32_t, std::uint32_t> properties;
        PciLinkInfo expected;  // maxSpeed, maxWidth, currentSpeed, currentWidth
    };
    // Trace of "only max speed": the max width read fails on a zeroed buffer, giving 0. Max speed
    // reads 4. Both current reads then fail and repeat that 4, giving {4, 0, 4, 4}.
    const Case cases[] = {
        {"none", {}, {0, 0, 0, 0}},
        {"only max speed", {{kMaxLinkSpeed, 4}}, {4, 0, 4, 4}},
        {"no current width",
         {{kMaxLinkWidth, 8}, {kMaxLinkSpeed, 3}, {kCurrentLinkSpeed, 2}},
         {3, 8, 2, 3}},
        {"no current speed",
         {{kMaxLinkWidth, 1}, {kMaxLinkSpeed, 2}, {kCurrentLinkWidth, 16}},
         {2, 1, 16, 16}},
        {"low byte only", {{kMaxLinkWidth, 0x104}, {kMaxLinkSpeed, 0x203}}, {3, 4, 3, 3}},
    };
    // In "low byte only", 0x104 keeps 4 and 0x203 keeps 3, and the failing current reads repeat
    // the 3.
    for (const Case& c : cases) {
        FakeDeviceSetup setup;
        setup.devices = {{kId, c.properties}};
        EXPECT_EQ(ReadPciLinkInfo(setup, kId), c.expected) << c.what;
    }
}

TEST(ReadPciLinkInfo, WithoutAnExactlyMatchingAdapterEverythingIsZero) {
    FakeDeviceSetup setup;
    setup.devices = {{kId, {{kMaxLinkSpeed, 4}, {kMaxLinkWidth, 4}}}};
    std::string lower = kId;
    lower[0] = 'p';
    // An empty identifier, a lowercased first letter and a trailing space all miss, since the
    // match is exact and case-sensitive. No property is read in any of them.
    for (const std::string& id : {std::string(), lower, std::string(kId) + " "}) {
        EXPECT_EQ(ReadPciLinkInfo(setup, id), PciLinkInfo{}) << id;
    }
    EXPECT_TRUE(setup.property_reads.empty());
}

TEST(ReadPciLinkInfo, OnlyStorageAdaptersAreLookedAt) {
    FakeDeviceSetup setup;
    // An adapter in another class is never enumerated. With the fake set to fail, the set cannot
    // be built, and all fields stay 0.
    setup.devices = {{kId, {{kMaxLinkSpeed, 4}, {kMaxLinkWidth, 4}}, "{other-class}"}};
    EXPECT_EQ(ReadPciLinkInfo(setup, kId), PciLinkInfo{});
    setup.devices.clear();
    setup.fail = true;
    EXPECT_EQ(ReadPciLinkInfo(setup, kId), PciLinkInfo{});
}

TEST(ReadPciLinkInfo, AnIdentifierTooLongForWindowsNeverMatches) {
    // 260 characters need 261 with the null, past the capacity, so the identifier is never read
    // and never matches; 259 characters fit.
    const std::string id(260, 'A');
    FakeDeviceSetup setup;
    setup.devices = {{id, {{kMaxLinkSpeed, 4}, {kMaxLinkWidth, 4}}}};
    EXPECT_EQ(ReadPciLinkInfo(setup, id), PciLinkInfo{});
    setup.devices = {{id.substr(1), {{kMaxLinkSpeed, 4}, {kMaxLinkWidth, 4}}}};
    EXPECT_EQ(ReadPciLinkInfo(setup, id.substr(1)).maxLinkSpeed, 4);
}

TEST(IsHighLink, NeedsSpeedFourAndAWidthOnTheSameSide) {
    struct Case {
        PciLinkInfo link;  // maxSpeed, maxWidth, currentSpeed, currentWidth
        bool high;
    };
    // {4, 0, 3, 4} is not high: the max speed is 4 but the max width is 0, and the current speed
    // is only 3. Speed and width are never mixed across sides.
    const Case cases[] = {
        {{0, 0, 4, 4}, true},    {{4, 4, 3, 4}, true}, {{0, 0, 4, 0}, false}, {{4, 0, 3, 4}, false},
        {{3, 16, 3, 16}, false}, {{6, 1, 0, 0}, true}, {{0, 0, 0, 0}, false}, {{4, 0, 4, 0}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_high_link(c.link), c.high)
            << c.link.maxLinkSpeed << c.link.maxLinkWidth << c.link.currentLinkSpeed
            << c.link.currentLinkWidth;
    }
}

}  // namespace
}  // namespace telvo::varnook
