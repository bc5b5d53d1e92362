/*
 * Tests the pure helpers first: physical_disk_order, nearest_pci_ancestor, parse_pci_function and
 * is_mass_storage. It then tests the storage providers end to end through system_locator over a
 * fixture sysfs tree. The tree holds an NVMe drive behind a PCI bridge, a SATA drive on an AHCI
 * controller, a USB-attached drive and three virtual block devices. The association queries use
 * the same two texts as the storage-link probe: from a drive to its entity, then from the entity
 * to its controller.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/wmi/locator.h"
#include "platform/wmi/pci_function.h"
#include "platform/wmi/physical_disk.h"
#include "platform/wmi/testing/storage_tree.h"
#include "tests/fixtures/fixture_tree.h"

namespace telvo::wmi {
namespace {

// Built from the attributes vendor 0x144d, device 0xa808, subsystem vendor 0x144d, subsystem
// device 0xa801 and revision 0x01. SUBSYS puts the subsystem device before the subsystem vendor
// (A801144D), and the PCI address comes last.
constexpr const char* kNvmeId = "PCI\\VEN_144D&DEV_A808&SUBSYS_A801144D&REV_01\\0000:3d:00.0";
// The fixture writes empty subsystem attributes for this function, which appear as
// SUBSYS_00000000.
constexpr const char* kAhciId = "PCI\\VEN_8086&DEV_A352&SUBSYS_00000000&REV_10\\0000:00:17.0";

// The two texts of the storage-link probe, as it sends them.
std::string disk_to_entity(int n) {
    return "ASSOCIATORS OF {Win32_DiskDrive.DeviceID='\\\\.\\PhysicalDrive" + std::to_string(n) +
           "'} WHERE ResultClass=Win32_PnPEntity";
}
std::string entity_to_controller(const std::string& entity) {
    return "ASSOCIATORS OF {Win32_PnPEntity.DeviceID='" + entity +
           "'} WHERE AssocClass=Win32_SCSIControllerDevice";
}

// Loop, device-mapper, zram, ram and floppy devices are dropped, as are the mmcblk boot and rpmb
// partitions. The rest are sorted by name, so mmcblk0 comes before nvme0n1.
TEST(PhysicalDiskOrder, LeavesOutDevicesThatAreNoDrivesAndSorts) {
    EXPECT_EQ(physical_disk_order({"sdb", "loop0", "nvme0n1", "dm-0", "zram0", "ram1", "sda",
                                   "nvme1n1", "mmcblk0", "fd0", "fd1", "mmcblk0boot0",
                                   "mmcblk0boot1", "mmcblk0rpmb"}),
              (std::vector<std::string>{"mmcblk0", "nvme0n1", "nvme1n1", "sda", "sdb"}));
}

// The nearest ancestor is the deepest path part that is a PCI address, including the five-digit
// domain 10000. The last case shows that an address-like part at or above the root "/s" does not
// count.
TEST(NearestPciAncestor, TakesTheLastPciAddressOnThePath) {
    EXPECT_EQ(nearest_pci_ancestor("/s/devices/pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/"
                                   "nvme0n1",
                                   "/s"),
              std::filesystem::path("/s/devices/pci0000:00/0000:00:1d.0/0000:3d:00.0"));
    EXPECT_EQ(nearest_pci_ancestor("/s/devices/pci0000:00/0000:00:0e.0/pci10000:e0/10000:e0:06.0/"
                                   "10000:e1:00.0/nvme/nvme0/nvme0n1",
                                   "/s"),
              std::filesystem::path(
                  "/s/devices/pci0000:00/0000:00:0e.0/pci10000:e0/10000:e0:06.0/10000:e1:00.0"));
    EXPECT_EQ(nearest_pci_ancestor("/s/devices/virtual/block/loop0", "/s"), std::nullopt);
    EXPECT_EQ(nearest_pci_ancestor("/0000:00:01.0/s/devices/x", "/0000:00:01.0/s"), std::nullopt);
}

TEST(PciFunction, ParsesTheKernelsAttributesAndNamesTheDevice) {
    const auto f = parse_pci_function("0000:3d:00.0",
                                      {"0x144d", "0xa808", "0x144d", "0xa801", "0x01", "0x010802"});
    ASSERT_TRUE(f);
    EXPECT_EQ(pci_instance_id(*f), kNvmeId);
    EXPECT_TRUE(is_mass_storage(*f));
}

// An address must be a 4 to 8 digit lowercase hex domain, two-digit bus, two-digit slot and
// one-digit function. Upper case, trailing text, a 9-digit domain or a non-hex digit are rejected.
// Subsystem and revision may be missing, but the class may not, and a bad vendor or device text
// refuses the whole function.
TEST(PciFunction, RefusesWhatIsNoFunction) {
    const PciAttributes good{"0x144d", "0xa808", {}, {}, {}, "0x010802"};
    EXPECT_TRUE(parse_pci_function("0000:3d:00.0", good));
    EXPECT_TRUE(parse_pci_function("10000:e1:00.0", good));
    EXPECT_TRUE(parse_pci_function("ffffffff:e1:00.0", good));
    for (const char* address :
         {"pci0000:00", "0000:3d:00.0x", "0000:3D:00.0", "0000-3d:00.0", "000:3d:00.0",
          "100000000:e1:00.0", "1000g:e1:00.0", "pci10000:e0", "10000:e1:0.0", ":3d:00.0"}) {
        EXPECT_FALSE(parse_pci_function(address, good)) << address;
    }
    PciAttributes bad = good;
    bad.vendor = "0x1ffff";
    EXPECT_FALSE(parse_pci_function("0000:3d:00.0", bad));
    bad = good;
    bad.class_code.reset();
    EXPECT_FALSE(parse_pci_function("0000:3d:00.0", bad));
    bad = good;
    bad.device = "zz";
    EXPECT_FALSE(parse_pci_function("0000:3d:00.0", bad));
}

// Only the top byte of the class code decides: 0x01 means mass storage, whatever the subclass and
// interface.
TEST(PciFunction, OnlyBaseClassOneIsMassStorage) {
    for (const auto& [cls, storage] :
         std::vector<std::pair<const char*, bool>>{{"0x010802", true},
                                                   {"0x010601", true},
                                                   {"0x010400", true},
                                                   {"0x0c0330", false},
                                                   {"0x060400", false},
                                                   {"0x020000", false}}) {
        const auto f = parse_pci_function("0000:00:01.0", {"0x1", "0x2", {}, {}, {}, cls});
        ASSERT_TRUE(f);
        EXPECT_EQ(is_mass_storage(*f), storage) << cls;
    }
}

class StorageProvidersTest : public ::testing::Test {
  protected:
    // Bridge 1d.0 (class 0x060400) sits above the NVMe function, and the AHCI function holds sda.
    // sdb sits behind xHCI 14.0 over USB with an empty model, so it has no device/model. The
    // virtual loop0, nbd0 and md127 devices must not become drives.
    StorageProvidersTest() {
        testing::StorageTree storage(tree_);
        storage.pci("pci0000:00/0000:00:1d.0", {.cls = "0x060400"});
        const auto nvme = storage.pci("pci0000:00/0000:00:1d.0/0000:3d:00.0",
                                      {"0x144d", "0xa808", "0x144d", "0xa801", "0x01", "0x010802"});
        storage.disk("nvme0n1", nvme + "/nvme/nvme0", "Samsung SSD 980   ");
        const auto ahci = storage.pci("pci0000:00/0000:00:17.0",
                                      {"0x8086", "0xa352", "", "", "0x10", "0x010601"});
        storage.disk("sda", ahci + "/ata1/host0/target0:0:0/0:0:0:0", "CT1000MX500");
        const auto xhci = storage.pci("pci0000:00/0000:00:14.0", {.cls = "0x0c0330"});
        storage.disk("sdb", xhci + "/usb2/2-1/2-1:1.0/host1/target1:0:0/1:0:0:0", "");
        storage.disk("loop0", "devices/virtual", "");
        storage.disk("nbd0", "devices/virtual", "");
        storage.disk("md127", "devices/virtual", "");
    }

    // Connects anew on each call over the fixture root, with "/proc" as the proc path. A
    // connection failure is returned as the query's error.
    Result<std::vector<Row>> run(const std::string& wql) {
        auto services = system_locator(SystemPaths{tree_.root(), "/proc"})
                            ->connect_server("\\\\.\\root\\cimv2");
        if (!services) return services.error();
        return (*services)->exec_query("WQL", wql);
    }
    // Uses EXPECT rather than ASSERT so that a failed query yields an empty list and the caller's
    // comparison still runs. A row without a DeviceID shows as "?".
    std::vector<std::string> device_ids(const std::string& wql) {
        auto rows = run(wql);
        EXPECT_TRUE(rows) << wql << ": " << rows.error().message;
        std::vector<std::string> ids;
        if (rows) {
            for (const Row& row : *rows) ids.push_back(row.get_string("DeviceID").value_or("?"));
        }
        return ids;
    }

    telvo::testing::FixtureTree tree_;
};

// Indexes follow name order: nvme0n1 is 0, sda is 1 and sdb is 2. The model "Samsung SSD 980   "
// is returned without its trailing spaces, and sdb, which has no model attribute, gives nullopt.
TEST_F(StorageProvidersTest, DrivesAreNumberedInNameOrder) {
    auto rows = run("SELECT DeviceID, Index, Model, PNPDeviceID FROM Win32_DiskDrive");
    ASSERT_TRUE(rows) << rows.error().message;
    ASSERT_EQ(rows->size(), 3u);
    EXPECT_EQ((*rows)[0].get_string("DeviceID"), "\\\\.\\PHYSICALDRIVE0");
    EXPECT_EQ((*rows)[0].get_string("Model"), "Samsung SSD 980");
    EXPECT_EQ((*rows)[0].get_string("PNPDeviceID"), "SCSI\\DISK\\nvme0n1");
    EXPECT_EQ((*rows)[2].get_u32("Index"), 2u);
    EXPECT_EQ((*rows)[2].get_string("PNPDeviceID"), "SCSI\\DISK\\sdb");
    EXPECT_EQ((*rows)[2].get_string("Model"), std::nullopt);
}

TEST_F(StorageProvidersTest, EachDriveLeadsToItsPnpEntity) {
    EXPECT_EQ(device_ids(disk_to_entity(0)), std::vector<std::string>{"SCSI\\DISK\\nvme0n1"});
    EXPECT_EQ(device_ids(disk_to_entity(1)), std::vector<std::string>{"SCSI\\DISK\\sda"});
    EXPECT_EQ(device_ids(disk_to_entity(2)), std::vector<std::string>{"SCSI\\DISK\\sdb"});
}

// Only three drives exist, so PhysicalDrive3 is a missing source.
TEST_F(StorageProvidersTest, AMissingDriveIsNotFound) {
    auto rows = run(disk_to_entity(3));
    ASSERT_FALSE(rows);
    EXPECT_EQ(rows.error().message.rfind("Not found", 0), 0u) << rows.error().message;
}

TEST_F(StorageProvidersTest, EntitiesLeadToTheirStorageControllers) {
    EXPECT_EQ(device_ids(entity_to_controller("SCSI\\DISK\\nvme0n1")),
              std::vector<std::string>{kNvmeId});
    EXPECT_EQ(device_ids(entity_to_controller("SCSI\\DISK\\sda")),
              std::vector<std::string>{kAhciId});
}

// sdb's nearest PCI function is the xHCI controller, class 0x0c0330, so no controller link exists
// and the walk returns nothing.
TEST_F(StorageProvidersTest, ADriveBehindAnotherKindOfControllerHasNone) {
    EXPECT_TRUE(device_ids(entity_to_controller("SCSI\\DISK\\sdb")).empty());
}

TEST_F(StorageProvidersTest, ControllersAreTheMassStorageFunctions) {
    // AHCI (0000:00:17.0) comes before NVMe (0000:3d:00.0), which is address order.
    EXPECT_EQ(device_ids("SELECT DeviceID FROM Win32_SCSIController"),
              (std::vector<std::string>{kAhciId, kNvmeId}));
}

// An empty tree has no block directory at all, yet the query succeeds with no rows. The namespace
// is also accepted written as "ROOT\\CIMV2".
TEST(StorageProvidersEmpty, AMachineWithoutBlockDevicesHasNoDrives) {
    telvo::testing::FixtureTree tree;
    auto services =
        system_locator(SystemPaths{tree.root(), "/proc"})->connect_server("ROOT\\CIMV2");
    ASSERT_TRUE(services);
    auto rows = (*services)->exec_query("WQL", "SELECT * FROM Win32_DiskDrive");
    ASSERT_TRUE(rows);
    EXPECT_TRUE(rows->empty());
}

}  // namespace
}  // namespace telvo::wmi
