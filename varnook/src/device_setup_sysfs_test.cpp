/*
 * Tests the system device setup against a fixture PCI tree holding an NVMe controller, an AHCI
 * controller and a function of class 0x0c0330. Only the two mass-storage functions must form the
 * storage adapter class, in address order. Identifiers must respect the caller's capacity, and the
 * link attributes must become 32-bit property values or missing properties.
 */
#include <gtest/gtest.h>

#include <array>

#include "platform/wmi/testing/storage_tree.h"
#include "tests/fixtures/fixture_tree.h"
#include "varnook/src/device_setup.h"

namespace telvo::varnook {
namespace {

constexpr const char* kNvmeId = "PCI\\VEN_144D&DEV_A808&SUBSYS_A801144D&REV_00\\0000:3d:00.0";
constexpr const char* kAhciId = "PCI\\VEN_8086&DEV_A352&SUBSYS_00000000&REV_00\\0000:00:17.0";

class DeviceSetupSysfsTest : public ::testing::Test {
  protected:
    DeviceSetupSysfsTest() {
        wmi::testing::StorageTree storage(tree_);
        const auto nvme = storage.pci("pci0000:00/0000:00:1d.0/0000:3d:00.0",
                                      {"0x144d", "0xa808", "0x144d", "0xa801", "0x00", "0x010802"});
        storage.link(nvme, "8.0 GT/s PCIe", "2", "16.0 GT/s PCIe", "4");
        const auto ahci =
            storage.pci("pci0000:00/0000:00:17.0", {"0x8086", "0xa352", "", "", "", "0x010601"});
        // Every link attribute of the AHCI function is unparsable ("Unknown", empty, "x1"), so
        // device 0 ends up with no link properties at all.
        storage.link(ahci, "Unknown", "", "", "x1");
        const auto xhci = storage.pci("pci0000:00/0000:00:14.0", {.cls = "0x0c0330"});
        // This function has a fast link, yet the class tests expect exactly two devices, so it
        // must stay out of the storage adapter class.
        storage.link(xhci, "16.0 GT/s PCIe", "4", "16.0 GT/s PCIe", "4");
        setup_ = make_system_device_setup(SystemPaths{tree_.root(), "/proc"});
    }

    std::optional<std::uint32_t> property(DeviceInfoSet& set, std::uint32_t index,
                                          std::uint32_t id) {
        // The buffer is prefilled with 0xEE, so a failed read that still wrote a byte is caught.
        std::array<std::uint8_t, 8> buffer{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        if (!set.device_property(index, {kPciDevicePropertySet, id}, buffer)) {
            EXPECT_EQ(buffer[0], 0xEE) << "a failed read changed the buffer";
            return std::nullopt;
        }
        // The bytes are put back together least significant first: 03 00 00 00 gives 3.
        return static_cast<std::uint32_t>(buffer[0] | buffer[1] << 8 | buffer[2] << 16 |
                                          buffer[3] << 24);
    }

    telvo::testing::FixtureTree tree_;
    std::unique_ptr<DeviceSetup> setup_;
};

TEST_F(DeviceSetupSysfsTest, StorageAdaptersAreTheMassStorageFunctionsInAddressOrder) {
    auto set = setup_->present_class_devices(kScsiAdapterClass);
    ASSERT_NE(set, nullptr);
    // 0000:00:17.0 sorts before 0000:3d:00.0, so the AHCI controller is index 0 and the NVMe
    // controller is index 1, and index 2 is past the end.
    ASSERT_TRUE(set->enum_device_info(1));
    EXPECT_FALSE(set->enum_device_info(2));
    EXPECT_EQ(set->device_instance_id(0, 260), kAhciId);
    EXPECT_EQ(set->device_instance_id(1, 260), kNvmeId);
    // The identifier needs its length plus a terminating null.
    EXPECT_EQ(set->device_instance_id(1, std::string_view(kNvmeId).size()), std::nullopt);
}

TEST_F(DeviceSetupSysfsTest, OtherClassesHaveNoDevices) {
    // Any class GUID other than the storage adapters' gives an empty set, which is still non-null.
    auto set = setup_->present_class_devices("{4d36e972-e325-11ce-bfc1-08002be10318}");
    ASSERT_NE(set, nullptr);
    EXPECT_FALSE(set->enum_device_info(0));
}

TEST_F(DeviceSetupSysfsTest, LinkPropertiesComeFromTheKernelsAttributes) {
    auto set = setup_->present_class_devices(kScsiAdapterClass);
    // For the NVMe function, "8.0 GT/s PCIe" gives 3, "2" gives 2, "16.0 GT/s PCIe" gives 4 and
    // "4" gives 4. Id 13 is not one of the four link properties.
    EXPECT_EQ(property(*set, 1, kCurrentLinkSpeed), 3u);
    EXPECT_EQ(property(*set, 1, kCurrentLinkWidth), 2u);
    EXPECT_EQ(property(*set, 1, kMaxLinkSpeed), 4u);
    EXPECT_EQ(property(*set, 1, kMaxLinkWidth), 4u);
    EXPECT_EQ(property(*set, 1, 13), std::nullopt);
}

TEST_F(DeviceSetupSysfsTest, UnknownOrMissingAttributesAreMissingProperties) {
    auto set = setup_->present_class_devices(kScsiAdapterClass);
    for (std::uint32_t id : {kCurrentLinkSpeed, kCurrentLinkWidth, kMaxLinkSpeed, kMaxLinkWidth}) {
        EXPECT_EQ(property(*set, 0, id), std::nullopt) << id;
    }
}

TEST_F(DeviceSetupSysfsTest, AnotherPropertySetOrATinyBufferGetsNothing) {
    auto set = setup_->present_class_devices(kScsiAdapterClass);
    std::array<std::uint8_t, 4> buffer{};
    EXPECT_FALSE(
        set->device_property(1, {"{a45c254e-df1c-4efd-8020-67d146a850e0}", kMaxLinkSpeed}, buffer));
    std::array<std::uint8_t, 3> tiny{};
    // A 3-byte buffer cannot hold the 4-byte value, so the read fails.
    EXPECT_FALSE(set->device_property(1, {kPciDevicePropertySet, kMaxLinkSpeed}, tiny));
}

}  // namespace
}  // namespace telvo::varnook
