#include "varnook/src/storage_controller_id.h"

#include <gtest/gtest.h>

#include "varnook/tests/captured_output.h"
#include "varnook/tests/wmi_fake.h"

namespace telvo::varnook {
namespace {

using testing::FakeLocator;

const std::string kDrive0 =
    R"(ASSOCIATORS OF {Win32_DiskDrive.DeviceID='\\.\PhysicalDrive0'} WHERE ResultClass=Win32_PnPEntity)";
const std::string kEntity = R"(SCSI\DISK&VEN_NVME&PROD_X\5&1&0&000000)";
const std::string kController =
    R"(ASSOCIATORS OF {Win32_PnPEntity.DeviceID='SCSI\DISK&VEN_NVME&PROD_X\5&1&0&000000'} WHERE AssocClass=Win32_SCSIControllerDevice)";

wmi::Row device(const std::string& id) { return wmi::Row{{"DeviceID", id}}; }

TEST(GetStorageControllerId, WalksFromTheDriveToItsControllerWithTheExactTexts) {
    FakeLocator locator;
    locator.services->answers[kDrive0] = {device(kEntity)};
    locator.services->answers[kController] = {device("PCI\\VEN_1&DEV_2\\3")};
    varnook::testing::CapturedOutput out;
    EXPECT_EQ(GetStorageControllerId(locator, 0, out.file()), "PCI\\VEN_1&DEV_2\\3");
    EXPECT_EQ(locator.namespaces, std::vector<std::string>{R"(\\.\root\cimv2)"});
    EXPECT_EQ(locator.services->queries, (std::vector<std::string>{kDrive0, kController}));
    EXPECT_EQ(out.text(), "");
}

TEST(GetStorageControllerId, PutsTheDriveIndexIntoThePath) {
    FakeLocator locator;
    varnook::testing::CapturedOutput out;
    EXPECT_EQ(GetStorageControllerId(locator, 2, out.file()), "");
    ASSERT_EQ(locator.services->queries.size(), 1u);
    EXPECT_NE(locator.services->queries[0].find(R"('\\.\PhysicalDrive2')"), std::string::npos);
}

TEST(GetStorageControllerId, EveryFailureGivesTheEmptyText) {
    varnook::testing::CapturedOutput out;
    FakeLocator unreachable;
    unreachable.fail = true;
    EXPECT_EQ(GetStorageControllerId(unreachable, 0, out.file()), "");

    FakeLocator no_entity;
    no_entity.services->answers[kDrive0] = {};
    EXPECT_EQ(GetStorageControllerId(no_entity, 0, out.file()), "");
    EXPECT_EQ(no_entity.services->queries.size(), 1u);

    FakeLocator no_controller;
    no_controller.services->answers[kDrive0] = {device(kEntity)};
    EXPECT_EQ(GetStorageControllerId(no_controller, 0, out.file()), "");
    EXPECT_EQ(out.text(), "");
}

TEST(QueryWmiDeviceId, TheLastObjectWithANonEmptyStringWins) {
    testing::FakeServices services;
    services.answers["q"] = {device("first"),
                             device("second"),
                             device(""),
                             wmi::Row{{"DeviceID", std::uint32_t{7}}},
                             wmi::Row{{"Name", "x"}},
                             wmi::Row{{"DeviceID", wmi::Value{}}}};
    EXPECT_EQ(QueryWmiDeviceId(services, "q"), "second");
    EXPECT_EQ(QueryWmiDeviceId(services, "failing"), "");
}

}  // namespace
}  // namespace telvo::varnook
